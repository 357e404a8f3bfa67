/*
 * Builds the setup wizard's pages and runs them against the application's current device address
 * and community. Showing the welcome page rebuilds every later page through RestorePages. Its Next
 * then drops the service provider or KVT page, by mode. The new device page finds devices, assigns
 * the chosen one its address and waits for the echo in a nested event loop bounded by timer 4. The
 * other pages read their values when they become active and send changes on Next through
 * SetAndWait, which waits in a local event loop until the SNMP answer, time-out or error. Finish
 * sets the last page and then runs CSaveAll.
 */
#include "operations/setupwizard.h"

#include "comm/snmputility.h"
#include "comm/utility.h"
#include "headend/cfgdialogs.h"
#include "operations/saveall.h"
#include "platform/appstate.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "platform/wndclass.h"
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "shell/discoverydlg.h"
#include "shell/mainfrm.h"
#include "device/profileobject.h"
#include "shell/tvmapp.h"
#include "snmpui/snmpctrl.h"
#include "snmpui/snmplsb.h"
#include "snmpui/tablelistview.h"
#include "snmpui/windowsettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Box i stands for mode i + 1, and OnSetActive indexes the array by mode - 1. Example: two way is
// mode 2, which is kModeBoxes[1], box 1038.
constexpr int kModeBoxes[] = {1037, 1038, 1031}; // telco return, two way, three way
constexpr int kTable = 100;
constexpr int kDeviceList = 1281;
constexpr int kIpEdit = 1131;
constexpr int kNetmaskEdit = 1132;
constexpr int kCommunityEdit = 1005;
constexpr int kInterfaceIndexEdit = 1536;
constexpr int kMetricEdit = 1120;
constexpr int kGatewayEdit = 571;
constexpr int kInterfaceList = 1298;

// An id of 0 leaves the label without a control id.
QLabel *addText(QWidget *page, QBoxLayout *layout, const QString &text, int id = 0)
{
    auto *label = new QLabel(text, page);
    label->setWordWrap(true);
    if (id)
        setControlId(label, id);
    layout->addWidget(label);
    return label;
}

// The control is made and given its id but is not put in a layout; the caller places it, or leaves
// a hidden one unplaced.
template <typename W>
W *addControl(QWidget *page, int id, bool hidden = false)
{
    auto *w = new W(page);
    setControlId(w, id);
    if (hidden)
        w->hide();
    return w;
}

// These buttons are never placed in a layout. Button 1270 gets the text "|" and every other id
// gets "&Get".
void addHidden(QWidget *page, std::initializer_list<int> buttonIds)
{
    for (int id : buttonIds) {
        auto *b = new QPushButton(id == 1270 ? QStringLiteral("|") : QStringLiteral("&Get"), page);
        setControlId(b, id);
        b->hide();
    }
}

// The hidden static text 1280 every page has.
void addHiddenNote(QWidget *page)
{
    auto *note = new QLabel(page);
    setControlId(note, 1280);
    note->hide();
}

// The list gets id kTable and the window class name "SysListView32". tableOf later reaches its
// SNMP control through that id.
QTreeWidget *addTable(QWidget *page, QBoxLayout *layout)
{
    auto *list = addControl<QTreeWidget>(page, kTable);
    setWindowClassName(list, "SysListView32");
    list->setRootIsDecorated(false);
    list->setMinimumHeight(160);
    layout->addWidget(list);
    return list;
}

// A page of a table whose rows are made and deleted: its text, the list, New and Delete.
void addTablePage(QWidget *page, const QString &text)
{
    auto *layout = new QVBoxLayout(page);
    addText(page, layout, text);
    addTable(page, layout);
    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    for (auto [id, label] : {std::pair{1063, "&New"}, std::pair{1064, "&Delete"}}) {
        auto *b = addControl<QPushButton>(page, id);
        b->setText(QString::fromLatin1(label));
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
}

// Null when nothing is bound to the page's list or the bound control is not a CTableListView.
CTableListView *tableOf(const QWidget *page)
{
    return dynamic_cast<CTableListView *>(CSnmpControl::FromWindow(childById(page, kTable)));
}

// The cell of a row between its n-th and (n+1)-th TAB (cell 0 before the first).
QString cell(const QString &row, int n)
{
    return row.section(QLatin1Char('\t'), n, n);
}

} // namespace

// ---- CSetupPage ---------------------------------------------------------------------------------

CSetupPage::CSetupPage(int templateId, const QString &caption, CSnmpDialog *rowEditor)
    : CSnmpOptionPage(templateId, rowEditor)
{
    setWindowTitle(caption);
}

bool CSetupPage::OnInitDialog()
{
    // The row buttons of these pages act on the page itself: the wizard routes no commands.
    const QList<QPair<int, void (CSnmpOptionPage::*)()>> buttons = {
        {1063, &CSnmpOptionPage::OnNew}, {1064, &CSnmpOptionPage::OnDelete}, {1219, &CSnmpOptionPage::OnEdit}};
    for (const auto &[id, handler] : buttons)
        if (auto *button = qobject_cast<QAbstractButton *>(childById(this, id)))
            connect(button, &QAbstractButton::clicked, this, [this, handler = handler] { (this->*handler)(); });
    QString section;
    GetWindowSectionName(this, section);
    // A section with no keys takes the plain COptionPage init and skips the SNMP page's own init.
    if (profile::keys(SettingsPath(), section).isEmpty())
        return COptionPage::OnInitDialog();
    return CSnmpOptionPage::OnInitDialog();
}

CSetupWizard *CSetupPage::Wizard() const
{
    // Null when the page's sheet is not a CSetupWizard.
    return qobject_cast<CSetupWizard *>(CWizardSheet::FromPage(this));
}

void CSetupPage::SetButtons(int flags)
{
    if (CWizardSheet *sheet = CWizardSheet::FromPage(this))
        sheet->SetWizardButtons(flags);
}

// Nothing to send, either no socket or no change, counts as success. m_failed is cleared before
// DoSet because an error reported during DoSet itself must keep the loop from starting. While the
// loop runs, the wizard can delete the page, so the QPointer is checked before any member is
// touched again.
bool CSetupPage::SetAndWait()
{
    if (!GetSocket() || !IsModified())
        return true;
    m_failed = false;
    DoSet(true);
    if (IsBusy() && !m_failed) {
        QEventLoop loop;
        m_wait = &loop;
        QPointer<CSetupPage> self(this);
        loop.exec();
        if (!self)
            return false;
        m_wait = nullptr;
    }
    return !m_failed;
}

// The base runs first so IsBusy shows the state after this answer. A set that is still busy keeps
// the loop running.
void CSetupPage::OnSnmpDone(int pduType)
{
    CSnmpOptionPage::OnSnmpDone(pduType);
    if (m_wait && !IsBusy())
        m_wait->quit();
}

// The flag is set before the loop quits, so SetAndWait returns false.
void CSetupPage::OnSnmpTimeout()
{
    m_failed = true;
    CSnmpOptionPage::OnSnmpTimeout();
    if (m_wait)
        m_wait->quit();
}

void CSetupPage::OnSnmpError(const QString &text)
{
    m_failed = true;
    CSnmpOptionPage::OnSnmpError(text);
    if (m_wait)
        m_wait->quit();
}

bool CSetupPage::OnWizardFinish()
{
    // The device saves only what it has taken: an error keeps the page.
    if (!SetAndWait())
        return false;
    // Runs only after the last page's set was answered without a time-out or error.
    CSetupWizard::RunSave();
    return true;
}

int CSetupPage::SetThenNext()
{
    // A time-out or an error has been told; the wizard goes on.
    SetAndWait();
    return 0;
}

// ---- CSetupWelcomePage --------------------------------------------------------------------------

CSetupWelcomePage::CSetupWelcomePage() : CSetupPage(389, loadString(389))
{
    auto *layout = new QVBoxLayout(this);
    addText(this, layout, QStringLiteral("This wizard sets up a new Cable Tovrinhubline. Choose how it is configured:"));
    const char *texts[] = {"Telco Return Cable Tovrinhubline.", "Two Way Cable Tovrinhubline.", "Three way Cable Tovrinhubline."};
    for (int i = 0; i < 3; ++i) {
        auto *box = addControl<QCheckBox>(this, kModeBoxes[i]);
        box->setText(QString::fromLatin1(texts[i]));
        layout->addWidget(box);
        // Box i reports mode i + 1.
        connect(box, &QCheckBox::clicked, this, [this, i] { Choose(i + 1); });
    }
    layout->addStretch(1);
    addHiddenNote(this);
    // Checking box 1038 matches the default m_mode of two way; the constructor does not call
    // Choose.
    qobject_cast<QCheckBox *>(childById(this, 1038))->setChecked(true);
}

void CSetupWelcomePage::Choose(int mode)
{
    // The clicked box keeps its own new state; the others are unchecked; the mode is the last clicked.
    m_mode = mode;
    // The mode follows the last click even when that click unchecked the box. Example: clicking a
    // checked Two Way leaves all three boxes unchecked with m_mode still 2.
    for (int i = 0; i < 3; ++i)
        if (i + 1 != mode)
            qobject_cast<QCheckBox *>(childById(this, kModeBoxes[i]))->setChecked(false);
}

bool CSetupWelcomePage::OnSetActive()
{
    SetButtons(PSWIZB_NEXT);
    // Every return to this page rebuilds the later pages, which undoes the removals of an earlier
    // Next and clears what those pages held.
    if (CSetupWizard *wizard = Wizard())
        wizard->RestorePages();
    if (QWidget *box = childById(this, kModeBoxes[m_mode - 1]))
        box->setFocus();
    return CSetupPage::OnSetActive();
}

// Two way drops the service provider page, telco return drops the KVT page, and three way keeps
// both. The return value 0 lets the wizard go on.
int CSetupWelcomePage::OnWizardNext()
{
    if (CSetupWizard *wizard = Wizard()) {
        if (m_mode == kModeTwoWay)
            wizard->RemoveServiceProviderPage();
        else if (m_mode == kModeTelcoReturn)
            wizard->RemoveKvtPage();
    }
    return 0;
}

// ---- CSetupNewDevicePage ------------------------------------------------------------------------

CSetupNewDevicePage::CSetupNewDevicePage()
    : CSetupPage(103, QStringLiteral("New Device Configuration")), m_discovery(this), m_timers(this)
{
    auto *layout = new QVBoxLayout(this);
    addText(this, layout,
            QStringLiteral("Select the MAC address of your device from the MAC Address list. Then enter the IP address, "
                           "netmask, and community string you want to assign to your \nCable Tovrinhubline.  Click Next "
                           "to Save."));
    addText(this, layout, QStringLiteral("For example: 10.1.1.5, 255.255.255.0, private"));
    auto *row = new QHBoxLayout;
    layout->addLayout(row);
    auto *left = new QVBoxLayout;
    row->addLayout(left);
    addText(this, left, QStringLiteral("MAC Address"));
    auto *list = addControl<QListWidget>(this, kDeviceList);
    list->setFont(QFont(QStringLiteral("monospace")));
    left->addWidget(list);
    auto *form = new QFormLayout;
    row->addLayout(form);
    for (auto [id, text] : {std::pair{kIpEdit, "IP Address:"}, std::pair{kNetmaskEdit, "Netmask:"},
                            std::pair{kCommunityEdit, "Community:"}}) {
        auto *edit = addControl<QLineEdit>(this, id);
        form->addRow(QString::fromLatin1(text), edit);
    }
    // Typing an address makes Back and Next work again.
    connect(qobject_cast<QLineEdit *>(childById(this, kIpEdit)), &QLineEdit::textChanged, this,
            [this] { SetButtons(PSWIZB_BACK | PSWIZB_NEXT); });
    addHiddenNote(this);
}

// A wait cursor left by a running timer is restored. Quitting a nested wait lets
// WaitForConfirmation's loop end, and its QPointer then finds the page gone.
CSetupNewDevicePage::~CSetupNewDevicePage()
{
    if (m_timerRunning)
        SetAppWaitCursor(false);
    m_timers.killAll();
    if (m_wait)
        m_wait->quit();
}

QListWidget *CSetupNewDevicePage::DeviceList() const
{
    return qobject_cast<QListWidget *>(childById(this, kDeviceList));
}

QString CSetupNewDevicePage::Text(int id) const
{
    const auto *edit = qobject_cast<QLineEdit *>(childById(this, id));
    // Empty when no line edit has that id.
    return edit ? edit->text() : QString();
}

bool CSetupNewDevicePage::OnSetActive()
{
    // The wait cursor is cleared in OnTimer or in the destructor. A find starts only when the list
    // is empty, so devices already found stay listed.
    SetAppWaitCursor(true);
    SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
    if (DeviceList()->count() == 0)
        OnFillPage();
    return CSetupPage::OnSetActive();
}

bool CSetupNewDevicePage::OnFillPage()
{
    m_discovery.SetObserver(this);
    m_discovery.Find();
    // The timer is started from windowProc, after the posted message comes back through the event
    // loop.
    postMessage(this, WM_DISCOVERY_STARTED);
    return true;
}

void CSetupNewDevicePage::OnDeviceFound(const QString &macText)
{
    QListWidget *list = DeviceList();
    // Marked before it enters the list: one insertion, no change signal after.
    auto *item = new QListWidgetItem(macText);
    // 0 marks a device that is not yet assigned; OnWizardNext sets 1 while an assign is under way
    // or done.
    item->setData(Qt::UserRole, 0);
    list->addItem(item);
    if (list->currentRow() != 0)
        list->setCurrentRow(0);
}

void CSetupNewDevicePage::OnListFull()
{
    // Told from the event loop, not from inside the reading of answers.
    postMessage(this, WM_DISCOVERY_FULL);
}

void CSetupNewDevicePage::OnAssignConfirmed()
{
    if (m_wait)
        m_wait->quit();
}

// Timer 4 has two uses. During WaitForConfirmation it ends the wait; otherwise it ends the find
// period, with a warning when no device answered.
void CSetupNewDevicePage::OnTimer()
{
    SetAppWaitCursor(false);
    m_timers.killTimer(kTimerId);
    m_timerRunning = false;
    if (m_wait) {
        // The echo did not come within the bound: the wait ends unconfirmed.
        m_wait->quit();
        return;
    }
    if (DeviceList()->count() == 0)
        messageBox(this, loadString(40), QString(), MB_OK | MB_ICONEXCLAMATION);
    SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
}

LRESULT CSetupNewDevicePage::windowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_DISCOVERY_STARTED) {
        // This timer id is the same one WaitForConfirmation uses, so OnTimer tells the two uses
        // apart by m_wait.
        m_timers.setTimer(kTimerId, GetTimerInterval(4));
        m_timerRunning = true;
        return 0;
    }
    if (msg == WM_DISCOVERY_FULL) {
        messageBox(this,
                   QStringLiteral("More than %1 devices answered; the rest are not listed.").arg(discovery::kMaxDevices),
                   QString(), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    if (msg == WM_TIMER) {
        OnTimer();
        return 0;
    }
    return CSetupPage::windowProc(msg, wParam, lParam);
}

// An echo that came before the wait returns at once. The loop ends on OnAssignConfirmed, OnTimer,
// the wizard closing, or the page's destructor. The finished connection uses the loop as its
// context, so it also ends with the loop on the early return when the page is gone. The device
// state is checked last, so a confirmation outranks both a cancel and a time-out.
CSetupNewDevicePage::Outcome CSetupNewDevicePage::WaitForConfirmation()
{
    if (m_discovery.GetState() == CAutoDiscovery::Confirmed)
        return Outcome::Confirmed;
    m_timers.setTimer(kTimerId, GetTimerInterval(4));
    m_timerRunning = true;
    QEventLoop loop;
    m_wait = &loop;
    QPointer<CSetupNewDevicePage> self(this);
    // The wizard closed (Cancel) ends the wait too.
    bool cancelled = false;
    QMetaObject::Connection closed;
    if (CWizardSheet *sheet = CWizardSheet::FromPage(this))
        closed = connect(sheet, &QDialog::finished, &loop, [&] {
            cancelled = true;
            loop.quit();
        });
    loop.exec();
    if (!self)
        return Outcome::Cancelled;
    disconnect(closed);
    m_wait = nullptr;
    m_timers.killTimer(kTimerId);
    m_timerRunning = false;
    if (m_discovery.GetState() == CAutoDiscovery::Confirmed)
        return Outcome::Confirmed;
    return cancelled ? Outcome::Cancelled : Outcome::TimedOut;
}

// Returns -1 to stay on the page and 0 to go on.
int CSetupNewDevicePage::OnWizardNext()
{
    QListWidget *list = DeviceList();
    QListWidgetItem *item = list->currentItem();
    if (!item) {
        messageBox(this, loadString(17), QString(), MB_OK | MB_ICONEXCLAMATION);
        return -1;
    }
    // A device marked 1 was confirmed on an earlier Next, so going back and pressing Next again
    // does not assign it a second time.
    if (item->data(Qt::UserRole).toInt() == 1)
        return 0;
    item->setData(Qt::UserRole, 1);
    // Every refusal resets the mark to 0, so the next Next tries the assign again.
    auto refuse = [&](const QString &text) {
        if (!text.isEmpty())
            messageBox(this, text, QString(), MB_OK | MB_ICONEXCLAMATION);
        item->setData(Qt::UserRole, 0);
        return -1;
    };
    const QString ip = Text(kIpEdit), netmask = Text(kNetmaskEdit), community = Text(kCommunityEdit);
    if (!IsDottedQuad(ip))
        return refuse(loadString(32800));
    if (!IsDottedQuad(netmask))
        return refuse(loadString(32801));
    if (community.isEmpty())
        return refuse(loadString(36));
    // The community travels zero-terminated in a field of 64 bytes.
    if (community.toLatin1().size() > discovery::kMaxCommunity || community.toLatin1() != community.toUtf8())
        return refuse(QStringLiteral("The SNMP community can be at most %1 characters (letters, digits and signs of "
                                     "Latin-1).").arg(discovery::kMaxCommunity));
    if (!m_discovery.Assign(item->text(), ip, netmask, community))
        return refuse(QString()); // told already; nothing to wait for
    QPointer<CSetupNewDevicePage> self(this);
    if (const Outcome outcome = WaitForConfirmation(); outcome != Outcome::Confirmed) {
        // The page was deleted while waiting, so no member or item may be touched.
        if (!self)
            return -1;
        if (outcome == Outcome::Cancelled)
            return refuse(QString());
        return refuse(QStringLiteral("The Cable Tovrinhubline did not confirm its new address. Check that the MAC "
                                     "address is the device's, then click Next again."));
    }
    // The new address is checked over SNMP, and the model read, before the wizard goes on.
    CDiscoveryDlg check(this);
    check.SetMessage(QStringLiteral("Discovering Cable Tovrinhubline %1").arg(appState().currentDeviceIp));
    // After a cancel, the page may also have been deleted during the modal dialog.
    if (check.DoModalEdit(nullptr, SNMP_MODE_EDIT) == IDCANCEL)
        return self ? refuse(QString()) : -1;
    // The model read by the check is kept in the application state for later use.
    appState().currentSysObjectId = check.GetResult();
    return 0;
}

// ---- CSetupGlobalPage ---------------------------------------------------------------------------

CSetupGlobalPage::CSetupGlobalPage() : CSetupPage(106, QStringLiteral("Global Setup"))
{
    auto *layout = new QVBoxLayout(this);
    addText(this, layout, QStringLiteral("Enter the global identity of the Cable Tovrinhubline."));
    auto *form = new QFormLayout;
    layout->addLayout(form);
    for (auto [id, text] : {std::pair{594, "Name:"}, std::pair{1045, "Location:"}, std::pair{992, "Contact:"},
                            std::pair{1034, "Authorization String:"}}) {
        auto *edit = addControl<QLineEdit>(this, id);
        if (id == 1034)
            edit->setEchoMode(QLineEdit::Password);
        form->addRow(QString::fromLatin1(text), edit);
    }
    for (auto [id, text] : {std::pair{1309, "Operational Clock Mode:"}, std::pair{1310, "MIC Check Algorithm:"},
                            std::pair{1312, "CPE ARPing:"}, std::pair{1313, "Concatenation:"}})
        form->addRow(QString::fromLatin1(text), addControl<QComboBox>(this, id));
    addHidden(this, {1068});
    addHiddenNote(this);
}

bool CSetupGlobalPage::OnSetActive()
{
    SetButtons(PSWIZB_NEXT);
    DoGet(false);
    return CSetupPage::OnSetActive();
}

// ---- CSetupGatewayPage --------------------------------------------------------------------------

CSetupGatewayPage::CSetupGatewayPage() : CSetupPage(474, QStringLiteral("IP Routes"))
{
    auto *layout = new QVBoxLayout(this);
    addText(this, layout, QStringLiteral("Enter the default gateway of the Cable Tovrinhubline."));
    auto *form = new QFormLayout;
    layout->addLayout(form);
    for (auto [id, text] : {std::pair{kInterfaceIndexEdit, "Interface Index:"}, std::pair{kMetricEdit, "Metric:"},
                            std::pair{kGatewayEdit, "Gateway:"}}) {
        auto *edit = addControl<QLineEdit>(this, id);
        edit->setReadOnly(id == kInterfaceIndexEdit);
        form->addRow(QString::fromLatin1(text), edit);
    }
    addTable(this, layout)->hide();
    auto *interfaces = new CSnmpListBox(this, kInterfaceList);
    interfaces->hide();
    addHidden(this, {1068, 1270});
    addHiddenNote(this);
}

bool CSetupGatewayPage::OnInitDialog()
{
    const bool ok = CSetupPage::OnInitDialog();
    // The default metric is set after the base init; a default route read later in OnSnmpValue
    // replaces it.
    if (auto *metric = qobject_cast<QLineEdit *>(childById(this, kMetricEdit)))
        metric->setText(QStringLiteral("1"));
    return ok;
}

bool CSetupGatewayPage::OnSetActive()
{
    SetButtons(PSWIZB_NEXT);
    DoGet(false);
    return CSetupPage::OnSetActive();
}

bool CSetupGatewayPage::OnSnmpValue(int controlId, QString &value)
{
    if (controlId == kTable && cell(value, 0) == QLatin1String("0.0.0.0")) {
        qobject_cast<QLineEdit *>(childById(this, kMetricEdit))->setText(cell(value, 1));
        qobject_cast<QLineEdit *>(childById(this, kGatewayEdit))->setText(cell(value, 2));
        qobject_cast<QLineEdit *>(childById(this, kInterfaceIndexEdit))->setText(value.section(QLatin1Char('\t'), 4));
    }
    return true;
}

int CSetupGatewayPage::OnWizardNext()
{
    const QString gateway = qobject_cast<QLineEdit *>(childById(this, kGatewayEdit))->text();
    if (!IsDottedQuad(gateway)) {
        messageBox(this, loadString(32800), QString(), MB_OK | MB_ICONEXCLAMATION);
        return -1;
    }
    // The Ethernet interface (type 6), searched from the list's first entry.
    QString ifIndex;
    if (auto *interfaces = dynamic_cast<CSnmpListBox *>(CSnmpControl::FromWindow(childById(this, kInterfaceList))))
        for (int i = 0; i < interfaces->GetCount() && ifIndex.isEmpty(); ++i) {
            const QString row = interfaces->GetText(i);
            // Everything after a row's first TAB must read as 6. Example: "2\t6" gives interface
            // index "2".
            if (!row.isEmpty() && row.section(QLatin1Char('\t'), 1).trimmed().toInt() == 6)
                ifIndex = cell(row, 0);
        }
    CTableListView *routes = tableOf(this);
    if (ifIndex.isEmpty() || !routes) {
        messageBox(this, QStringLiteral("Ethernet Interface not found!!!"), QString(), MB_OK | MB_ICONEXCLAMATION);
        // Returning 0 moves the wizard on without setting a route.
        return 0;
    }
    const QString metric = qobject_cast<QLineEdit *>(childById(this, kMetricEdit))->text();
    // The cells follow the order OnSnmpValue reads: destination, metric, gateway, mask and
    // interface index.
    routes->AddOrUpdateRow(QStringList{QStringLiteral("0.0.0.0"), metric, gateway, QStringLiteral("0.0.0.0"), ifIndex}
                               .join(QLatin1Char('\t')));
    return SetThenNext();
}

// ---- CSetupCableNetworkPage ---------------------------------------------------------------------

CSetupCableNetworkPage::CSetupCableNetworkPage(CSnmpDialog *rowEditor)
    : CSetupPage(487, QStringLiteral("Cable IP Networks"), rowEditor)
{
    addTablePage(this, QStringLiteral("The IP networks of the cable interface. Click New to add one."));
    addHidden(this, {1068, 1511, 1270});
    addHiddenNote(this);
}

bool CSetupCableNetworkPage::OnSetActive()
{
    SetButtons(PSWIZB_NEXT);
    DoGet(false);
    return CSetupPage::OnSetActive();
}

bool CSetupCableNetworkPage::OnSnmpValue(int controlId, QString &value)
{
    // Only rows whose cell 1 is exactly "qam:1" pass; other controls go to the base page.
    if (controlId == kTable)
        return cell(value, 1) == QLatin1String("qam:1");
    return CSetupPage::OnSnmpValue(controlId, value);
}

// ---- CSetupServiceProviderPage ------------------------------------------------------------------

CSetupServiceProviderPage::CSetupServiceProviderPage(CSnmpDialog *rowEditor)
    : CSetupPage(488, QStringLiteral("Service Providers"), rowEditor)
{
    addTablePage(this, QStringLiteral("The service providers of telco-return modems. Click New to add one."));
    addHidden(this, {1068, 1270});
    addHiddenNote(this);
}

bool CSetupServiceProviderPage::OnSetActive()
{
    const CSetupWizard *wizard = Wizard();
    // In telco return mode the KVT page has been removed, so this page is the last one and offers
    // Finish.
    const bool last = wizard && wizard->Welcome()->GetMode() == kModeTelcoReturn;
    SetButtons(last ? PSWIZB_FINISH : PSWIZB_NEXT);
    if (CTableListView *table = tableOf(this))
        table->SetMaskedColumns({7});
    DoGet(false);
    return CSetupPage::OnSetActive();
}

bool CSetupServiceProviderPage::OnSnmpValue(int controlId, QString &value)
{
    if (controlId == kTable)
        return cell(value, 12) != QLatin1String("deleted");
    return CSetupPage::OnSnmpValue(controlId, value);
}

// ---- CSetupKvtPage ------------------------------------------------------------------------------

CSetupKvtPage::CSetupKvtPage(CSnmpDialog *rowEditor) : CSetupPage(10160, QStringLiteral("KVT Connection"), rowEditor)
{
    auto *layout = new QVBoxLayout(this);
    addText(this, layout, QStringLiteral("The connections of the chassis. Select one and click Edit to change its command."));
    addTable(this, layout);
    auto *edit = addControl<QPushButton>(this, 1219);
    edit->setText(QStringLiteral("&Edit"));
    layout->addWidget(edit, 0, Qt::AlignLeft);
    addHidden(this, {1068, 1270});
    addHiddenNote(this);
}

bool CSetupKvtPage::OnSetActive()
{
    // When present, this page is always the last one.
    SetButtons(PSWIZB_FINISH);
    DoGet(false);
    return CSetupPage::OnSetActive();
}

// ---- CSetupWizard -------------------------------------------------------------------------------

CSetupWizard::CSetupWizard(QWidget *parent)
    : CWizardSheet(389, parent), m_cableEditor(std::make_unique<CCableIPNetworkDlg>()),
      m_providerEditor(std::make_unique<CServiceProviderDlg>()), m_kvtEditor(std::make_unique<CSnmpDialog>(10060))
{
    // Only the welcome page is added here. The other pages are made and added by RestorePages when
    // the welcome page becomes active. The three row editors are owned by the wizard and outlive
    // the pages that are rebuilt, which get raw pointers to them.
    RegisterConfigDialogTemplates();
    SetLogo(493);
    m_welcome = new CSetupWelcomePage;
    AddPage(m_welcome);
}

CSetupWizard::~CSetupWizard()
{
    // A page already removed has a null QPointer, and deleting null does nothing.
    for (QPointer<COptionPage> &page : m_pages)
        delete page.data();
}

void CSetupWizard::Remove(QPointer<COptionPage> &page)
{
    // After the delete the QPointer is null, so a second Remove or the destructor passes over the
    // page.
    if (!page)
        return;
    RemovePage(page);
    delete page.data();
}

void CSetupWizard::RestorePages()
{
    // Old pages go first so the sheet never holds two copies. The new ones are added in array
    // order after the welcome page.
    for (QPointer<COptionPage> &page : m_pages)
        Remove(page);
    m_pages[0] = new CSetupNewDevicePage;
    m_pages[1] = new CSetupGlobalPage;
    m_pages[2] = new CSetupGatewayPage;
    m_pages[3] = new CSetupCableNetworkPage(m_cableEditor.get());
    m_pages[4] = new CSetupServiceProviderPage(m_providerEditor.get());
    m_pages[5] = new CSetupKvtPage(m_kvtEditor.get());
    for (QPointer<COptionPage> &page : m_pages)
        AddPage(page);
}

void CSetupWizard::RemoveServiceProviderPage()
{
    Remove(m_pages[4]);
}

void CSetupWizard::RemoveKvtPage()
{
    Remove(m_pages[5]);
}

void CSetupWizard::RunSave()
{
    // The save goes to the application's current device address and community, with no parent
    // window.
    CSaveAll save(nullptr);
    save.Run(appState().currentDeviceIp, appState().currentCommunity, 61220);
}

bool OpenNewDeviceChassisView(CMainFrame *frame, int mode)
{
    CTVMApp *app = CTVMApp::instance();
    if (!app || !frame)
        return false;
    const QString address = appState().currentDeviceIp;
    const QString community = appState().currentCommunity;
    const QString name = QStringLiteral("CMTS- ") + address;
    const QString path = QDir(QFileInfo(app->ProfilePath()).path()).filePath(name + QStringLiteral(".cvw"));
    // An open view's pane writes its own model back at shutdown, over whatever is written here.
    for (const CProfileObject *view : app->GetChassisViewList())
        if (view && QFileInfo(view->GetPath()).absoluteFilePath() == QFileInfo(path).absoluteFilePath()) {
            messageBox(frame, QStringLiteral("The chassis view %1 is open already.").arg(path), QString(),
                       MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    bool write = true;
    if (QFileInfo::exists(path))
        write = messageBox(frame, QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path), QString(),
                           MB_YESNO | MB_ICONQUESTION) == IDYES;
    if (write) {
        CCMTSObject chassis;
        chassis.SetName(name);
        auto *ctv = new CCtvObject;
        ctv->SetName(address);
        ctv->SetChassisName(name);
        ctv->SetIPAddress(address);
        // Both the read and the read-write community are the one the wizard assigned.
        ctv->SetReadCommunity(community);
        ctv->SetRwCommunity(community);
        ctv->SetDevType(mode);
        chassis.AddDevice(ctv);
        if (!app->WriteChassisViewFile({&chassis}, path)) {
            messageBox(frame, QStringLiteral("The chassis view %1 could not be written.").arg(path), QString(),
                       MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    // Reached after a write or a kept file; the result is whether the view opened.
    return frame->OpenChassisView(path);
}
