/*
 * Saves a CTV's configuration files into one backup file, or restores them from it by TFTP, inside
 * a modal SNMP dialog that learns the files' names. DoSaveRestore checks the file first and then
 * opens the dialog. OnInitDialog reads every bound object and sends "add" to the control object.
 * Each SNMP outcome refreshes the group names, flags and extra files, which in restore mode come
 * from the backup's records. Yes runs SaveFiles or RestoreFiles before returning, and every exit
 * goes through Leave, which waits for the "add" to end and sends "delete" once if the CTV took it.
 */
#include "operations/saverest.h"

#include "comm/tftpclnt.h"
#include "platform/atomicfile.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "shell/mainfrm.h"
#include "shell/tvmapp.h"
#include "shell/tvmdoc.h"
#include "snmpui/snmpcmb.h"
#include "snmpui/snmplsb.h"
#include "snmpui/uiseams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int kControl = 1029;
constexpr int kExtraList = 416;
constexpr int kQuestion = 1323;
constexpr int kRebootCommand = 32826;
// A backup larger than this is no backup this console wrote.
constexpr qint64 kMaxBackupSize = 64 << 20;
// The CTV gives each group's file name behind this prefix.
const QLatin1String kFilePrefix("@file://");

// Only the question and the Yes (1) and No (2) buttons are shown. The name edits, the ticked
// boxes, the control combo and the extra-file list are hidden controls that the session binds.
void build(QDialog *d)
{
    d->setWindowTitle(QStringLiteral("Save / Restore"));
    auto *outer = new QVBoxLayout(d);
    for (const CSaveRestore::Group &g : CSaveRestore::kGroupOrder) {
        auto *name = new QLineEdit(d);
        setControlId(name, g.nameId);
        name->hide();
        auto *flag = new QCheckBox(QString::fromLatin1(g.label), d);
        setControlId(flag, g.flagId);
        flag->setChecked(true);
        flag->hide();
    }
    auto *control = new QComboBox(d);
    setControlId(control, kControl);
    control->hide();
    auto *extras = new CSnmpListBox(d, kExtraList);
    extras->hide();
    auto *question = new QLabel(d);
    question->setAlignment(Qt::AlignCenter);
    setControlId(question, kQuestion);
    outer->addWidget(question);
    auto *buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    for (auto [id, text] : {std::pair{1, "Yes"}, std::pair{2, "No"}}) {
        auto *button = new QPushButton(QString::fromLatin1(text), d);
        setControlId(button, id);
        button->setAutoDefault(false);
        button->setDefault(id == 1);
        buttons->addWidget(button);
    }
}

void stop(QWidget *parent, const QString &text)
{
    messageBox(parent, text, QString(), MB_OK | MB_ICONSTOP);
}
} // namespace

// Entry i supplies the controls read into m_values[i], m_names[i] and m_flags[i], and GroupOf
// returns that array index.
const CSaveRestore::Group CSaveRestore::kGroupOrder[kGroups] = {
    {0, 571, 1025, "Config group"}, {1, 1037, 1249, "DNS"},       {2, 1034, 1247, "Filters"},
    {3, 1033, 1246, "IP"},          {5, 992, 1041, "Loging level"}, {4, 1259, 1260, "PPP Base"},
    {6, 1032, 1045, "SNMP"},        {7, 1035, 1248, "Terminal"},  {8, 1036, 1251, "TFTP"},
    {9, 1257, 1030, "User man"},    {10, 1039, 1250, "MCNS"},     {11, 1325, 1031, "cli"},
    {12, 1326, 1038, "cli"},        {13, 1327, 1040, "Dhcp"},     {14, 1329, 1252, "dialout"},
    {15, 1330, 1485, "evthdlr"},    {16, 1331, 1486, "ntp"},      {17, 1332, 1487, "ping"},
    {18, 1333, 1488, "rping"},      {19, 1334, 1489, "slip"},     {20, 1335, 1328, "tcp"},
    {21, 1336, 1490, "trroute"},
};

void RegisterSaveRestoreTemplate()
{
    if (!CSnmpDialog::HasTemplate(CSaveRestore::kTemplateId))
        CSnmpDialog::RegisterTemplate(CSaveRestore::kTemplateId, build);
}

CSaveRestore::CSaveRestore(QWidget *parent) : CSnmpDialog((RegisterSaveRestoreTemplate(), kTemplateId), parent)
{
    std::fill(std::begin(m_flags), std::end(m_flags), true);
}

QString CSaveRestore::StripFilePrefix(const QString &value)
{
    return value.startsWith(kFilePrefix) ? value.mid(kFilePrefix.size()) : QString();
}

// An empty value means the group has no file and passes; only a non-empty value that yields no
// file name is malformed.
bool CSaveRestore::IsMalformedName(const QString &value)
{
    return !value.isEmpty() && StripFilePrefix(value).isEmpty();
}

QStringList CSaveRestore::GroupNames() const
{
    return QStringList(std::begin(m_names), std::end(m_names));
}

QList<bool> CSaveRestore::GroupFlags() const
{
    return QList<bool>(std::begin(m_flags), std::end(m_flags));
}

QStringList CSaveRestore::ExtraFiles() const
{
    QStringList out;
    for (const Extra &e : m_extras)
        out << e.name;
    return out;
}

// Returns 2 at once for a missing document, an unknown mode or a file that fails its check, and
// otherwise the dialog's own result. m_file holds the backup in memory while the dialog runs: a
// new header in save mode, the read file in restore mode.
int CSaveRestore::DoSaveRestore(CTVMDoc *document, int mode, const QString &path)
{
    if (!document || (mode != kSaveMode && mode != kRestoreMode))
        return 2;
    m_doc = document;
    m_address = document->GetDeviceAddress();
    m_community = document->GetCommunity();
    m_mode = mode;
    m_path = path;
    m_file.clear();
    m_records = 0;
    m_tried = false;
    const QString real = resolvePath(path);
    if (mode == kSaveMode) {
        // The backup is written whole once the save is complete; here only whether it can be.
        QSaveFile probe(real);
        if (!probe.open(QIODevice::WriteOnly)) {
            stop(parentWidget(), loadString(11));
            return 2;
        }
        // cancelWriting discards the probe, so an existing file at the path is left as it was.
        probe.cancelWriting();
        m_file = ncf::header();
    } else {
        QFile file(real);
        if (!file.open(QIODevice::ReadOnly)) {
            stop(parentWidget(), loadString(12));
            return 2;
        }
        // A file over the limit is not read, and the empty data then goes to checkHeader. A file
        // of exactly 64 MiB is read whole; one of 64 MiB plus one byte is not read.
        m_file = file.size() > kMaxBackupSize ? QByteArray() : file.read(kMaxBackupSize + 1);
        switch (ncf::checkHeader(m_file)) {
        case ncf::HeaderCheck::Short: stop(parentWidget(), loadString(10)); return 2;
        case ncf::HeaderCheck::Invalid: stop(parentWidget(), loadString(14)); return 2;
        case ncf::HeaderCheck::Ok: break;
        }
    }
    SetTarget(m_address, m_community);
    const int result = DoModalEdit(nullptr, SNMP_MODE_EDIT, nullptr);
    m_file.clear();
    // Every restore that Yes started ends in the reboot step, whatever its outcome. The document's
    // status is reset, and the main frame's reboot command is sent when it is enabled; otherwise
    // the status bar says how to reboot.
    if (mode == kRestoreMode && m_tried) {
        if (m_doc)
            m_doc->SetStatus(0);
        CMainFrame *main = CTVMApp::instance() ? CTVMApp::instance()->MainFrame() : nullptr;
        if (main && main->IsCommandEnabled(kRebootCommand))
            sendMessage(main, WM_COMMAND, kRebootCommand, 0);
        else if (main)
            main->statusBar()->showMessage(
                QStringLiteral("Reboot %1 to run the restored configuration: open its chassis view and choose Reboot.")
                    .arg(m_address));
    }
    return result;
}

bool CSaveRestore::OnInitDialog()
{
    // All per-run state is reset here, so each run of the dialog starts from the same state.
    m_busy = false;
    m_addPending = false;
    m_addAnswered = false;
    m_deleteSent = false;
    m_leaveCode = 0;
    m_extras.clear();
    for (QString &name : m_names)
        name.clear();
    for (QString &value : m_values)
        value.clear();
    std::fill(std::begin(m_flags), std::end(m_flags), true);
    // The session binds the hidden controls by the template's caption; the caption changes after.
    const bool ok = CSnmpDialog::OnInitDialog();
    QWidget *control = childById(this, kControl);
    // The control combo stays disabled; SendControl enables it only around its own SetAll.
    if (control)
        control->setEnabled(false);
    // Reads every bound object; each answer refreshes the names and flags through OnSnmpDone.
    if (m_pSocket)
        m_pSocket->GetAll(false);
    const bool save = m_mode == kSaveMode;
    setWindowTitle((save ? QStringLiteral("Save - %1") : QStringLiteral("Restore - %1")).arg(m_address));
    if (auto *question = qobject_cast<QLabel *>(childById(this, kQuestion)))
        question->setText(loadString(save ? 29 : 30));
    // The "add" counts as pending only if its SET is still in flight after SendControl returns.
    // When nothing was sent, no "delete" follows.
    if (m_pSocket && control) {
        SendControl(QStringLiteral("add"));
        m_addPending = m_pSocket->IsSetInProgress();
    }
    return ok;
}

// Gives the control object the value in a set of its own.
void CSaveRestore::SendControl(const QString &value)
{
    QWidget *window = childById(this, kControl);
    auto *combo = dynamic_cast<CSnmpComboBox *>(CSnmpControl::FromWindow(window));
    if (!combo || !m_pSocket)
        return;
    combo->SelectText(value);
    // Enabled just for this SetAll and disabled again straight after it, so other sets leave the
    // control out.
    window->setEnabled(true);
    combo->SetModify(true);
    m_pSocket->SetAll(true);
    window->setEnabled(false);
}

// Once the "add" has ended (a walk's later rows may still be out), the control keeps its
// changed mark only when the CTV did not take it.
void CSaveRestore::CheckAdd()
{
    // Called after every outcome, but it acts only once: the first time it sees the "add" no
    // longer in flight.
    if (!m_addPending || !m_pSocket || m_pSocket->IsSetInProgress())
        return;
    auto *combo = dynamic_cast<CSnmpComboBox *>(CSnmpControl::FromWindow(childById(this, kControl)));
    m_addPending = false;
    // If the combo has lost its changed mark, the CTV is taken to have accepted the "add"; with no
    // combo it counts as not accepted.
    m_addAnswered = combo && !combo->GetModify();
    // An exit that was asked for during the "add" is finished from the event loop, outside this
    // callback.
    if (m_leaveCode != 0)
        QTimer::singleShot(0, this, [this] { Leave(m_leaveCode); });
}

void CSaveRestore::OnSnmpDone(int pduType)
{
    CSnmpDialog::OnSnmpDone(pduType);
    (void)pduType;
    // Both run after the base handling, whatever the PDU type.
    CheckAdd();
    Refresh();
}

void CSaveRestore::OnSnmpTimeout()
{
    CSnmpDialog::OnSnmpTimeout();
    CheckAdd();
    RefreshWhenIdle();
}

void CSaveRestore::OnSnmpError(const QString &text)
{
    CSnmpDialog::OnSnmpError(text);
    CheckAdd();
    RefreshWhenIdle();
}

// After a failed request the names read so far still count once nothing more is coming.
void CSaveRestore::RefreshWhenIdle()
{
    // The check is deferred until after this callback returns. It is skipped while Yes is running
    // or while requests are still out.
    QTimer::singleShot(0, this, [this] {
        if (m_pSocket && !m_pSocket->IsBusy() && !m_busy)
            Refresh();
    });
}

// Copies the hidden controls into m_values, m_names and m_flags, then rebuilds m_extras from
// nothing: from the backup's records in restore mode, otherwise from the first tab-separated
// column of each row in the extra-file list.
void CSaveRestore::Refresh()
{
    for (int i = 0; i < kGroups; ++i) {
        const Group &g = kGroupOrder[i];
        if (auto *edit = qobject_cast<QLineEdit *>(childById(this, g.nameId))) {
            m_values[i] = edit->text();
            m_names[i] = StripFilePrefix(m_values[i]);
        }
        if (auto *flag = qobject_cast<QCheckBox *>(childById(this, g.flagId)))
            m_flags[i] = flag->isChecked();
    }
    m_extras.clear();
    // ScanFile then overwrites the flags just read with what the backup holds.
    if (m_mode == kRestoreMode) {
        ScanFile();
        return;
    }
    if (auto *list = qobject_cast<CSnmpListBox *>(childById(this, kExtraList)))
        for (int row = 0; row < list->GetCount(); ++row)
            AddExtra(list->GetText(row).section(QLatin1Char('\t'), 0, 0));
}

int CSaveRestore::GroupOf(const QString &name) const
{
    // An exact, case-sensitive match against the stripped names. An empty name never matches, so a
    // group without a file claims no record, and with duplicate names the lowest index wins.
    for (int i = 0; i < kGroups; ++i)
        if (!name.isEmpty() && m_names[i] == name)
            return i;
    return -1;
}

void CSaveRestore::AddExtra(const QString &name)
{
    if (name.isEmpty())
        return;
    // The list is sorted, every entry selected.
    const auto at = std::upper_bound(m_extras.begin(), m_extras.end(), name,
                                     [](const QString &n, const Extra &e) { return n < e.name; });
    m_extras.insert(at, Extra{name, true});
}

// Which groups the backup holds: their flags are set; records of no group become extra files.
void CSaveRestore::ScanFile()
{
    // Every flag starts false and its box is disabled, so only groups found in the backup end up
    // included.
    for (int i = 0; i < kGroups; ++i) {
        m_flags[i] = false;
        if (QWidget *flag = childById(this, kGroupOrder[i].flagId))
            flag->setEnabled(false);
    }
    ncf::CNcfReader reader(m_file);
    ncf::Record record;
    for (;;) {
        const ncf::CNcfReader::Step step = reader.next(record);
        // A bad name is reported and then ends the scan, as the end or a damaged record does;
        // groups found before it keep their flags.
        if (step == ncf::CNcfReader::BadName)
            stop(this, loadString(10));
        if (step != ncf::CNcfReader::Read)
            break;
        const QString name = QString::fromLatin1(record.name);
        const int group = GroupOf(name);
        if (group >= 0)
            m_flags[group] = true;
        else
            AddExtra(name);
    }
    for (int i = 0; i < kGroups; ++i)
        if (auto *flag = qobject_cast<QCheckBox *>(childById(this, kGroupOrder[i].flagId)))
            flag->setChecked(m_flags[i]);
}

void CSaveRestore::SetBusy(bool busy)
{
    m_busy = busy;
    SetAppWaitCursor(busy);
}

void CSaveRestore::OnOK()
{
    // Nothing goes before the CTV has named its files.
    if (m_busy || m_leaveCode != 0 || (m_pSocket && m_pSocket->IsBusy()))
        return;
    SetBusy(true);
    // In save mode the boxes are read again at Yes; in restore mode the flags set by ScanFile
    // stand.
    if (m_mode == kSaveMode) {
        for (int i = 0; i < kGroups; ++i)
            if (auto *flag = qobject_cast<QCheckBox *>(childById(this, kGroupOrder[i].flagId)))
                m_flags[i] = flag->isChecked();
        SaveFiles();
    } else {
        // Set before the transfers, so even a restore that fails partway reaches the reboot step
        // in DoSaveRestore.
        m_tried = true;
        RestoreFiles();
    }
    SetBusy(false);
    // Reached after a failure too, whose message has already been shown, so Yes always closes with
    // IDOK.
    Leave(IDOK);
}

bool CSaveRestore::CheckGroupNames()
{
    for (int i = 0; i < kGroups; ++i) {
        // Only included groups are checked.
        if (!m_flags[i] || !IsMalformedName(m_values[i]))
            continue;
        stop(this, QStringLiteral("The CTV named the file of the group \"%1\" as \"%2\", not as \"@file://\" and a "
                                  "file name: nothing was saved.")
                       .arg(QString::fromLatin1(kGroupOrder[i].label), m_values[i]));
        return false;
    }
    return true;
}

void CSaveRestore::SaveFiles()
{
    // A backup that leaves out a group the CTV has is no backup: nothing is fetched then.
    if (!CheckGroupNames())
        return;
    // Groups go in table order, then the selected extras in sorted order. The first failing fetch
    // stops the save and nothing is written.
    for (int i = 0; i < kGroups; ++i)
        if (!AppendRecord(m_flags[i], m_names[i], m_address))
            return;
    for (const Extra &e : m_extras)
        if (e.selected && !AppendRecord(true, e.name, m_address))
            return;
    // Groups without a file and empty fetches add no record, so zero records would mean an empty
    // backup.
    if (m_records == 0) {
        stop(this, QStringLiteral("The CTV named no configuration file to save: the file was not written."));
        return;
    }
    // The backup holds the CTV's SNMP communities and its users.
    if (!writeFileAtomically(m_path, m_file, nullptr, true)) {
        stop(this, loadString(9));
        return;
    }
    messageBox(this, QStringLiteral("Your configuration was successfully save in the file ") + m_path, QString(), MB_OK);
}

bool CSaveRestore::AppendRecord(bool include, const QString &name, const QString &host)
{
    // A group without a file name has nothing to save, like an empty file.
    if (!include || name.isEmpty())
        return true;
    // The whole file has to fit in kTransferBuffer bytes of memory, and count receives the number
    // of bytes that arrived.
    QByteArray buffer(kTransferBuffer, '\0');
    qint64 count = 0;
    CTFTPClient client;
    if (!client.Transfer(host, CTFTPClient::ReadToMemory, name, QStringLiteral("octet"),
                         CTFTPClient::Local::Memory(buffer.data(), kTransferBuffer), &count)) {
        // The buffer ran full; a server's own code 3 is told with its text.
        if (client.errorCode() == 3 && !client.errorFromServer())
            stop(this, QStringLiteral("The file %1 of the CTV is longer than %2 bytes: it cannot be saved.")
                           .arg(name)
                           .arg(kTransferBuffer));
        else
            stop(this, client.GetErrorText());
        return false;
    }
    // An empty file adds no record and is not a failure.
    if (count <= 0)
        return true;
    // Each record holds the file name and exactly the bytes received.
    if (!ncf::appendRecord(m_file, name.toLatin1(), buffer.left(qsizetype(count)))) {
        stop(this, loadString(9));
        return false;
    }
    ++m_records;
    return true;
}

void CSaveRestore::RestoreFiles()
{
    ncf::CNcfReader reader(m_file);
    ncf::Record record;
    int sent = 0;
    for (;;) {
        switch (reader.next(record)) {
        case ncf::CNcfReader::Read: break;
        case ncf::CNcfReader::End:
            messageBox(this, QStringLiteral("Your configuration was successfully restored from the file ") + m_path,
                       QString(), MB_OK);
            return;
        case ncf::CNcfReader::Damaged:
            stop(this, QStringLiteral("The file %1 is damaged: it ends inside a record. %2 files were restored from it.")
                           .arg(m_path)
                           .arg(sent));
            return;
        case ncf::CNcfReader::BadName: stop(this, loadString(10)); return;
        }
        const QString name = QString::fromLatin1(record.name);
        const int group = GroupOf(name);
        // A record for a group is sent only if that group's flag is set. Otherwise the extra files
        // are searched, ignoring case, and a match uses its selected mark.
        bool known = group >= 0;
        bool include = known && m_flags[group];
        for (qsizetype i = 0; i < m_extras.size() && !known; ++i) {
            if (m_extras[i].name.compare(name, Qt::CaseInsensitive) == 0) {
                known = true;
                include = m_extras[i].selected;
            }
        }
        // Records that match neither are skipped and not counted.
        if (!known)
            continue;
        // The first failing upload stops the restore with its error shown.
        if (!PutRecord(include, record, m_address))
            return;
        if (include)
            ++sent;
    }
}

bool CSaveRestore::PutRecord(bool include, const ncf::Record &record, const QString &host)
{
    if (!include)
        return true;
    // count starts as the record's size, the number of bytes to send.
    qint64 count = record.data.size();
    CTFTPClient client;
    if (client.Transfer(host, CTFTPClient::WriteFromMemory, QString::fromLatin1(record.name), QStringLiteral("octet"),
                        CTFTPClient::Local::Memory(record.data.constData()), &count))
        return true;
    stop(this, client.GetErrorText());
    return false;
}

void CSaveRestore::OnCancel()
{
    if (m_busy || m_leaveCode != 0)
        return;
    Leave(IDCANCEL);
}

bool CSaveRestore::OnClose()
{
    OnCancel();
    // Closing here is always refused; OnCancel leaves through Leave when that is allowed.
    return false;
}

// Every way out tells the CTV "delete" once, when it took the "add"; an exit asked for while the
// "add" is still out waits for its outcome.
void CSaveRestore::Leave(int code)
{
    // Waits: CheckAdd calls Leave again with the saved code once the "add" has ended.
    if (m_addPending) {
        m_leaveCode = code;
        SetAppWaitCursor(true);
        return;
    }
    // The wait cursor is cleared only on that second call.
    if (m_leaveCode != 0)
        SetAppWaitCursor(false);
    m_leaveCode = 0;
    // m_deleteSent keeps a later exit from sending "delete" a second time.
    if (m_addAnswered && !m_deleteSent) {
        m_deleteSent = true;
        SendControl(QStringLiteral("delete"));
    }
    QDialog::done(code);
}
