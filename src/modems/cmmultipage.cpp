/*
 * Implements dialogs that apply one SNMP operation to many cable modems (software download,
 * reboot, user station request, SNMP settings), plus a factory that builds the right one for a
 * command. The base page lays out a checkable modem list, a progress bar, an optional message log
 * and buttons from a Layout, and keeps its rows in a CCmMultiRun. The run calls back OnRowChanged,
 * OnProgress and OnStateChanged, and uses the sender lambda to point the shared CCmMultiSetObj at
 * each modem and send. Outcomes return through OnOperationResult into the run. Pages are built in
 * subclass constructors, given a target and modem list, then run modally; OnInitDialog refills the
 * list on each show.
 */
#include "modems/cmmultipage.h"

#include "modems/cmmultiucc.h"
#include "platform/controls.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

const QString CCmMultiBasePage::kNoModems = QStringLiteral(" No Cable Modems selected for this operation");

namespace {

QPushButton *addButton(QWidget *parent, QBoxLayout *layout, int id, const QString &text)
{
    // Not auto-default, so Enter goes to the dialog's default close button rather than whichever
    // button has focus.
    auto *button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    setControlId(button, id);
    layout->addWidget(button);
    return button;
}

QLineEdit *addLabelledEdit(QWidget *parent, QGridLayout *grid, int row, int id, const QString &label)
{
    grid->addWidget(new QLabel(label, parent), row, 0);
    auto *edit = new QLineEdit(parent);
    setControlId(edit, id);
    grid->addWidget(edit, row, 1);
    return edit;
}

// A dotted IPv4 address other than 0.0.0.0.
bool isServerAddress(const QString &text)
{
    // The key must be nonzero and fit in 32 bits. Any text the key function maps outside that
    // range is refused.
    const quint64 key = CmAddressSortKey(text);
    return key != 0 && key < (quint64(1) << 32);
}

constexpr int kMaxFileName = 64; // docsDevSwFilename holds at most 64 characters

} // namespace

// ---- Base page -----------------------------------------------------------------------------------

CCmMultiBasePage::CCmMultiBasePage(const Layout &layout, QWidget *parent)
    : CSnmpDialog(0, parent), m_layout(layout)
{
    m_run.SetObserver(this);
    // The same CCmMultiSetObj serves every modem and is retargeted just before each send.
    m_run.SetSender([this](const CCmEntry &modem) {
        m_set->SetTarget(modem);
        m_set->Send();
    });
}

CCmMultiBasePage::~CCmMultiBasePage()
{
    // Nothing of the page is told after this: a SET in flight is abandoned with its object.
    m_run.SetObserver(nullptr);
    m_set.reset();
}

// Called from each subclass constructor rather than from the base constructor. A virtual
// BuildOwnControls called during base construction would not reach the subclass's override.
void CCmMultiBasePage::Build()
{
    setWindowTitle(m_layout.caption);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(m_layout.listLabel, this));
    m_list = new QTreeWidget(this);
    setControlId(m_list, m_layout.list);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels(m_layout.headers);
    m_list->header()->setStretchLastSection(false);
    int width = 0;
    for (int i = 0; i < m_layout.widths.size(); ++i) {
        m_list->setColumnWidth(i, m_layout.widths[i]);
        width += m_layout.widths[i];
    }
    // The starting width is the sum of the column widths plus room for borders; for example, 105 +
    // 110 + 150 gives 389.
    m_list->setMinimumWidth(width + 24);
    // Room for ten rows: a page often lists tens of modems.
    m_list->setMinimumHeight(m_list->fontMetrics().height() * 12);
    outer->addWidget(m_list, 1);
    // m_filling keeps the texts and check states written by FillRow from echoing back into the
    // run. Only a check-box change in column 0 updates a row's tick.
    QObject::connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (m_filling || column != 0)
            return;
        m_run.SetTicked(m_list->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
    });
    m_selectAll = new QCheckBox(m_layout.selectAllText, this);
    setControlId(m_selectAll, m_layout.selectAll);
    outer->addWidget(m_selectAll);
    // Connected to clicked rather than toggled, so only a user click ticks or clears every row.
    QObject::connect(m_selectAll, &QCheckBox::clicked, this, [this](bool checked) { SelectAll(checked); });
    BuildOwnControls(outer);
    m_progress = new QProgressBar(this);
    setControlId(m_progress, m_layout.progress);
    m_progress->setTextVisible(true);
    // Shows, for example, "3 of 10" as OnProgress supplies done and total.
    m_progress->setFormat(QStringLiteral("%v of %m"));
    outer->addWidget(m_progress);
    // A layout with no message id gets no log. The log pointers then stay null, and every later
    // use checks them.
    if (m_layout.messages != 0) {
        m_messageLabel = new QLabel(QStringLiteral("Operation Messages"), this);
        setControlId(m_messageLabel, kMessagesLabel);
        outer->addWidget(m_messageLabel);
        m_messageEdit = new QPlainTextEdit(this);
        m_messageEdit->setReadOnly(true);
        m_messageEdit->setMaximumHeight(110);
        setControlId(m_messageEdit, m_layout.messages);
        outer->addWidget(m_messageEdit);
    }
    auto *buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    m_start = addButton(this, buttons, m_layout.start, m_layout.startText);
    QObject::connect(m_start, &QPushButton::clicked, this, [this] { OnStart(); });
    // With no cancel id the page has no Cancel button, and OnStateChanged skips it.
    if (m_layout.cancel != 0) {
        m_cancel = addButton(this, buttons, m_layout.cancel, QStringLiteral("Cancel"));
        QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancelOperation(); });
    }
    buttons->addStretch(1);
    // The close button carries IDCANCEL and is the default button.
    addButton(this, buttons, IDCANCEL, m_layout.closeText)->setDefault(true);
    addButton(this, buttons, kHelp, QStringLiteral("&Help"));
}

void CCmMultiBasePage::SetCmList(const QList<CCmEntry> &modems)
{
    m_modems = modems;
}

int CCmMultiBasePage::Run()
{
    return DoModalEdit(nullptr, SNMP_MODE_EDIT, parentWidget());
}

bool CCmMultiBasePage::OnInitDialog()
{
    const bool ok = CSnmpDialog::OnInitDialog();
    // The SET object is made on the first show and kept for later ones. The log, list and
    // operation controls are reset on every show.
    if (!m_set)
        m_set = std::make_unique<CCmMultiSetObj>(this);
    m_messages.clear();
    if (m_messageEdit)
        m_messageEdit->clear();
    FillList();
    ShowOperationControls(false);
    // Cleared before OnStateChanged so a fresh show does not report the end of an earlier run.
    m_wasRunning = false;
    OnStateChanged();
    return ok;
}

void CCmMultiBasePage::FillList()
{
    QList<CCmEntry> eligible;
    for (const CCmEntry &modem : std::as_const(m_modems))
        if (IsCmEligible(modem))
            eligible << modem;
    // Rows hold only the eligible modems, each starting with the page's new-row status and its own
    // extra cells.
    m_run.SetRows(eligible, NewRowStatus(), [this](const CCmEntry &modem) { return ExtraCells(modem); });
    // Set while items are created, so their initial check states are not taken as user ticks.
    m_filling = true;
    m_list->clear();
    for (int row = 0; row < m_run.GetRowCount(); ++row) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        FillRow(row);
    }
    m_filling = false;
    FitColumns();
}

void CCmMultiBasePage::FitColumns()
{
    // Each column at least its own width, wide enough for its header and its longest text.
    int width = 0;
    for (int c = 0; c < m_layout.widths.size(); ++c) {
        m_list->resizeColumnToContents(c);
        // Each column keeps at least its layout width. For example, a layout width of 105 with
        // contents measuring 150 becomes 158.
        m_list->setColumnWidth(c, std::max(m_layout.widths[c], m_list->columnWidth(c) + 8));
        width += m_list->columnWidth(c);
    }
    // Capped at 1000 so a wide settings table does not force an oversized dialog.
    m_list->setMinimumWidth(std::min(width + 24, 1000));
}

void CCmMultiBasePage::FillRow(int row)
{
    QTreeWidgetItem *item = m_list ? m_list->topLevelItem(row) : nullptr;
    if (!item)
        return;
    // The previous flag is restored rather than cleared. A call from FillList therefore leaves it
    // set for the rest of the fill.
    const bool filling = m_filling;
    m_filling = true;
    const CCmMultiRun::Row &r = m_run.GetRow(row);
    item->setText(0, r.modem.GetIPAddress());
    item->setText(1, r.modem.GetMacAddress());
    item->setText(2, r.status);
    // A page's own cells begin at column 2, in place of the status.
    for (int i = 0; i < r.extra.size(); ++i)
        item->setText(2 + i, r.extra[i]);
    // The check state is written under m_filling, so the itemChanged it raises is ignored.
    item->setCheckState(0, r.ticked ? Qt::Checked : Qt::Unchecked);
    m_filling = filling;
}

bool CCmMultiBasePage::IsCmEligible(const CCmEntry &modem) const
{
    (void)modem;
    // By default every modem is listed; the subclasses narrow this by modem type.
    return true;
}

void CCmMultiBasePage::SelectAll(bool tick)
{
    m_run.SelectAll(tick);
}

bool CCmMultiBasePage::StartOperation()
{
    // NothingTicked tells the user. Busy returns false without a message, since a run is already
    // under way.
    switch (m_run.Start()) {
    case CCmMultiRun::StartResult::NothingTicked:
        messageBox(this, NoModemsText());
        return false;
    case CCmMultiRun::StartResult::Busy:
        return false;
    case CCmMultiRun::StartResult::Started:
        break;
    }
    return true;
}

void CCmMultiBasePage::OnOperationResult(const QString &address, const QString &status)
{
    (void)address;
    // The outcome belongs to the modem in flight, whatever its row's address reads; a SET that
    // could not go out (an address that is none) has no answered address and ends its row too.
    m_run.OnOutcome(status);
}

void CCmMultiBasePage::AddMessage(const QString &text)
{
    // The log text is kept with CRLF line ends even when the page has no message box to show it.
    m_messages += text + QStringLiteral("\r\n");
    if (m_messageEdit) {
        m_messageEdit->appendPlainText(text);
    }
}

void CCmMultiBasePage::OnCancelOperation()
{
    // Hides the progress bar but keeps the log, adding the page's cancel text.
    m_run.Cancel();
    if (m_progress)
        m_progress->hide();
    AddMessage(CancelText());
    OnStateChanged();
}

void CCmMultiBasePage::SetBoundObjects()
{
    // Queued behind a request in flight (the table's walk may still run) rather than dropped.
    if (m_pSocket)
        m_pSocket->SetAll(true);
}

void CCmMultiBasePage::GetBoundObjects()
{
    if (m_pSocket)
        m_pSocket->GetAll(false);
}

void CCmMultiBasePage::ShowOperationControls(bool show)
{
    if (m_progress)
        m_progress->setVisible(show);
    if (m_messageEdit)
        m_messageEdit->setVisible(show);
    if (m_messageLabel)
        m_messageLabel->setVisible(show);
}

void CCmMultiBasePage::OnRowChanged(int row)
{
    FillRow(row);
}

void CCmMultiBasePage::OnProgress(int done, int total)
{
    if (!m_progress)
        return;
    // The maximum is kept at 1 or more, because a QProgressBar whose range is 0 to 0 shows a busy
    // indicator instead of a count.
    m_progress->setRange(0, std::max(total, 1));
    m_progress->setValue(done);
}

void CCmMultiBasePage::OnStateChanged()
{
    if (m_start)
        m_start->setEnabled(m_run.CanStart());
    if (m_cancel)
        m_cancel->setEnabled(m_run.IsRunning());
    const bool running = m_run.IsRunning();
    if (running)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
    // OnOperationEnd fires once, on the step from running to idle.
    if (m_wasRunning && !running)
        OnOperationEnd();
    m_wasRunning = running;
}

// ---- Download ------------------------------------------------------------------------------------

CCmSwDwnloadPage::CCmSwDwnloadPage(QWidget *parent)
    : CCmMultiBasePage(Layout{QStringLiteral("Download Software to Cable Modems"), 1087, 1091, 1088,
                              QStringLiteral("Select all Cable Modems"), 1089, QStringLiteral("Upgrade "), 1098, 1090,
                              QStringLiteral("Cancel"), QStringLiteral("Connected Cable Modems : "),
                              {QStringLiteral("IP Address"), QStringLiteral("MAC Address"),
                               QStringLiteral("Software Download Status")},
                              {105, 110, 150}},
                       parent)
{
    Build();
}

void CCmSwDwnloadPage::BuildOwnControls(QVBoxLayout *layout)
{
    auto *group = new QGroupBox(QStringLiteral("TFTP Server Details"), this);
    auto *grid = new QGridLayout(group);
    int row = 0;
    // Both combos are editable but insert nothing themselves. A typed entry joins its history only
    // after OnStart accepts it.
    for (auto [id, text] : {std::pair{int(kServer), "TFTP Server IP : "}, std::pair{int(kFile), "S/w Filename :"}}) {
        grid->addWidget(new QLabel(QString::fromLatin1(text), group), row, 0);
        auto *combo = new QComboBox(group);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        setControlId(combo, id);
        grid->addWidget(combo, row++, 1);
    }
    layout->addWidget(group);
}

bool CCmSwDwnloadPage::OnInitDialog()
{
    const bool ok = CCmMultiBasePage::OnInitDialog();
    for (auto [id, history] : {std::pair{int(kServer), &m_servers}, std::pair{int(kFile), &m_files}}) {
        // Each history is reloaded and the edit text emptied, so a server and a file must be
        // chosen or typed on every show.
        history->Load();
        auto *combo = qobject_cast<QComboBox *>(childById(this, id));
        combo->clear();
        combo->addItems(history->Entries());
        combo->setEditText(QString());
    }
    return ok;
}

bool CCmSwDwnloadPage::IsCmEligible(const CCmEntry &modem) const
{
    // Type 2 modems are left out of the download list.
    return modem.GetModemType() != 2;
}

QString CCmSwDwnloadPage::NoModemsText() const
{
    return QStringLiteral("No Cable Modems selected Please check all the CMs. \n  you wish to upgrade and then hit the Upgrade button ");
}

void CCmSwDwnloadPage::OnStart()
{
    if (!m_run.CanStart())
        return;
    auto *serverBox = qobject_cast<QComboBox *>(childById(this, kServer));
    auto *fileBox = qobject_cast<QComboBox *>(childById(this, kFile));
    const QString server = serverBox->currentText().trimmed();
    const QString file = fileBox->currentText().trimmed();
    // Checked before anything is sent: a server that is no address cannot travel in its binding,
    // and every modem would be told it could not be reached.
    if (!isServerAddress(server)) {
        messageBox(this, QStringLiteral("Please enter a valid TFTP Server IP address before proceeding "));
        serverBox->setFocus();
        return;
    }
    // An empty name, or one longer than kMaxFileName, stops the start. For example, a 65-character
    // name gets the length message.
    if (file.isEmpty() || file.size() > kMaxFileName) {
        messageBox(this, file.isEmpty() ? QStringLiteral("Please enter the S/w Filename before proceeding ")
                                        : QStringLiteral("The S/w Filename can be at most %1 characters long ").arg(kMaxFileName));
        fileBox->setFocus();
        return;
    }
    // Accepted values are added to their histories and the combos are refilled, with the typed
    // text put back.
    for (auto [box, history, text] : {std::tuple{serverBox, &m_servers, server}, std::tuple{fileBox, &m_files, file}}) {
        history->Add(text);
        box->clear();
        box->addItems(history->Entries());
        box->setEditText(text);
    }
    // Objects and values are set before StartOperation, so the sender finds them ready for the
    // first modem.
    m_set->SetObjects({QStringLiteral("docsDevSwServer"), QStringLiteral("docsDevSwFilename"),
                       QStringLiteral("docsDevSwAdminStatus")});
    m_set->SetDownloadValues(server, file);
    // The progress bar and log appear only once the run has actually started.
    if (StartOperation())
        ShowOperationControls(true);
}

// ---- Reboot --------------------------------------------------------------------------------------

CCmMultiRebootPage::CCmMultiRebootPage(QWidget *parent)
    : CCmMultiBasePage(Layout{QStringLiteral("Reboot Multiple Cable Modems"), 1099, 1103, 1100,
                              QStringLiteral("Select all Cable Modems"), 1101, QStringLiteral("Reboot "), 1377, 1102,
                              QStringLiteral("Done"), QStringLiteral("Connected Cable Modems : "),
                              {QStringLiteral("IP Address"), QStringLiteral("MAC Address"),
                               QStringLiteral("Cable Modem Status")},
                              {105, 110, 150}},
                       parent)
{
    Build();
}

bool CCmMultiRebootPage::IsCmEligible(const CCmEntry &modem) const
{
    const int type = modem.GetModemType();
    // Any type other than 0, 2 and 4 is listed, such as 1, 3 and 5.
    return type != 0 && type != 2 && type != 4;
}

QString CCmMultiRebootPage::NoModemsText() const
{
    return QStringLiteral("No Cable Modems selected. Please check all the CMs. \n  you wish to reboot and then hit the Reboot button ");
}

void CCmMultiRebootPage::OnStart()
{
    if (!m_run.CanStart())
        return;
    // One reset object, with the value SetResetValue prepares, goes to each ticked modem.
    m_set->SetObjects({QStringLiteral("docsDevResetNow")});
    m_set->SetResetValue();
    if (StartOperation())
        ShowOperationControls(true);
}

// ---- User station request ------------------------------------------------------------------------

CCmMultiUsrPage::CCmMultiUsrPage(QWidget *parent)
    : CCmMultiBasePage(Layout{QStringLiteral("Issue User Station Request Message to the Cable Modems"), 1104, 1105,
                              1106, QStringLiteral("Select all Cable Modems"), 1107, QStringLiteral("Send Command"),
                              1108, 1112, QStringLiteral("Cancel"), QStringLiteral("Connected Cable Modems : "),
                              {QStringLiteral("IP Address"), QStringLiteral("MAC Address"),
                               QStringLiteral("Cable Modem Status")},
                              {105, 110, 150}},
                       parent)
{
    Build();
}

void CCmMultiUsrPage::BuildOwnControls(QVBoxLayout *layout)
{
    auto *group = new QGroupBox(QStringLiteral("USR Messages"), this);
    auto *column = new QVBoxLayout(group);
    for (auto [id, text] : {std::pair{int(kPpp), "Perform the PPP process"}, std::pair{int(kDhcp), "Perform the DHCP Process"},
                            std::pair{int(kTftp), "Perform the TFTP process "}}) {
        auto *radio = new QRadioButton(QString::fromLatin1(text), group);
        setControlId(radio, id);
        column->addWidget(radio);
    }
    layout->addWidget(group);
}

bool CCmMultiUsrPage::OnInitDialog()
{
    const bool ok = CCmMultiBasePage::OnInitDialog();
    for (int id : {int(kPpp), int(kDhcp), int(kTftp)}) {
        auto *radio = qobject_cast<QRadioButton *>(childById(this, id));
        // Auto-exclusion is lifted for a moment because a checked auto-exclusive radio button
        // ignores setChecked(false). Each show therefore starts with no process chosen.
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(true);
    }
    return ok;
}

int CCmMultiUsrPage::ChosenProcess() const
{
    // The index follows button order: PPP 0, DHCP 1, TFTP 2. For example, DHCP checked returns 1,
    // which OnStart sends as the integer value.
    int process = 0;
    for (int id : {int(kPpp), int(kDhcp), int(kTftp)}) {
        if (qobject_cast<QRadioButton *>(childById(this, id))->isChecked())
            return process;
        ++process;
    }
    return -1;
}

bool CCmMultiUsrPage::IsCmEligible(const CCmEntry &modem) const
{
    const int type = modem.GetModemType();
    // The reverse of the reboot page's filter: types 1, 3 and 5 are left out.
    return type != 1 && type != 3 && type != 5;
}

QString CCmMultiUsrPage::NoModemsText() const
{
    return QStringLiteral("No Cable Modems selected. Please check all the CMs you wish to  \nsend the USR Message to and then hit the Send Command button ");
}

void CCmMultiUsrPage::OnStart()
{
    if (!m_run.CanStart())
        return;
    const int process = ChosenProcess();
    // No process is no value the modems take: nothing is sent.
    if (process < 0) {
        messageBox(this, QStringLiteral("Please select a USR Message before proceeding "));
        return;
    }
    m_set->SetObjects({QStringLiteral("docsKorvelCmUsrMesg")});
    m_set->SetIntValue(process);
    if (StartOperation())
        ShowOperationControls(true);
}

// ---- SNMP settings -------------------------------------------------------------------------------

CCmMultiSnmpPage::CCmMultiSnmpPage(QWidget *parent)
    : CCmMultiBasePage(Layout{QStringLiteral("Change SNMP Settings for the Cable Modems"), 1216, 1217, 1088,
                              QStringLiteral("Check all Cable Modems"), 1221, QStringLiteral("Apply"), 0, 0,
                              QStringLiteral("Cancel"), QStringLiteral("Connected Cable Modems"),
                              {QStringLiteral("IP Address"), QStringLiteral("MAC Address"), QStringLiteral("Read Community"),
                               QStringLiteral("Read/Write Community"), QStringLiteral("Retry Count"),
                               QStringLiteral("Timeout Value (in msec)")},
                              {105, 110, 120, 125, 95, 140}},
                       parent)
{
    Build();
}

void CCmMultiSnmpPage::BuildOwnControls(QVBoxLayout *layout)
{
    auto *group = new QGroupBox(QStringLiteral("CM SNMP Settings"), this);
    auto *grid = new QGridLayout(group);
    addLabelledEdit(group, grid, 0, kReadCommunity, QStringLiteral("Read Community"));
    addLabelledEdit(group, grid, 1, kWriteCommunity, QStringLiteral("Read Write Community"));
    addLabelledEdit(group, grid, 2, kRetries, QStringLiteral("SNMP Retry Count"));
    addLabelledEdit(group, grid, 3, kTimeout, QStringLiteral("SNMP Timeout Value (msec)"));
    layout->addWidget(group);
}

bool CCmMultiSnmpPage::OnInitDialog()
{
    const bool ok = CCmMultiBasePage::OnInitDialog();
    qobject_cast<QLineEdit *>(childById(this, kReadCommunity))->clear();
    qobject_cast<QLineEdit *>(childById(this, kWriteCommunity))->clear();
    // Defaults on each show: empty communities, 1 retry and a timeout of 100.
    qobject_cast<QLineEdit *>(childById(this, kRetries))->setText(QStringLiteral("1"));
    qobject_cast<QLineEdit *>(childById(this, kTimeout))->setText(QStringLiteral("100"));
    return ok;
}

QStringList CCmMultiSnmpPage::ExtraCells(const CCmEntry &modem) const
{
    // These four cells fill columns 2 to 5 in place of the status, matching this page's extra
    // headers.
    return {modem.GetReadCommunity(), modem.GetWriteCommunity(), QString::number(modem.GetRetries()),
            QString::number(modem.GetTimeout())};
}

void CCmMultiSnmpPage::OnStart()
{
    auto *readEdit = qobject_cast<QLineEdit *>(childById(this, kReadCommunity));
    auto *writeEdit = qobject_cast<QLineEdit *>(childById(this, kWriteCommunity));
    // The integers as the dialog's data exchange takes them: a whole number within the range.
    struct Number
    {
        int id;
        int low;
        int high;
        int value = 0;
    };
    // Retries must be 1 to 10 and the timeout 10 to 100000. For example, "abc" gets "Please enter
    // an integer.", and 0 retries gets the range message.
    Number numbers[] = {{kRetries, 1, 10}, {kTimeout, 10, 100000}};
    for (Number &n : numbers) {
        auto *edit = qobject_cast<QLineEdit *>(childById(this, n.id));
        bool ok = false;
        n.value = edit->text().trimmed().toInt(&ok);
        if (!ok || n.value < n.low || n.value > n.high) {
            messageBox(this, ok ? QStringLiteral("Please enter an integer between %1 and %2.").arg(n.low).arg(n.high)
                                : QStringLiteral("Please enter an integer."),
                       QString(), MB_ICONEXCLAMATION);
            edit->setFocus();
            return;
        }
    }
    // The numbers are checked before the ticks and the communities, so a bad number is reported
    // first.
    if (m_run.TickedCount() == 0) {
        messageBox(this, NoModemsText());
        return;
    }
    if (readEdit->text().isEmpty()) {
        messageBox(this, QStringLiteral("Please enter the SNMP Read community before proceeding "));
        readEdit->setFocus();
        return;
    }
    if (writeEdit->text().isEmpty()) {
        messageBox(this, QStringLiteral("Please enter the SNMP Read/Write community before proceeding "));
        writeEdit->setFocus();
        return;
    }
    // This page sends nothing through m_set. It edits the ticked rows' copies of their modems and
    // shows the new values.
    for (int row = 0; row < m_run.GetRowCount(); ++row) {
        if (!m_run.GetRow(row).ticked)
            continue;
        CCmEntry modem = m_run.GetRow(row).modem;
        modem.SetReadCommunity(readEdit->text());
        modem.SetWriteCommunity(writeEdit->text());
        modem.SetRetries(numbers[0].value);
        modem.SetTimeout(numbers[1].value);
        // When an updater is set and returns false, that row keeps its old modem and cells.
        if (m_updater && !m_updater(modem))
            continue;
        m_run.ReplaceModem(row, modem, ExtraCells(modem));
    }
    // Refit, since new community text may be wider than the old.
    FitColumns();
}

// ---- Entry point ---------------------------------------------------------------------------------

std::unique_ptr<CCmMultiBasePage> CreateCmMultiPage(int command, QWidget *parent, const CCmMultiPageInput &input)
{
    std::unique_ptr<CCmMultiBasePage> page;
    // Each page builds its own controls. The SNMP page also gets the updater, and the UCC page the
    // upstream channel list.
    switch (command) {
    case kCmdCmMultiDownload: page = std::make_unique<CCmSwDwnloadPage>(parent); break;
    case kCmdCmMultiReboot: page = std::make_unique<CCmMultiRebootPage>(parent); break;
    case kCmdCmMultiUsr: page = std::make_unique<CCmMultiUsrPage>(parent); break;
    case kCmdCmMultiSnmp: {
        auto settings = std::make_unique<CCmMultiSnmpPage>(parent);
        settings->SetCmUpdater(input.updater);
        page = std::move(settings);
        break;
    }
    case kCmdCmMultiUcc: {
        auto ucc = std::make_unique<CCmMultiUccPage>(parent);
        ucc->SetChannels(input.upstreamIndexes);
        page = std::move(ucc);
        break;
    }
    // An unknown command makes no page.
    default: return nullptr;
    }
    // Target and modem list are set before Run, because OnInitDialog fills the rows from the list.
    page->SetTarget(input.ctvAddress, input.ctvCommunity);
    page->SetCmList(input.modems);
    return page;
}

int RunCmMultiPage(int command, QWidget *parent, const CCmMultiPageInput &input)
{
    std::unique_ptr<CCmMultiBasePage> page = CreateCmMultiPage(command, parent, input);
    // A command with no page counts as a cancel. The page is destroyed when this returns.
    return page ? page->Run() : IDCANCEL;
}
