/*
 * Runs a three-page wizard that builds a list of chassis objects, each holding CTV objects, and
 * picks the file the view is written to. All three pages share the wizard's one chassis list
 * through SetChassisList. The first page resizes the list to the typed chassis count, the second
 * resizes each chassis's CTV list, and the third shows everything in a tree where names,
 * addresses, communities and types are edited. Each object is checked when it is left and again at
 * Finish, and CTVs left with no address and no community are deleted only once Finish is accepted.
 */
#include "shell/chassisviewwizard.h"

#include "comm/snmputility.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/pictures.h"
#include "shell/chassisdlgs.h"
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "shell/mainfrm.h"
#include "device/profileobject.h"
#include "shell/tvmapp.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kSidePicture = 494;
constexpr int kLogo = 493;

// A label showing the side picture, pinned to the top so it stays put while the page grows.
QLabel *sidePicture(QWidget *page)
{
    auto *picture = new QLabel(page);
    picture->setPixmap(loadPicture(kSidePicture));
    picture->setAlignment(Qt::AlignTop);
    return picture;
}

// An editable combo box offering the counts 1 to 5, the first selected.
QComboBox *countBox(QWidget *page, int id)
{
    auto *box = new QComboBox(page);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    setControlId(box, id);
    for (int n = 1; n <= 5; ++n)
        box->addItem(QString::number(n));
    box->setCurrentIndex(0);
    return box;
}

// A word-wrapped label, so long instructions break across lines inside the page's column.
QLabel *text(QWidget *page, const QString &line)
{
    auto *label = new QLabel(line, page);
    label->setWordWrap(true);
    return label;
}

// Shows the count message and puts the focus back on the box. It always returns false, so a caller
// can return its result directly.
bool refuseCount(QWidget *page, QComboBox *box)
{
    messageBox(page, WizardCountMessage());
    box->setFocus();
    return false;
}

// Names a new chassis from its position in the list, so the third one added is "Chassis-3".
QString chassisName(int number)
{
    return QStringLiteral("Chassis-%1").arg(number);
}

// Appends chassis count+1 to n, or removes (and deletes) chassis from the end down to n.
void adjustChassis(QList<CCMTSObject *> &list, int n)
{
    // Existing chassis keep their names; only the tail is trimmed or extended. With two chassis
    // and n = 4, "Chassis-3" and "Chassis-4" are appended; with n = 1, the second chassis is
    // deleted.
    while (list.size() > n)
        delete list.takeLast();
    for (int i = int(list.size()) + 1; i <= n; ++i) {
        auto *chassis = new CCMTSObject;
        chassis->SetName(chassisName(i));
        list.append(chassis);
    }
}

// The same for the CTVs of a chassis, named "CTV-n@" and the chassis name.
void adjustDevices(CCMTSObject *chassis, int n)
{
    QList<CCtvObject *> &devices = chassis->GetCtvList();
    while (devices.size() > n)
        delete devices.takeLast();
    for (int i = int(devices.size()) + 1; i <= n; ++i) {
        auto *device = new CCtvObject;
        device->SetName(QStringLiteral("CTV-%1@%2").arg(i).arg(chassis->GetName()));
        chassis->AddDevice(device);
    }
}

// True when neither an address nor a community was entered; such CTVs are dropped at Finish.
bool isEmptyDevice(const CCtvObject *device)
{
    return device->GetRwCommunity().isEmpty() && device->GetIPAddress().isEmpty();
}

// The names the file would get: the configured CTVs and the one being checked.
QList<chassisfile::ChassisNames> namesToWrite(const QList<CCMTSObject *> &list, const QObject *current)
{
    QList<chassisfile::ChassisNames> names;
    for (const CCMTSObject *chassis : list) {
        chassisfile::ChassisNames entry{chassis->GetName(), {}};
        for (const CCtvObject *device : chassis->GetCtvList())
            if (device == current || !isEmptyDevice(device))
                entry.devices << device->GetName();
        names << entry;
    }
    return names;
}

} // namespace

// Accepts only one to four decimal digits, with no sign or spaces, so "12a", "-3" and "00007" all
// give -1. The value must then lie from 1 to chassisfile::kMaxCount, so "0" also gives -1.
int ParseWizardCount(const QString &text)
{
    if (text.isEmpty() || text.size() > 4)
        return -1;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    const int n = text.toInt();
    return n >= 1 && n <= chassisfile::kMaxCount ? n : -1;
}

QString WizardCountMessage()
{
    return QStringLiteral("Please enter a number from 1 to %1.").arg(chassisfile::kMaxCount);
}

// ---- CNewProfile -------------------------------------------------------------------------------

CNewProfile::CNewProfile(int templateId) : COptionPage(templateId)
{
    // Only template 10140 gets the first-run title and text; any other id gets the wizard wording.
    const bool firstRun = templateId == 10140;
    setWindowTitle(firstRun ? QStringLiteral("Welcome to the Pelagon") : QStringLiteral("Chassis View Wizard"));
    auto *column = new QVBoxLayout;
    column->addWidget(text(this, firstRun ? QStringLiteral("Welcome to the Pelagon. No chassis view is known yet: "
                                                           "please describe your chassis and their CTVs.")
                                          : QStringLiteral("Welcome to the Chassis View wizard. Please provide the "
                                                           "wizard with the following information.")));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Total Number of Chassis "), this));
    m_count = countBox(this, 1210);
    row->addWidget(m_count);
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(text(this, QStringLiteral("If a chassis details file already exists, press Cancel and use "
                                                "File > Open Chassis View.")));
    column->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(sidePicture(this));
    layout->addLayout(column, 1);
}

bool CNewProfile::OnInitDialog()
{
    m_count->setCurrentIndex(0);
    return true;
}

bool CNewProfile::OnSetActive()
{
    if (CWizardSheet *sheet = CWizardSheet::FromPage(this))
        sheet->SetWizardButtons(PSWIZB_NEXT);
    return COptionPage::OnSetActive();
}

int CNewProfile::OnWizardNext()
{
    // Returns -1 when the count is refused or no list is set; otherwise the list is resized at
    // once, so going Back and Next again adjusts the same chassis rather than making new ones.
    const int n = ParseWizardCount(m_count->currentText());
    if (n < 0 || !m_list)
        return refuseCount(this, m_count), -1;
    adjustChassis(*m_list, n);
    return 0;
}

// ---- CChassisDetails ---------------------------------------------------------------------------

CChassisDetails::CChassisDetails() : COptionPage(10141)
{
    setWindowTitle(QStringLiteral("Chassis Details"));
    auto *column = new QVBoxLayout;
    auto *chassisRow = new QHBoxLayout;
    chassisRow->addWidget(new QLabel(QStringLiteral("Chassis :"), this));
    m_chassis = new QComboBox(this);
    setControlId(m_chassis, 1211);
    chassisRow->addWidget(m_chassis, 1);
    column->addLayout(chassisRow);
    auto *group = new QGroupBox(QStringLiteral("Chassis Details"), this);
    auto *groupRow = new QHBoxLayout(group);
    groupRow->addWidget(new QLabel(QStringLiteral("Please specify the number of CTVs"), group));
    m_count = countBox(group, 1212);
    groupRow->addWidget(m_count);
    column->addWidget(group);
    column->addWidget(text(this, QStringLiteral("Please fill in the details of every chassis before pressing Next.")));
    column->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(sidePicture(this));
    layout->addLayout(column, 1);
    // m_filling is set while the box is refilled or reverted, so those index changes don't apply
    // the count to a chassis.
    connect(m_chassis, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            OnSelChangeChassis();
    });
}

bool CChassisDetails::OnInitDialog()
{
    return true;
}

void CChassisDetails::Fill()
{
    // Refilling the count box drops any count that ShowDeviceCount inserted for an earlier
    // chassis.
    m_filling = true;
    m_count->clear();
    for (int n = 1; n <= 5; ++n)
        m_count->addItem(QString::number(n));
    m_count->setCurrentIndex(0);
    m_chassis->clear();
    // Sorted by name, as the drop-down list keeps them; each chassis has at least one CTV.
    QList<CCMTSObject *> sorted = m_list ? *m_list : QList<CCMTSObject *>();
    std::stable_sort(sorted.begin(), sorted.end(), [](const CCMTSObject *a, const CCMTSObject *b) {
        return a->GetName().compare(b->GetName(), Qt::CaseInsensitive) < 0;
    });
    for (CCMTSObject *chassis : sorted) {
        m_chassis->addItem(chassis->GetName(), QVariant::fromValue<QObject *>(chassis));
        if (chassis->GetCtvList().isEmpty())
            adjustDevices(chassis, 1);
    }
    m_chassis->setCurrentIndex(sorted.isEmpty() ? -1 : 0);
    // Set by hand because the selection signal is suppressed while filling.
    m_current = sorted.isEmpty() ? nullptr : sorted.first();
    m_filling = false;
}

bool CChassisDetails::OnSetActive()
{
    Fill();
    ShowDeviceCount();
    if (CWizardSheet *sheet = CWizardSheet::FromPage(this))
        sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return COptionPage::OnSetActive();
}

void CChassisDetails::ShowDeviceCount()
{
    // With no chassis or no CTVs, the box falls back to its first entry, "1".
    if (!m_current || m_current->GetCtvList().isEmpty()) {
        m_count->setCurrentIndex(0);
        return;
    }
    const QString count = QString::number(m_current->GetCtvList().size());
    // Counts above 5 are not in the list. For 7 CTVs, "7" compares as text after "1" to "5", so it
    // is inserted at index 5 and selected.
    int at = m_count->findText(count, Qt::MatchExactly);
    if (at < 0) {
        // Sorted in with the others.
        at = 0;
        while (at < m_count->count() && m_count->itemText(at) < count)
            ++at;
        m_count->insertItem(at, count);
    }
    m_count->setCurrentIndex(at);
}

bool CChassisDetails::ApplyDeviceCount()
{
    if (!m_current)
        return true;
    const int n = ParseWizardCount(m_count->currentText());
    if (n < 0)
        return refuseCount(this, m_count);
    adjustDevices(m_current, n);
    return true;
}

void CChassisDetails::OnSelChangeChassis()
{
    // The combo already shows the new chassis here, but m_current still names the old one, so the
    // typed count goes to the chassis it was typed for.
    if (!ApplyDeviceCount()) {
        // The count stays to be mended for the chassis it was typed for.
        m_filling = true;
        // The revert sets the index back under m_filling so this handler doesn't run again for it.
        m_chassis->setCurrentIndex(m_chassis->findData(QVariant::fromValue<QObject *>(m_current)));
        m_filling = false;
        return;
    }
    // Only after the count is applied does the page switch to the newly chosen chassis.
    m_current = qobject_cast<CCMTSObject *>(m_chassis->currentData().value<QObject *>());
    ShowDeviceCount();
}

int CChassisDetails::OnWizardNext()
{
    return ApplyDeviceCount() ? 0 : -1;
}

// Going Back applies and checks the count too, so it is not lost.
int CChassisDetails::OnWizardBack()
{
    return ApplyDeviceCount() ? 0 : -1;
}

// ---- CCtvDetails -------------------------------------------------------------------------------

CCtvDetails::CCtvDetails() : COptionPage(10142)
{
    setWindowTitle(QStringLiteral("Cable Tovrinhubline Details"));
    m_control = new QTreeWidget(this);
    setControlId(m_control, 1215);
    m_control->setHeaderHidden(true);
    m_control->setMinimumWidth(200);

    auto *details = new QGroupBox(QStringLiteral("Details"), this);
    auto *nameLabel = new QLabel(QStringLiteral("CTV Name:"), details);
    m_name = new QLineEdit(details);
    setControlId(m_name, 1214);
    m_name->setMaxLength(20);
    auto *properties = new QGroupBox(QStringLiteral("Properties"), details);
    m_address = new QLineEdit(properties);
    setControlId(m_address, 1131);
    m_community = new QLineEdit(properties);
    setControlId(m_community, 1032);
    m_community->setMaxLength(20);
    auto *addressLabel = new QLabel(QStringLiteral("IP Address:"), properties);
    auto *communityLabel = new QLabel(QStringLiteral("Community:"), properties);
    auto *propertyForm = new QFormLayout(properties);
    propertyForm->addRow(addressLabel, m_address);
    propertyForm->addRow(communityLabel, m_community);
    auto *chassisLabel = new QLabel(QStringLiteral("Chassis Name:"), details);
    m_chassisName = new QLineEdit(details);
    setControlId(m_chassisName, 1213);
    m_chassisName->setMaxLength(20);
    auto *types = new QGroupBox(QStringLiteral("Device Type"), details);
    auto *typeColumn = new QVBoxLayout(types);
    // Buttons get group ids 0, 1 and 2 in this order, the values RadioOfDevType and DevTypeOfRadio
    // map to and from; the 1001, 1002 and 1015 ids are only their control ids.
    m_type = new QButtonGroup(this);
    int position = 0;
    for (const auto &[id, label] : {std::pair{1001, "Telco Return"}, {1002, "Two Way"}, {1015, "Three Way"}}) {
        auto *radio = new QRadioButton(QString::fromLatin1(label), types);
        setControlId(radio, id);
        m_type->addButton(radio, position++);
        typeColumn->addWidget(radio);
    }
    auto *detailForm = new QFormLayout;
    detailForm->addRow(nameLabel, m_name);
    auto *detailColumn = new QVBoxLayout(details);
    detailColumn->addLayout(detailForm);
    detailColumn->addWidget(properties);
    detailColumn->addWidget(types);
    auto *chassisForm = new QFormLayout;
    chassisForm->addRow(chassisLabel, m_chassisName);
    detailColumn->addLayout(chassisForm);

    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(QStringLiteral("Chassis View Name"), this));
    m_pathEdit = new QLineEdit(this);
    setControlId(m_pathEdit, 1268);
    pathRow->addWidget(m_pathEdit, 1);
    auto *browse = new QPushButton(QStringLiteral("Browse..."), this);
    setControlId(browse, 1269);
    browse->setAutoDefault(false);
    pathRow->addWidget(browse);

    auto *top = new QHBoxLayout;
    top->addWidget(m_control, 1);
    top->addWidget(details, 1);
    // The file's path across the page, so that it shows whole.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(pathRow);
    layout->addWidget(text(this, QStringLiteral("Please fill in the details of every chassis and CTV before pressing Finish.")));

    // These lists let a device or a chassis selection enable its own fields as one block.
    m_deviceFields = {nameLabel, m_name, addressLabel, m_address, communityLabel, m_community, properties, types};
    m_chassisFields = {chassisLabel, m_chassisName};

    connect(browse, &QPushButton::clicked, this, &CCtvDetails::OnBrowse);
    // Editing the address enables Finish, which OnSetActive had left disabled; ClearFields blocks
    // this signal so clearing doesn't enable it.
    connect(m_address, &QLineEdit::textChanged, this, [this] {
        if (CWizardSheet *sheet = CWizardSheet::FromPage(this))
            sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    });
    // The tree reports caret moves to OnCaretChanged; the destructor removes this observer.
    m_tree.AddObserver(this);
    connect(&m_binding, &CChassisTreeBinding::itemExpanded, this, [this](CChassisTreeItem *item, bool expanded) {
        // Only CTV items swap between the closed and open yellow pictures; other pictures stay as
        // they are.
        if (expanded && item->Picture() == CChassisTree::YellowClosed)
            m_tree.SetItemPicture(item, CChassisTree::YellowOpen);
        else if (!expanded && item->Picture() == CChassisTree::YellowOpen)
            m_tree.SetItemPicture(item, CChassisTree::YellowClosed);
    });
}

CCtvDetails::~CCtvDetails()
{
    m_tree.RemoveObserver(this);
}

bool CCtvDetails::OnInitDialog()
{
    m_binding.Attach(m_control);
    m_binding.SetupTree();
    FillTree();
    EnableDeviceFields(false);
    EnableChassisFields(false);
    // The application's folder is preferred, with the platform's program folder as a fallback. If
    // both are empty, the message is shown and the default path is just "DEFAULT.CVW".
    QString folder = CTVMApp::instance() ? CTVMApp::instance()->ProgramFolder() : programFolder();
    if (folder.isEmpty())
        messageBox(this, QStringLiteral("Can't get the directory containing PGN.ini!"));
    m_path = (folder + QStringLiteral("DEFAULT.CVW")).toUpper();
    m_pathEdit->setText(m_path);
    return true;
}

bool CCtvDetails::OnSetActive()
{
    if (CWizardSheet *sheet = CWizardSheet::FromPage(this))
        sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_DISABLEDFINISH);
    // The tree is rebuilt on each visit because earlier pages may have added or deleted objects.
    // m_selecting keeps item removal from running the selection handler, and m_current is reset so
    // no stale object gets validated.
    m_selecting = true;
    m_tree.DeleteAllItems();
    m_current = nullptr;
    m_selecting = false;
    ClearFields();
    FillTree();
    return COptionPage::OnSetActive();
}

void CCtvDetails::ClearFields()
{
    const QSignalBlocker block(m_address);
    m_name->clear();
    m_community->clear();
    m_address->clear();
    m_chassisName->clear();
    m_type->setExclusive(false);
    for (QAbstractButton *b : m_type->buttons())
        b->setChecked(false);
    m_type->setExclusive(true);
}

void CCtvDetails::FillTree()
{
    if (!m_list)
        return;
    // The root item carries no object, so selecting it is ignored by OnTreeSelChanged.
    CChassisTreeItem *root = m_tree.InsertItem(nullptr, QStringLiteral("Cable Networks"), CChassisTree::Network,
                                               CChassisTree::NoBox, nullptr);
    // Chassis appear in the list's own order, not sorted as on the previous page.
    for (CCMTSObject *chassis : std::as_const(*m_list)) {
        CChassisTreeItem *chassisItem =
            m_tree.InsertItem(root, chassis->GetName(), CChassisTree::Chassis, CChassisTree::NoBox, chassis);
        for (CCtvObject *device : chassis->GetCtvList()) {
            m_tree.InsertItem(chassisItem, device->GetName(), CChassisTree::YellowClosed, CChassisTree::NoBox,
                              device);
        }
    }
    // GetNextItem walks every item from the root, expanding each one that has children.
    for (CChassisTreeItem *i = root; i; i = m_tree.GetNextItem(i))
        if (i->ChildCount())
            m_tree.Expand(i);
    if (CChassisTreeItem *first = root->Child(0)) {
        m_tree.Expand(first);
        // The first CTV of the first chassis is selected, so the page opens on a device.
        if (CChassisTreeItem *device = first->Child(0))
            m_tree.SelectItem(device);
    }
}

void CCtvDetails::OnCaretChanged(CChassisTreeItem *item)
{
    if (!m_selecting)
        OnTreeSelChanged(item);
}

void CCtvDetails::OnTreeSelChanged(CChassisTreeItem *item)
{
    QObject *data = item ? item->Data() : nullptr;
    auto *device = qobject_cast<CCtvObject *>(data);
    auto *chassis = qobject_cast<CCMTSObject *>(data);
    // Only items carrying a chassis or a CTV change the shown fields.
    if (!device && !chassis)
        return;
    // The object being left is validated first. On failure it is selected again under m_selecting,
    // so this handler doesn't run twice and the entered values stay shown.
    if (m_current && m_current != data && !ValidateCurrent()) {
        // The item left stays current, selected again, its fields shown.
        m_selecting = true;
        m_tree.SelectItem(m_tree.FindItemOfObject(m_current));
        m_selecting = false;
        return;
    }
    m_current = data;
    if (device) {
        EnableDeviceFields(true);
        EnableChassisFields(false);
        LoadDeviceFields(device);
    } else {
        EnableChassisFields(true);
        EnableDeviceFields(false);
        m_chassisName->setFocus();
        LoadChassisFields(chassis);
    }
}

void CCtvDetails::EnableDeviceFields(bool on)
{
    for (QWidget *w : std::as_const(m_deviceFields))
        w->setEnabled(on);
}

void CCtvDetails::EnableChassisFields(bool on)
{
    for (QWidget *w : std::as_const(m_chassisFields))
        w->setEnabled(on);
}

void CCtvDetails::LoadDeviceFields(const CCtvObject *device)
{
    m_name->setText(device->GetName());
    m_community->setText(device->GetRwCommunity());
    m_address->setText(device->GetIPAddress());
    m_type->button(RadioOfDevType(device->GetDevType()))->setChecked(true);
}

void CCtvDetails::LoadChassisFields(const CCMTSObject *chassis)
{
    m_chassisName->setText(chassis->GetName());
}

bool CCtvDetails::ValidateCurrent()
{
    auto fail = [this](const QString &message, QWidget *focus) {
        messageBox(this, message);
        focus->setFocus();
        return false;
    };
    // The typed values are stored in the CTV and its tree text is updated before any check, so a
    // refused entry is still kept in the object.
    if (auto *device = qobject_cast<CCtvObject *>(m_current)) {
        const QString name = m_name->text();
        device->SetName(name);
        device->SetCommunity(m_community->text());
        device->SetIPAddress(m_address->text());
        device->SetDevType(DevTypeOfRadio(m_type->checkedId()));
        if (CChassisTreeItem *item = m_tree.FindItemOfObject(device))
            m_tree.SetItemText(item, name);
        // A CTV with neither an address nor a community passes; RemoveEmptyDevices drops it at
        // Finish.
        if (device->GetIPAddress().isEmpty() && device->GetRwCommunity().isEmpty())
            return true;
        // The checks run in order: address, community, name, name clash, then type, and focus goes
        // to the first field that fails.
        if (CheckIpAddress(device->GetIPAddress()) != 0)
            return fail(QStringLiteral("Invalid IP Address specifed for ") + name, m_address);
        if (device->GetRwCommunity().isEmpty())
            return fail(QStringLiteral("Please enter the community for") + name, m_community);
        if (!chassisfile::isTypedName(name))
            return fail(QStringLiteral("Please enter the CTV name."), m_name);
        // The clash check covers the names the file would get, with this CTV counted even if
        // empty.
        if (chassisfile::namesCollide(namesToWrite(*m_list, device)))
            return fail(QStringLiteral("This device title is already in use."), m_name);
        if (m_type->checkedId() < 0)
            return fail(QStringLiteral("Please specify device type for") + name, childById(this, 1001));
        return true;
    }
    if (auto *chassis = qobject_cast<CCMTSObject *>(m_current)) {
        const QString name = m_chassisName->text();
        if (!chassisfile::isTypedName(name))
            return fail(QStringLiteral("Please enter the chassis name."), m_chassisName);
        // For a chassis, the proposed name is swapped into a copy of the names first. namesToWrite
        // follows the list's order, so indexOf finds its entry, and the chassis is renamed only if
        // no clash results.
        QList<chassisfile::ChassisNames> names = namesToWrite(*m_list, nullptr);
        names[m_list->indexOf(chassis)].chassis = name;
        if (chassisfile::namesCollide(names))
            return fail(QStringLiteral("Chassis name is already defined, please specify different name!"), m_chassisName);
        chassis->SetName(name);
        if (CChassisTreeItem *item = m_tree.FindItemOfObject(chassis))
            m_tree.SetItemText(item, name);
        return true;
    }
    return true;
}

// Finish needs at least one CTV with a community and an address that CheckIpAddress accepts with
// 0.
bool CCtvDetails::HasValidDevice() const
{
    for (const CCMTSObject *chassis : std::as_const(*m_list))
        for (const CCtvObject *device : chassis->GetCtvList())
            if (!device->GetRwCommunity().isEmpty() && CheckIpAddress(device->GetIPAddress()) == 0)
                return true;
    return false;
}

void CCtvDetails::RemoveEmptyDevices()
{
    m_selecting = true;
    // The tree is emptied before any deletion, so no item points at a deleted CTV or chassis.
    m_tree.DeleteAllItems(); // the tree holds no object that is about to go
    m_current = nullptr;
    m_selecting = false;
    for (CCMTSObject *chassis : std::as_const(*m_list)) {
        QList<CCtvObject *> &devices = chassis->GetCtvList();
        // Walking backward keeps takeAt from skipping the entry after a removed one. A chassis
        // left with no CTVs is then deleted as well.
        for (int i = int(devices.size()) - 1; i >= 0; --i)
            if (isEmptyDevice(devices[i]))
                delete devices.takeAt(i);
    }
    for (int i = int(m_list->size()) - 1; i >= 0; --i)
        if ((*m_list)[i]->GetCtvList().isEmpty())
            delete m_list->takeAt(i);
}

bool CCtvDetails::MayWriteFile()
{
    // Files are compared by chassisfile::fileKey rather than by raw text, so two spellings of one
    // file match.
    m_path = m_pathEdit->text();
    const QString key = chassisfile::fileKey(m_path);
    for (const QString &open : std::as_const(m_openViews)) {
        if (chassisfile::fileKey(open) == key) {
            messageBox(this, QStringLiteral("The chassis view %1 is open: its window would write over the new "
                                            "view when the console closes. Please choose another file.")
                                 .arg(m_path),
                       QString(), MB_OK | MB_ICONEXCLAMATION);
            m_pathEdit->setFocus();
            return false;
        }
    }
    // The replace question is skipped when the path is the one picked with Browse, because the
    // file dialog asked already.
    if (m_path != m_browsedPath && QFileInfo::exists(resolvePath(m_path))
        && messageBox(this, QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(m_path), QString(),
                      MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
        m_pathEdit->setFocus();
        return false;
    }
    return true;
}

bool CCtvDetails::OnWizardFinish()
{
    // Checks run before anything is deleted, so a refused Finish leaves every entry, empty CTVs
    // included, in place for editing.
    if (m_current && !ValidateCurrent())
        return false;
    if (!HasValidDevice()) {
        messageBox(this, QStringLiteral(" The Chassis View created does not have a single valid CTV defined.\n Please "
                                        "enter a valid IP Address and SNMP community string for at least one CTV"));
        return false;
    }
    if (!MayWriteFile())
        return false;
    RemoveEmptyDevices();
    return true;
}

void CCtvDetails::OnBrowse()
{
    FileDialogCall call;
    call.save = true;
    call.title = QStringLiteral("Save As");
    call.directory = QStringLiteral("*.cvw");
    call.filter = QStringLiteral("Chassis Views(*.cvw) | *.cvw | All Files(*.*) | *.*||");
    call.defaultSuffix = QStringLiteral("cvw");
    QString path = fileDialog(this, call);
    if (path.isEmpty())
        return;
    // A name chosen without a suffix gets ".cvw" added; m_browsedPath records it so MayWriteFile
    // won't ask again about replacing it.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".cvw");
    m_path = path;
    m_browsedPath = path;
    m_pathEdit->setText(path);
}

// ---- the wizards -------------------------------------------------------------------------------

CChassisViewWizard::CChassisViewWizard(int captionId, QWidget *parent, int firstPage, int firstTemplate)
    : CWizardSheet(captionId, parent, firstPage)
{
    m_first = new CNewProfile(firstTemplate);
    m_chassisPage = new CChassisDetails;
    m_details = new CCtvDetails;
    AddPage(m_first);
    AddPage(m_chassisPage);
    AddPage(m_details);
    // All three pages edit this same list, which the wizard owns.
    m_first->SetChassisList(&m_chassis);
    m_chassisPage->SetChassisList(&m_chassis);
    m_details->SetChassisList(&m_chassis);
    SetLogo(kLogo);
}

CChassisViewWizard::~CChassisViewWizard()
{
    // The pages go first (the tree holds the objects), then whatever chassis are left.
    delete m_details;
    delete m_chassisPage;
    delete m_first;
    qDeleteAll(m_chassis);
}

QList<CCMTSObject *> CChassisViewWizard::TakeChassisList()
{
    // The list is left empty, so the destructor deletes nothing that was handed over.
    return std::exchange(m_chassis, {});
}
