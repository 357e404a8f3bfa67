/*
 * Builds the chassis-view dialogs in code and holds the input checks they share. Each dialog's OK
 * button calls its OnOK instead of accepting. OnOK copies the fields into members, runs a check
 * that returns an InputFault, and then either refuses or accepts. Refusing shows the message and
 * focuses the control whose id the fault names. CheckCtvDefinition and CheckChassisName take plain
 * inputs, so they run without a dialog. The getters return what OnOK last took.
 */
#include "shell/chassisdlgs.h"

#include "comm/snmputility.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "device/profileobject.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// OK (1) and Cancel (2) below a dialog's fields; OK runs the dialog's check.
template <class Dialog>
QHBoxLayout *okCancel(Dialog *dialog, const QString &okText = QStringLiteral("OK"))
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *ok = new QPushButton(okText, dialog);
    setControlId(ok, IDOK);
    // Default button: Enter in a line edit presses OK and so runs the same check.
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    setControlId(cancel, IDCANCEL);
    // OK calls OnOK instead of accept, leaving acceptance to the dialog's own check; Cancel
    // rejects without any check, so nothing typed is taken.
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->OnOK(); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

// A line edit tagged with the control id that faults and ShowFields find it by. A limit of 0
// leaves the edit's maximum length as it is; any other value caps the typed text.
QLineEdit *edit(QWidget *parent, int id, int limit = 0)
{
    auto *e = new QLineEdit(parent);
    setControlId(e, id);
    if (limit)
        e->setMaxLength(limit);
    return e;
}

// The radio group of the device type, its buttons with their ids.
QGroupBox *typeGroup(QWidget *parent, QButtonGroup *group, const QList<std::pair<int, QString>> &radios)
{
    auto *box = new QGroupBox(QStringLiteral("Device Type"), parent);
    auto *layout = new QVBoxLayout(box);
    // Buttons get their position 0, 1, 2 as group id, separate from their control id, so checkedId
    // gives the radio position that DevTypeOfRadio maps, or -1 when none is checked.
    int position = 0;
    for (const auto &[id, text] : radios) {
        auto *radio = new QRadioButton(text, box);
        setControlId(radio, id);
        group->addButton(radio, position++);
        layout->addWidget(radio);
    }
    return box;
}

void refuse(QDialog *dialog, const InputFault &fault)
{
    // Keeps the dialog open: the message shows, then the control whose id the fault names takes
    // the focus; with no such child only the message shows.
    messageBox(dialog, fault.message);
    if (QWidget *control = childById(dialog, fault.control))
        control->setFocus();
}

CCMTSObject *chassisNamed(const QList<CCMTSObject *> &list, const QString &name)
{
    // First chassis whose name matches exactly, letter case included; null when none does, as for
    // an empty name.
    for (CCMTSObject *chassis : list)
        if (chassis->GetName() == name)
            return chassis;
    return nullptr;
}

} // namespace

int DevTypeOfRadio(int radio)
{
    // Worked: position 0 gives 1, 1 gives 2, and 2 or -1 give 3.
    return radio == 0 ? 1 : radio == 1 ? 2 : 3;
}

int RadioOfDevType(int type)
{
    // The inverse for types 1 and 2; any other type selects position 2, so an unknown type comes
    // back from the radios as 3.
    return type == 1 ? 0 : type == 2 ? 1 : 2;
}

InputFault CheckCtvDefinition(const CtvDefinition &in, const QList<CCMTSObject *> &list, const CCtvObject *edited)
{
    // The checks run in this order and the first failure wins, so a form with neither a chassis
    // nor a name reports only the chassis.
    if (in.chassis.isEmpty())
        return {QStringLiteral("Please select the chassis."), 1162};
    if (in.radio < 0)
        return {QStringLiteral("Please specify device type."), 1001};
    if (!chassisfile::isTypedName(in.name))
        return {QStringLiteral("Please enter the CTV name."), 1163};
    // The names as the file would hold them with this CTV named so: two sections that are one
    // (another CTV of the chassis by that name, in any letter case) could not be written.
    QList<chassisfile::ChassisNames> names = chassisfile::namesOf(list);
    // An edited CTV is found by pointer in each chassis's list. Its entry at that position in the
    // copied names takes the typed name instead of a new entry being added, so the CTV is not
    // counted twice.
    bool placed = false;
    for (int i = 0; i < list.size() && edited && !placed; ++i) {
        const int at = list[i]->GetCtvList().indexOf(const_cast<CCtvObject *>(edited));
        if (at >= 0) {
            names[i].devices[at] = in.name;
            placed = true;
        }
    }
    // A new CTV, or an edited one found in no chassis, is added to the chassis chosen in the form;
    // where no chassis has that name, the names are checked as they stand.
    if (!placed) {
        const int at = list.indexOf(chassisNamed(list, in.chassis));
        if (at >= 0)
            names[at].devices << in.name;
    }
    if (chassisfile::namesCollide(names))
        return {QStringLiteral("This device title is already in use."), 1163};
    // A non-zero result from CheckIpAddress counts as invalid; the address is checked only once
    // the name has passed.
    if (CheckIpAddress(in.address) != 0)
        return {QStringLiteral("Invalid IP Address!."), 1131};
    if (in.community.isEmpty())
        return {QStringLiteral("Please enter the community."), 1032};
    return {};
}

InputFault CheckChassisName(const QString &name, const QList<CCMTSObject *> &list)
{
    if (!chassisfile::isTypedName(name))
        return {QStringLiteral("Please enter the chassis name."), 1161};
    QList<chassisfile::ChassisNames> names = chassisfile::namesOf(list);
    // The new name goes in as a chassis with no devices, so the same collision rule as for a CTV
    // name applies to it.
    names << chassisfile::ChassisNames{name, {}};
    if (chassisfile::namesCollide(names))
        return {QStringLiteral("Chassis name is already defined, please specify different name!"), 1161};
    return {};
}

// ---- CCtvDefinitionDlg ---------------------------------------------------------------------------

CCtvDefinitionDlg::CCtvDefinitionDlg(QWidget *parent, const QList<CCMTSObject *> &chassis, CCtvObject *ctv,
                                     const QString &chassisName)
    : QDialog(parent), m_list(chassis), m_ctv(ctv)
{
    setControlId(this, kTemplate);
    setWindowTitle(QStringLiteral("CTV Properties Definition"));
    auto *chassisGroup = new QGroupBox(QStringLiteral("Chassis"), this);
    auto *chassisRow = new QHBoxLayout(chassisGroup);
    chassisRow->addWidget(new QLabel(QStringLiteral("Chassis"), chassisGroup));
    m_chassisBox = new QComboBox(chassisGroup);
    setControlId(m_chassisBox, 1162);
    chassisRow->addWidget(m_chassisBox, 1);
    m_name = edit(this, 1163, 20);
    m_address = edit(this, 1131);
    m_community = edit(this, 1032, 20);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Caption:"), m_name);
    form->addRow(QStringLiteral("IP Address:"), m_address);
    form->addRow(QStringLiteral("Community:"), m_community);
    m_type = new QButtonGroup(this);
    QGroupBox *types = typeGroup(this, m_type, {{1001, QStringLiteral("Telco Return")},
                                                {1002, QStringLiteral("Two Way")},
                                                {1015, QStringLiteral("Three Way")}});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(chassisGroup);
    layout->addLayout(form);
    layout->addWidget(types);
    layout->addLayout(okCancel(this));

    // The chassis names in sorted order, as the drop-down list keeps them.
    QStringList names;
    for (const CCMTSObject *c : chassis)
        names << c->GetName();
    // Names that differ only in letter case keep the order of the chassis list, since stable_sort
    // does not reorder items that compare equal.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    m_chassisBox->addItems(names);
    // The starting chassis is chosen by exact, case-sensitive text. An unknown or empty
    // chassisName finds nothing and leaves index -1, which TakeFields turns into an empty chassis
    // and the check into "Please select the chassis."
    m_chassisBox->setCurrentIndex(m_chassisBox->findText(chassisName, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    // With no ctv no radio is checked, so checkedId stays -1 until the operator picks one, and
    // until then the check asks for a device type.
    if (ctv) {
        m_name->setText(ctv->GetName());
        m_community->setText(ctv->GetRwCommunity());
        m_address->setText(ctv->GetIPAddress());
        m_type->button(RadioOfDevType(ctv->GetDevType()))->setChecked(true);
        m_chassisBox->setEnabled(false); // a CTV stays in its chassis
    }
}

void CCtvDefinitionDlg::TakeFields()
{
    // currentText is read only while an item is current, so with no selection the chassis is
    // empty.
    m_in.chassis = m_chassisBox->currentIndex() >= 0 ? m_chassisBox->currentText() : QString();
    m_in.name = m_name->text();
    m_in.address = m_address->text();
    m_in.community = m_community->text();
    m_in.radio = m_type->checkedId();
}

void CCtvDefinitionDlg::OnOK()
{
    TakeFields();
    // The chassis is looked up before the check, so GetChassis answers even after a refused
    // attempt; it is null when no chassis has that name.
    m_chassis = chassisNamed(m_list, m_in.chassis);
    // The edited CTV, or null for a new one, tells the check whether to rename an entry or add
    // one.
    if (const InputFault fault = CheckCtvDefinition(m_in, m_list, m_ctv)) {
        refuse(this, fault);
        return;
    }
    accept();
}

// ---- CChassisNameDlg -----------------------------------------------------------------------------

CChassisNameDlg::CChassisNameDlg(QWidget *parent, const QList<CCMTSObject *> &chassis) : QDialog(parent), m_list(chassis)
{
    setControlId(this, kTemplate);
    setWindowTitle(QStringLiteral("Chassis Name"));
    m_edit = edit(this, 1161, 20);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Chassis Name :"), m_edit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(okCancel(this));
}

void CChassisNameDlg::OnOK()
{
    // The name is kept even when refused, so GetName returns the last typed text.
    m_name = m_edit->text();
    if (const InputFault fault = CheckChassisName(m_name, m_list)) {
        refuse(this, fault);
        return;
    }
    accept();
}

// ---- CProfileSelectionDlg ------------------------------------------------------------------------

CProfileSelectionDlg::CProfileSelectionDlg(QWidget *parent, const QList<CProfileObject *> &views) : QDialog(parent)
{
    setControlId(this, kTemplate);
    setWindowTitle(QStringLiteral("Chassis Views"));
    m_list = new QListWidget(this);
    setControlId(m_list, 1164);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (CProfileObject *view : views) {
        auto *item = new QListWidgetItem(view->GetPath());
        // Items start unticked and can be ticked by the operator; OnOK reads the ticks, not the
        // selection.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        // The view is kept in the item as a QObject pointer; OnOK casts it back to CProfileObject.
        item->setData(Qt::UserRole, QVariant::fromValue<QObject *>(view));
        // Inserting each item at row 0 reverses the given order, so the last view of the list sits
        // at the top.
        m_list->insertItem(0, item);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(okCancel(this));
}

void CProfileSelectionDlg::OnOK()
{
    bool any = false;
    // Each ticked view is marked as the loop reaches it. With none ticked, nothing is marked and
    // the dialog stays open with a prompt.
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        if (auto *view = qobject_cast<CProfileObject *>(item->data(Qt::UserRole).value<QObject *>()))
            view->SetMarked(true);
        any = true;
    }
    if (!any) {
        messageBox(this, QStringLiteral("Please select the profile and then click ok."));
        return;
    }
    accept();
}

// ---- CDeviceEditDlg ------------------------------------------------------------------------------

CDeviceEditDlg::CDeviceEditDlg(QWidget *parent) : QDialog(parent)
{
    setControlId(this, kTemplate);
    setWindowTitle(QStringLiteral("Edit Device Attributes"));
    auto *group = new QButtonGroup(this);
    QGroupBox *types = typeGroup(this, group, {{1559, QStringLiteral("Telco &Return")},
                                               {1560, QStringLiteral("Two &way")},
                                               {1561, QStringLiteral("T&hree Way")}});
    // The type member follows each click at once, converted from radio position to device type, so
    // OnOK need not read the radios.
    connect(group, &QButtonGroup::idClicked, this, [this](int position) { m_type = DevTypeOfRadio(position); });
    auto *form = new QFormLayout;
    // These edits are made without a length limit; OnOK refuses a name or community of 21
    // characters or more.
    form->addRow(QStringLiteral("Node Name"), edit(this, 1018));
    form->addRow(QStringLiteral("IP Address"), edit(this, 1019));
    form->addRow(QStringLiteral("Community"), edit(this, 1032));
    auto *polling = new QCheckBox(QStringLiteral("Enable Polling"), this);
    setControlId(polling, 1020);
    auto *remember = new QCheckBox(QStringLiteral("Remember Community"), this);
    setControlId(remember, 1043);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(types);
    layout->addLayout(form);
    layout->addWidget(polling);
    layout->addWidget(remember);
    layout->addLayout(okCancel(this));
    // The controls start from the member defaults: type 2 checks the "Two way" radio, both boxes
    // are ticked and the texts are empty.
    ShowFields();
}

void CDeviceEditDlg::ShowFields()
{
    // Control ids of the radios in position order, indexed by RadioOfDevType; an unknown type
    // lands on the last.
    const int radio[] = {1559, 1560, 1561};
    // Every setter calls this, so each one rewrites all the controls from the members, and text
    // typed but not yet taken by OnOK is overwritten.
    static_cast<QRadioButton *>(childById(this, radio[RadioOfDevType(m_type)]))->setChecked(true);
    static_cast<QLineEdit *>(childById(this, 1018))->setText(m_name);
    static_cast<QLineEdit *>(childById(this, 1019))->setText(m_address);
    static_cast<QLineEdit *>(childById(this, 1032))->setText(m_community);
    static_cast<QCheckBox *>(childById(this, 1020))->setChecked(m_polling);
    static_cast<QCheckBox *>(childById(this, 1043))->setChecked(m_remember);
}

void CDeviceEditDlg::SetDeviceType(int type)
{
    m_type = type;
    ShowFields();
}

void CDeviceEditDlg::SetDeviceName(const QString &name)
{
    m_name = name;
    ShowFields();
}

void CDeviceEditDlg::SetIPAddress(const QString &address)
{
    m_address = address;
    ShowFields();
}

void CDeviceEditDlg::SetCommunity(const QString &community)
{
    m_community = community;
    ShowFields();
}

void CDeviceEditDlg::SetPolling(bool on)
{
    m_polling = on;
    ShowFields();
}

void CDeviceEditDlg::SetRememberCommunity(bool on)
{
    m_remember = on;
    ShowFields();
}

void CDeviceEditDlg::OnOK()
{
    // The controls are read into the members before checking, so the getters return the typed
    // values even when OnOK refuses them.
    m_name = static_cast<QLineEdit *>(childById(this, 1018))->text();
    m_address = static_cast<QLineEdit *>(childById(this, 1019))->text();
    m_community = static_cast<QLineEdit *>(childById(this, 1032))->text();
    m_polling = static_cast<QCheckBox *>(childById(this, 1020))->isChecked();
    m_remember = static_cast<QCheckBox *>(childById(this, 1043))->isChecked();
    InputFault fault;
    // Worked: a 20-character name passes and a 21-character one is refused. The checks stop at the
    // first fault: name, then address, then community.
    if (m_name.size() >= 21)
        fault = {QStringLiteral("Please enter the device name again. \n The value should be less than 20 charactors"), 1018};
    else if (CheckIpAddress(m_address) != 0)
        fault = {QStringLiteral("Inavalid IP address!!!"), 1019};
    else if (m_community.size() >= 21)
        fault = {QStringLiteral("Please enter the snmp community again. \n The value should be less than 20 charactors"), 1032};
    if (fault) {
        refuse(this, fault);
        return;
    }
    accept();
}
