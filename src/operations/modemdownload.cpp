/*
 * Implements the modem download and its companion dialogs: widget templates for the download,
 * group and configuration dialogs are registered once and built on demand, and the modemimage
 * helpers read file headers and encode group members. A download moves CModemDownloadDlg through
 * states: OnStart marks each chosen modem's row and sets it by SNMP (WaitingForSet), OnSnmpDone
 * opens a TCP connection (Connecting), and OnConnected sends the SDL and then the NAC in blocks
 * driven by the socket's bytesWritten signal (Sending). A single-shot stall timer and the progress
 * window's Cancel end it through Stop, which tears everything down and resumes the periodic
 * refresh.
 */
#include "operations/modemdownload.h"

#include "comm/utility.h"
#include "platform/appstate.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/numtext.h"
#include "snmpui/snmpedit.h"
#include "snmpui/snmplsb.h"
#include "snmpui/snmpopg.h"

#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QVBoxLayout>
#include <QtEndian>

namespace modemimage {

// Fewer than 32 bytes leaves *header untouched and returns false. The length is four bytes from
// offset 3 read little-endian, so bytes 10 00 00 00 there give 16, and the family is bytes 15 and
// 16 taken as Latin-1.
bool parseHeader(const QByteArray &bytes, Header *header)
{
    if (bytes.size() < kHeaderSize)
        return false;
    header->length = qFromLittleEndian<quint32>(bytes.constData() + kLengthOffset);
    header->family = QString::fromLatin1(bytes.mid(kFamilyOffset, 2));
    return true;
}

// Only the first 32 bytes are read; a file that opens but is shorter gives Short rather than
// CannotOpen, so callers can show different messages.
HeaderRead readHeader(const QString &path, Header *header)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return HeaderRead::CannotOpen;
    return parseHeader(file.read(kHeaderSize), header) ? HeaderRead::Ok : HeaderRead::Short;
}

// Compares after trimming whitespace and dropping one leading dot, so " .X " and "X" are looked up
// the same way; the match itself is exact.
bool isPdModel(const QString &sysObjectId)
{
    static const QStringList models = {QStringLiteral("1.3.6.1.4.1.32473.8.100.1"),
                                       QStringLiteral("1.3.6.1.4.1.32473.8.100.2")};
    QString id = sysObjectId.trimmed();
    if (id.startsWith(QLatin1Char('.')))
        id.remove(0, 1);
    return models.contains(id);
}

QString familyFor(const QString &sysObjectId)
{
    return isPdModel(sysObjectId) ? QStringLiteral("pd") : QStringLiteral("ip");
}

// Case-insensitive, so a header family "PD" passes for a listed model and "Pd" does too.
bool isCompatible(const Header &header, const QString &sysObjectId)
{
    return header.family.compare(familyFor(sysObjectId), Qt::CaseInsensitive) == 0;
}

// Works through at most the first 16 entries and drops any outside 1 to 16; for {3, 12} it gives
// "05000000" then "0E000000", so "050000000E000000". Duplicates are not removed here.
QString encodeMembers(const QList<int> &members)
{
    QString code;
    for (int n : members.mid(0, kMaxMembers)) {
        if (n < 1 || n > kMaxMembers)
            continue;
        // N + 2 in hex, padded to two digits and upper-cased: 12 + 2 = 14 becomes "e", then "0e",
        // then "0E".
        code += QString::number(n + 2, 16).rightJustified(2, QLatin1Char('0')).toUpper() + QStringLiteral("000000");
    }
    return code;
}

// Reads 8-character chunks and keeps only their first two hex digits minus 2, so
// "050000000E000000" yields {3, 12}. The other six characters of a chunk are not checked, a
// trailing chunk shorter than 8 is ignored, and the scan stops once 16 members are found.
QList<int> decodeMembers(const QString &code)
{
    QList<int> members;
    for (qsizetype at = 0; at + 8 <= code.size() && members.size() < kMaxMembers; at += 8) {
        bool ok = false;
        const int n = code.mid(at, 2).toInt(&ok, 16) - 2;
        // Non-hex digits (ok false), values outside 1 to 16 such as "01" giving -1, and repeats
        // are skipped without ending the scan.
        if (ok && n >= 1 && n <= kMaxMembers && !members.contains(n))
            members << n;
    }
    return members;
}

// Requires "mod:" at the very start, 1 to 5 digits, then a tab or the end: "mod:7\tdownload" gives
// 7, while "mod:7a", " mod:7" or "mod:123456" give 0.
int modemNumber(const QString &row)
{
    static const QRegularExpression form(QStringLiteral("^mod:([0-9]{1,5})(\\t|$)"));
    const QRegularExpressionMatch m = form.match(row);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace modemimage

namespace {

// Creates a widget owned by parent, tags it with the id that childById later finds it by, and adds
// it to layout only when one is given, so a hidden control can live outside any layout.
template <class T>
T *addControl(QWidget *parent, QLayout *layout, int id)
{
    auto *w = new T(parent);
    setControlId(w, id);
    if (layout)
        layout->addWidget(w);
    return w;
}

QPushButton *addButton(QWidget *parent, QLayout *layout, int id, const char *text)
{
    auto *b = addControl<QPushButton>(parent, layout, id);
    b->setText(QString::fromLatin1(text));
    // Not auto-default, so a button that takes focus does not become the target of the Enter key.
    b->setAutoDefault(false);
    return b;
}

// Template builder for the download dialog: a multi-select modem list, a hidden list that OnStart
// searches for each modem's download row, and the Start, Exit and Help buttons.
void buildDownload(QDialog *d)
{
    d->setWindowTitle(QStringLiteral("Modem Download"));
    auto *outer = new QVBoxLayout(d);
    auto *modems = new CSnmpListBox(d, CModemDownloadDlg::kModemList);
    modems->setSelectionMode(QAbstractItemView::MultiSelection);
    outer->addWidget(modems);
    // Hidden but still parented to d with its control id, so DownloadTable finds it.
    auto *table = new CSnmpListBox(d, CModemDownloadDlg::kDownloadTable);
    table->hide();
    auto *buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    addButton(d, buttons, CModemDownloadDlg::kStart, "&Start");
    addButton(d, buttons, 2, "E&xit");
    addButton(d, buttons, 1066, "&Help");
}

// Template builder for the group editor: name edit, the available and member lists with Add and
// Remove between them, and OK, Cancel and Close; CModemGroupDlg::OnInitDialog decides which
// buttons show.
void buildGroup(QDialog *d)
{
    d->setWindowTitle(QStringLiteral("Modem Group Configuration"));
    auto *outer = new QVBoxLayout(d);
    outer->addWidget(new QLabel(QStringLiteral("Name"), d));
    addControl<QLineEdit>(d, outer, CModemGroupDlg::kName);
    auto *lists = new QHBoxLayout;
    outer->addLayout(lists);
    addControl<QListWidget>(d, lists, CModemGroupDlg::kAvailable);
    auto *moves = new QVBoxLayout;
    lists->addLayout(moves);
    addButton(d, moves, CModemGroupDlg::kAdd, "&Add--->");
    addButton(d, moves, CModemGroupDlg::kRemove, "<--&Remove");
    addControl<QListWidget>(d, lists, CModemGroupDlg::kMembers);
    // The member code edit gets no layout and stays hidden; OnInitDialog decodes it and OnOK
    // writes the encoded members into it.
    addControl<QLineEdit>(d, nullptr, CModemGroupDlg::kCode)->hide();
    auto *buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    addButton(d, buttons, 1, "OK");
    addButton(d, buttons, 2, "Cancel");
    addButton(d, buttons, CModemGroupDlg::kClose, "Close");
}

// Template builder for the configuration dialog; the port edit is read-only because
// CModemConfigDlg fills it from its constructor argument, and the two lists are the ones OnGet and
// OnSet disable.
void buildConfig(QDialog *d)
{
    d->setWindowTitle(QStringLiteral("Modem Configuration"));
    auto *outer = new QVBoxLayout(d);
    outer->addWidget(new QLabel(QStringLiteral("Port"), d));
    addControl<QLineEdit>(d, outer, CModemConfigDlg::kPort)->setReadOnly(true);
    addControl<QLineEdit>(d, outer, 571);
    addControl<QLineEdit>(d, outer, 992);
    outer->addWidget(new CSnmpListBox(d, 1298));
    outer->addWidget(new CSnmpListBox(d, 1299));
    auto *buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    addButton(d, buttons, 102, "&Save");
    addButton(d, buttons, 1068, "&Get");
    addButton(d, buttons, 2, "Cancel");
    addButton(d, buttons, 1066, "&Help");
}

// One chooser shared by every download dialog, empty until SetFileChooser sets it; while empty,
// OnStart falls back to CModemFileDlg.
CModemDownloadDlg::FileChooser &fileChooser()
{
    static CModemDownloadDlg::FileChooser chooser;
    return chooser;
}

} // namespace

// Registers each template only when its id has none yet, so every dialog constructor can call this
// without registering twice.
void RegisterModemDownloadTemplates()
{
    if (!CSnmpDialog::HasTemplate(CModemDownloadDlg::kTemplateId))
        CSnmpDialog::RegisterTemplate(CModemDownloadDlg::kTemplateId, buildDownload);
    if (!CSnmpDialog::HasTemplate(CModemGroupDlg::kTemplateId))
        CSnmpDialog::RegisterTemplate(CModemGroupDlg::kTemplateId, buildGroup);
    if (!CSnmpDialog::HasTemplate(CModemConfigDlg::kTemplateId))
        CSnmpDialog::RegisterTemplate(CModemConfigDlg::kTemplateId, buildConfig);
}

// ---- progress and file choice ---------------------------------------------------------------------

CDownloadProgressDlg::CDownloadProgressDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Download Progress"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    m_file = addControl<QLabel>(this, layout, kFileId);
    m_length = addControl<QLabel>(this, layout, kLengthId);
    m_status = addControl<QLabel>(this, layout, kStatusId);
    // SetFile resets the status to this same text for each new file.
    m_status->setText(QStringLiteral("Erasing Flash Memory. "));
    connect(addButton(this, layout, kCancelId, "Cancel"), &QPushButton::clicked, this,
            &CDownloadProgressDlg::reject);
}

// Only the first 20 characters of the name are shown; a 30-character name is cut off at 20.
void CDownloadProgressDlg::SetFile(const QString &name, qint64 length)
{
    m_file->setText(name.left(20));
    m_length->setText(QString::number(length));
    m_status->setText(QStringLiteral("Erasing Flash Memory. "));
}

// Escape, the close box and Cancel all arrive here; emitting instead of closing keeps the window
// up until CModemDownloadDlg removes it in EndTransfer.
void CDownloadProgressDlg::reject()
{
    emit cancelRequested(); // the download closes the window when it has stopped
}

void CDownloadProgressDlg::SetStatus(const QString &text)
{
    m_status->setText(text);
}

QString CDownloadProgressDlg::Status() const
{
    return m_status->text();
}

// The device's family fixes the file-name prefix offered in the filters; both paths start empty,
// so OnClose refuses until both are chosen.
CModemFileDlg::CModemFileDlg(const QString &sysObjectId, QWidget *parent)
    : QDialog(parent), m_family(modemimage::familyFor(sysObjectId))
{
    setWindowTitle(QStringLiteral("Modem Files"));
    auto *layout = new QVBoxLayout(this);
    m_sdlEdit = addControl<QLineEdit>(this, layout, kSdlEdit);
    m_sdlEdit->setReadOnly(true);
    connect(addButton(this, layout, kChooseSdl, "SDL file..."), &QPushButton::clicked, this, [this] { OnChoose(true); });
    m_nacEdit = addControl<QLineEdit>(this, layout, kNacEdit);
    m_nacEdit->setReadOnly(true);
    connect(addButton(this, layout, kChooseNac, "NAC file..."), &QPushButton::clicked, this, [this] { OnChoose(false); });
    connect(addButton(this, layout, kClose, "Close"), &QPushButton::clicked, this, [this] { OnClose(); });
}

// With family "pd" and the SDL kind the filter is " SDL files | pd*.sdl ||". A cancelled file
// dialog returns an empty path and leaves the earlier choice and its shown name as they were.
void CModemFileDlg::OnChoose(bool sdl)
{
    const QString kind = sdl ? QStringLiteral("SDL") : QStringLiteral("NAC");
    const QString ext = sdl ? QStringLiteral("sdl") : QStringLiteral("nac");
    FileDialogCall call;
    call.title = QStringLiteral("Select %1 file").arg(kind);
    call.filter = QStringLiteral(" %1 files | %2*.%3 ||").arg(kind, m_family, ext);
    call.defaultSuffix = ext;
    const QString path = fileDialog(this, call);
    if (path.isEmpty())
        return;
    (sdl ? m_sdl : m_nac) = path;
    (sdl ? m_sdlEdit : m_nacEdit)->setText(QFileInfo(path).fileName());
}

// Accepts only with both paths set; otherwise it warns and the dialog stays open.
void CModemFileDlg::OnClose()
{
    if (m_sdl.isEmpty() || m_nac.isEmpty()) {
        messageBox(this, QStringLiteral("You must select both file types before exiting."),
                   QStringLiteral("File Not Selected"), MB_OK);
        return;
    }
    accept();
}

// ---- the download ----------------------------------------------------------------------------------

void CModemDownloadDlg::SetFileChooser(FileChooser chooser)
{
    // Affects every later OnStart of any download dialog; an empty function brings back the
    // file-choice dialog.
    fileChooser() = std::move(chooser);
}

// The comma expression registers the templates before the base constructor receives kTemplateId.
CModemDownloadDlg::CModemDownloadDlg(QWidget *parent)
    : CSnmpDialog((RegisterModemDownloadTemplates(), kTemplateId), parent)
{
    // Single-shot, and each start restarts the countdown, so it fires only after one whole timeout
    // with no progress.
    m_stall.setSingleShot(true);
    connect(&m_stall, &QTimer::timeout, this, [this] { OnStalled(); });
}

// Kills the refresh timer and tears down any socket, file and progress window so none of their
// signals reach a dialog being destroyed.
CModemDownloadDlg::~CModemDownloadDlg()
{
    m_timers.killAll();
    EndTransfer();
}

// A setting of "0", "70000" or text that is no number gives 5000; "6000" gives 6000.
quint16 CModemDownloadDlg::DownloadPort()
{
    QString text;
    ReadProfileString(QStringLiteral("ModemDownload"), QStringLiteral("Port"), text);
    bool ok = false;
    const uint port = text.toUInt(&ok);
    return ok && port >= 1 && port <= 65535 ? quint16(port) : kDefaultPort;
}

// Zero or negative values fall back to 30000; "1500" allows 1.5 s of silence.
int CModemDownloadDlg::StallTimeout()
{
    QString text;
    ReadProfileString(QStringLiteral("ModemDownload"), QStringLiteral("StallTimeout"), text);
    const int ms = leadingInt(text);
    return ms > 0 ? ms : kDefaultStallMs;
}

// Dividing by length + 1 keeps a zero length from dividing by zero: 512 sent of 1023 gives
// 512*100/1024 = 50, so "  512  (50%)".
QString CModemDownloadDlg::ProgressText(qint64 sent, qint64 length)
{
    const qint64 percent = sent * 100 / (length + 1);
    return QStringLiteral("  %1  (%2%)").arg(sent).arg(percent);
}

// Null when the control is missing or of another type, which OnStart checks before using either
// list.
CSnmpListBox *CModemDownloadDlg::ModemList() const
{
    return dynamic_cast<CSnmpListBox *>(childById(this, kModemList));
}

CSnmpListBox *CModemDownloadDlg::DownloadTable() const
{
    return dynamic_cast<CSnmpListBox *>(childById(this, kDownloadTable));
}

// The base runs first so the template's controls exist; then Start is wired and a first fill of
// the lists is requested.
bool CModemDownloadDlg::OnInitDialog()
{
    const bool ok = CSnmpDialog::OnInitDialog();
    if (auto *start = childById(this, kStart))
        connect(qobject_cast<QPushButton *>(start), &QPushButton::clicked, this, [this] { OnStart(); });
    if (GetSocket())
        GetSocket()->GetAll(false);
    return ok;
}

// Checks in order whether the file opens, holds a full 32-byte header and matches the current
// device's family; each failure shows its own message and returns false.
bool CModemDownloadDlg::CheckFile(const QString &path)
{
    modemimage::Header header;
    switch (modemimage::readHeader(path, &header)) {
    case modemimage::HeaderRead::CannotOpen:
        messageBox(this, QStringLiteral("Could not open the selectedfile for reading!"), QString(), MB_OK | MB_ICONSTOP);
        return false;
    case modemimage::HeaderRead::Short:
        messageBox(this, QStringLiteral("Error reading header information!"), QString(), MB_OK | MB_ICONSTOP);
        return false;
    case modemimage::HeaderRead::Ok: break;
    }
    if (!modemimage::isCompatible(header, appState().currentSysObjectId)) {
        messageBox(this,
                   QStringLiteral("The selected file, %1, is not compatible with the Farlink.").arg(QFileInfo(path).fileName()),
                   QString(), MB_OK);
        return false;
    }
    return true;
}

// Starts only from Idle with both lists and an SNMP socket present; otherwise it does nothing.
void CModemDownloadDlg::OnStart()
{
    CSnmpListBox *modems = ModemList();
    CSnmpListBox *table = DownloadTable();
    if (m_state != State::Idle || !modems || !table || !GetSocket())
        return;
    QList<int> rows;
    for (const QModelIndex &index : modems->selectionModel()->selectedIndexes())
        rows << index.row();
    // Sorted so modems are marked in list order whatever order they were selected in.
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty()) {
        messageBox(this, QStringLiteral("You must select at least one modem to download to."), QString(), MB_OK);
        return;
    }
    // The periodic refresh stops while files are chosen and rows marked; each early return below
    // goes through Resume or Stop, which restart it.
    m_timers.killTimer(kRefreshTimer);
    m_sdl.clear();
    m_nac.clear();
    bool chosen = false;
    // An injected chooser takes precedence over the dialog; either way the two paths land in m_sdl
    // and m_nac.
    if (fileChooser()) {
        chosen = fileChooser()(this, &m_sdl, &m_nac);
    } else {
        CModemFileDlg files(appState().currentSysObjectId, this);
        chosen = execDialog(&files) == IDOK;
        m_sdl = files.SdlPath();
        m_nac = files.NacPath();
    }
    // A missing path counts as no choice, even when the chooser returned true.
    if (!chosen || m_sdl.isEmpty() || m_nac.isEmpty()) {
        messageBeep();
        Resume();
        return;
    }
    // The SDL is checked first; a bad SDL means the NAC is never examined.
    if (!CheckFile(m_sdl) || !CheckFile(m_nac)) {
        Resume();
        return;
    }
    // Each selected modem by its own number, as the list names it.
    modems->setEnabled(false);
    // For a row "mod:4\t..." the hidden table must hold "mod:4\tdownload"; a row with no number
    // (0) or no such entry stops the whole start, naming the modem's first cell.
    for (int row : rows) {
        const int number = modemimage::modemNumber(modems->GetText(row));
        const QString text = QStringLiteral("mod:%1\tdownload").arg(number);
        const int at = number > 0 ? table->FindRow(table->GetRowInstance(text)) : -1;
        if (at < 0) {
            Stop(QStringLiteral("The modem %1 is not in the remote-access server's modem table.")
                     .arg(modems->GetText(row).section(QLatin1Char('\t'), 0, 0)));
            return;
        }
        table->SetCurSel(at);
        table->UpdateRow(text, true);
    }
    if (!GetSocket()->ValidateEdits()) {
        Stop(QString());
        return;
    }
    // Set before SetAll, since OnSnmpDone for the SET must find WaitingForSet to call Transfer.
    m_state = State::WaitingForSet;
    // Queued behind a refresh in flight, not dropped.
    GetSocket()->SetAll(true);
    // Modems that ask for the download already leave nothing to set, and no answer would come.
    if (m_state == State::WaitingForSet && !GetSocket()->IsSetInProgress())
        Transfer();
}

// The base handles the answer first; only a completed SET while waiting moves on, so refresh
// answers leave the state alone.
void CModemDownloadDlg::OnSnmpDone(int pduType)
{
    CSnmpDialog::OnSnmpDone(pduType);
    if (m_state == State::WaitingForSet && pduType == SNMP_PDU_SET)
        Transfer();
}

// While waiting for the SET, a timeout ends the download without a message of its own and resumes;
// otherwise only the base sees it.
void CModemDownloadDlg::OnSnmpTimeout()
{
    CSnmpDialog::OnSnmpTimeout();
    if (m_state == State::WaitingForSet)
        Stop(QString());
}

// Handled like a timeout: the wait for the SET ends and the dialog resumes.
void CModemDownloadDlg::OnSnmpError(const QString &text)
{
    CSnmpDialog::OnSnmpError(text);
    if (m_state == State::WaitingForSet)
        Stop(QString());
}

void CModemDownloadDlg::Stop(const QString &message)
{
    // Nothing of the transfer may answer while the message is up.
    EndTransfer();
    // Idle before the message, so an SNMP answer arriving during it no longer starts a transfer.
    m_state = State::Idle;
    if (!message.isEmpty())
        messageBox(this, message, QString(), MB_OK | MB_ICONSTOP);
    Resume();
}

// Returns the dialog to waiting: modem list enabled, Idle, an immediate refresh and the periodic
// one restarted every 10 s.
void CModemDownloadDlg::Resume()
{
    if (CSnmpListBox *modems = ModemList())
        modems->setEnabled(true);
    m_state = State::Idle;
    if (GetSocket())
        GetSocket()->GetAll(false);
    m_timers.setTimer(kRefreshTimer, kRefreshMs);
}

// Each part is checked or reset, so it can run in any state and repeatedly; the file index goes
// back to -1 so the next NextFile starts at the SDL.
void CModemDownloadDlg::EndTransfer()
{
    m_stall.stop();
    if (m_socket) {
        // Disconnecting this dialog first keeps any signal that abort emits from reaching Stop or
        // Pump; deleteLater defers deletion past any socket signal still on the stack.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    m_socket = nullptr;
    m_file.close();
    m_fileIndex = -1;
    // It may be the progress window's own Cancel that got here.
    if (m_progress) {
        m_progress->hide();
        // deleteLater rather than delete, since this may run inside the window's own Cancel
        // signal.
        m_progress->deleteLater();
    }
    m_progress = nullptr;
}

// Only a transfer that has reached the connection is cancelled here; a request while Idle or
// WaitingForSet is ignored.
void CModemDownloadDlg::CancelTransfer()
{
    if (m_state != State::Connecting && m_state != State::Sending)
        return;
    Stop(QString());
}

void CModemDownloadDlg::hideEvent(QHideEvent *event)
{
    // However the window closes, the transfer goes with it (a minimised window keeps it).
    if (!event->spontaneous() && (m_state == State::Connecting || m_state == State::Sending)) {
        // Torn down without Stop: no message box and no refresh for a window that is going away.
        EndTransfer();
        m_state = State::Idle;
    }
    CSnmpDialog::hideEvent(event);
}

// One transfer's setup: the progress window, the socket with its three signals, and the stall
// timer, which here also limits how long the connection may take.
void CModemDownloadDlg::Transfer()
{
    m_state = State::Connecting;
    QString host = appState().currentDeviceIp;
    // The session's "address:port" names the SNMP port; the server listens on its own.
    host = host.section(QLatin1Char(':'), 0, 0);
    // The progress window comes with the connection, so Cancel is there from the start.
    m_progress = new CDownloadProgressDlg(parentWidget() ? parentWidget() : this);
    // Only the SDL's length is needed here; NextFile shows each file's name and length again as it
    // opens it.
    modemimage::Header first;
    modemimage::readHeader(m_sdl, &first);
    m_progress->SetFile(QFileInfo(m_sdl).fileName(), first.length);
    connect(m_progress, &CDownloadProgressDlg::cancelRequested, this, [this] { CancelTransfer(); });
    m_progress->show();
    // Parented to the dialog, so it cannot outlive it.
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, [this] { OnConnected(); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] { OnSocketError(); });
    // Each write the peer took restarts the stall countdown and refills the socket; this keeps
    // Pump running after its first call.
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        m_stall.start(StallTimeout()); // the server took something
        Pump();
    });
    // No connected signal within StallTimeout ms ends in OnStalled with the connection message.
    m_stall.start(StallTimeout());
    m_socket->connectToHost(host, DownloadPort());
}

// From Connecting to Sending; NextFile then moves m_fileIndex from -1 to 0 and opens the SDL.
void CModemDownloadDlg::OnConnected()
{
    m_state = State::Sending;
    m_stall.start(StallTimeout());
    NextFile();
}

// The NAC only at index 1; the SDL at 0 and also at -1, before any file has opened.
QString CModemDownloadDlg::FailedText(const QString &reason) const
{
    const QString path = m_fileIndex == 1 ? m_nac : m_sdl;
    return QStringLiteral("The download of %1 to the Farlink failed: %2").arg(path, reason);
}

// Connecting and Sending failures get different messages; in any other state the error is ignored.
void CModemDownloadDlg::OnSocketError()
{
    if (m_state == State::Connecting)
        Stop(QStringLiteral("Could not make a connection to the Farlink to perform modem download"));
    else if (m_state == State::Sending)
        Stop(FailedText(m_socket ? m_socket->errorString() : QString()));
}

void CModemDownloadDlg::OnStalled()
{
    // Up to three significant digits: 30000 ms reads "30", 1500 ms reads "1.5".
    const QString seconds = QString::number(StallTimeout() / 1000.0, 'g', 3);
    if (m_state == State::Connecting)
        Stop(QStringLiteral("Could not make a connection to the Farlink to perform modem download"));
    else if (m_state == State::Sending)
        Stop(FailedText(QStringLiteral("the Farlink took nothing for %1 s").arg(seconds)));
}

// Called on connect and each time Pump has sent a whole file: index 0 opens the SDL, 1 the NAC, 2
// ends the download.
void CModemDownloadDlg::NextFile()
{
    m_file.close();
    if (++m_fileIndex > 1) {
        // Both files are with the system, which still sends what it holds after the close.
        m_socket->disconnect(this);
        m_socket->disconnectFromHost();
        m_socket->deleteLater();
        m_socket = nullptr;
        EndTransfer();
        // A completed download ends without a message; Resume sets Idle and restarts the refresh.
        Resume();
        return;
    }
    const QString path = m_fileIndex == 0 ? m_sdl : m_nac;
    m_file.setFileName(path);
    // A file that passed CheckFile but no longer opens stops the download with a message.
    if (!m_file.open(QIODevice::ReadOnly)) {
        Stop(QStringLiteral("Could not open %1 for read!").arg(path));
        return;
    }
    modemimage::Header header;
    // peek leaves the read position at 0, so the header goes out with the rest; the length shown
    // and used for percentages is the header's, not the file size.
    modemimage::parseHeader(m_file.peek(modemimage::kHeaderSize), &header);
    m_length = header.length;
    m_sent = 0;
    // -1 lets the first block show even at 0%.
    m_shownPercent = -1;
    if (m_progress)
        m_progress->SetFile(QFileInfo(path).fileName(), m_length);
    Pump();
}

void CModemDownloadDlg::Pump()
{
    // A bytesWritten arriving after a stop or without an open file is ignored.
    if (m_state != State::Sending || !m_socket || !m_file.isOpen())
        return;
    // The stream buffer holds at most 4096 bytes before they must have gone out.
    while (m_socket->bytesToWrite() <= kStreamBuffer && !m_file.atEnd()) {
        const QByteArray block = m_file.read(kBlockSize);
        // An empty read with no error is just the end of the file and falls through to the atEnd
        // check.
        if (block.isEmpty() && m_file.error() != QFileDevice::NoError) {
            Stop(QStringLiteral("Could not read %1: %2").arg(m_file.fileName(), m_file.errorString()));
            return;
        }
        // A short write counts as a connection failure and stops with the socket's error text.
        if (m_socket->write(block) != block.size()) {
            Stop(FailedText(m_socket->errorString()));
            return;
        }
        m_sent += block.size();
        // The label changes only when the whole percentage grows, so a 102400-byte file sent in
        // 400 blocks updates it about 100 times.
        const qint64 percent = m_sent * 100 / (m_length + 1);
        if (percent > m_shownPercent && m_progress) {
            m_shownPercent = percent;
            m_progress->SetStatus(ProgressText(m_sent, m_length));
        }
    }
    // Moves on only when the file is read and the socket has nothing left to write; otherwise the
    // next bytesWritten brings Pump back here.
    if (m_file.atEnd() && m_socket->bytesToWrite() == 0)
        NextFile();
}

// The refresh timer re-reads all values and a Start command runs OnStart; every other message goes
// to the base.
LRESULT CModemDownloadDlg::windowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_TIMER && wParam == kRefreshTimer) {
        if (GetSocket())
            GetSocket()->GetAll(false);
        return 0;
    }
    // The low 16 bits of wParam carry a WM_COMMAND's control id.
    if (msg == WM_COMMAND && int(wParam & 0xFFFF) == kStart) {
        OnStart();
        return 0;
    }
    return CSnmpDialog::windowProc(msg, wParam, lParam);
}

// ---- modem group -------------------------------------------------------------------------------

CModemGroupDlg::CModemGroupDlg(QWidget *parent) : CSnmpDialog((RegisterModemDownloadTemplates(), kTemplateId), parent) {}

// Rebuilds both lists after the base has set up the controls: available always offers mod:1 to
// mod:16, and the members come decoded from the hidden code edit.
bool CModemGroupDlg::OnInitDialog()
{
    const bool ok = CSnmpDialog::OnInitDialog();
    auto *available = qobject_cast<QListWidget *>(childById(this, kAvailable));
    auto *members = qobject_cast<QListWidget *>(childById(this, kMembers));
    auto *code = qobject_cast<QLineEdit *>(childById(this, kCode));
    if (!available || !members || !code)
        return ok;
    available->clear();
    for (int n = 1; n <= modemimage::kMaxMembers; ++n)
        available->addItem(QStringLiteral("mod:%1").arg(n));
    members->clear();
    for (int n : modemimage::decodeMembers(code->text()))
        members->addItem(QStringLiteral("mod:%1").arg(n));
    // In SNMP_MODE_EDIT the dialog only shows the group: OK, Cancel, Add and Remove hide, Close
    // shows, and the lists and name are disabled.
    const bool display = GetMode() == SNMP_MODE_EDIT;
    for (int id : {1, 2, kAdd, kRemove})
        if (QWidget *w = childById(this, id))
            w->setVisible(!display);
    if (QWidget *close = childById(this, kClose))
        close->setVisible(display);
    for (int id : {kAvailable, kMembers, kName})
        if (QWidget *w = childById(this, id))
            w->setEnabled(!display);
    // Each run has its controls made anew (the first its own): each button is connected once.
    if (auto *add = qobject_cast<QPushButton *>(childById(this, kAdd)))
        connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    if (auto *remove = qobject_cast<QPushButton *>(childById(this, kRemove)))
        connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    if (auto *close = qobject_cast<QPushButton *>(childById(this, kClose)))
        connect(close, &QPushButton::clicked, this, [this] { OnCancel(); });
    return ok;
}

// Member texts in list order, as "mod:N"; empty when the list is missing.
QStringList CModemGroupDlg::Members() const
{
    QStringList out;
    if (auto *members = qobject_cast<QListWidget *>(childById(this, kMembers)))
        for (int i = 0; i < members->count(); ++i)
            out << members->item(i)->text();
    return out;
}

// A missing selection or an entry already among the members beeps instead of adding, so duplicates
// are refused.
void CModemGroupDlg::OnAdd()
{
    auto *available = qobject_cast<QListWidget *>(childById(this, kAvailable));
    auto *members = qobject_cast<QListWidget *>(childById(this, kMembers));
    QListWidgetItem *chosen = available ? available->currentItem() : nullptr;
    if (!chosen || !members || Members().contains(chosen->text())) {
        messageBeep();
        return;
    }
    members->addItem(chosen->text());
}

// takeItem hands the item back to the caller, hence the delete.
void CModemGroupDlg::OnRemove()
{
    auto *members = qobject_cast<QListWidget *>(childById(this, kMembers));
    QListWidgetItem *chosen = members ? members->currentItem() : nullptr;
    if (!chosen) {
        messageBeep();
        return;
    }
    delete members->takeItem(members->row(chosen));
}

// Members are checked before the name, so an empty group is reported even when the name is empty
// too; only then are the code written and the base OK run.
void CModemGroupDlg::OnOK()
{
    const QStringList members = Members();
    auto *name = qobject_cast<QLineEdit *>(childById(this, kName));
    if (members.isEmpty()) {
        messageBox(this, QStringLiteral("At least one modem must be selected as a group member"), QString(), MB_OK);
        return;
    }
    if (name && name->text().isEmpty()) {
        messageBox(this, QStringLiteral("You must enter a name for the modem group"), QString(), MB_OK);
        name->setFocus();
        return;
    }
    // "mod:3" and "mod:12" become 3 and 12, which encode to "050000000E000000".
    QList<int> numbers;
    for (const QString &m : members)
        numbers << modemimage::modemNumber(m);
    if (auto *code = qobject_cast<QLineEdit *>(childById(this, kCode))) {
        code->setText(modemimage::encodeMembers(numbers));
        // The code edit's bound SNMP control, when there is one, is flagged modified after its
        // text is replaced and before the base OK runs.
        if (auto *bound = dynamic_cast<CSnmpEdit *>(CSnmpControl::FromWindow(code)))
            bound->SetModify(true);
    }
    CSnmpDialog::OnOK();
}

// ---- modem configuration -------------------------------------------------------------------------

CModemConfigDlg::CModemConfigDlg(const QString &port, QWidget *parent)
    : CSnmpDialog((RegisterModemDownloadTemplates(), kTemplateId), parent), m_port(port)
{
}

// The constructor's port fills the read-only port edit once the base has set up the controls.
bool CModemConfigDlg::OnInitDialog()
{
    const bool ok = CSnmpDialog::OnInitDialog();
    if (auto *port = qobject_cast<QLineEdit *>(childById(this, kPort)))
        port->setText(m_port);
    return ok;
}

// Each disables one list (1298 on Get, 1299 on Save) before handing over to the base.
void CModemConfigDlg::OnGet()
{
    if (QWidget *list = childById(this, 1298))
        list->setEnabled(false);
    CSnmpDialog::OnGet();
}

void CModemConfigDlg::OnSet()
{
    if (QWidget *list = childById(this, 1299))
        list->setEnabled(false);
    CSnmpDialog::OnSet();
}

// ---- init strings and modem groups -----------------------------------------------------------------

namespace {

// Row editor for the init-strings page: a name and an init string in a form, with OK and Cancel;
// CModemsView::OnInitialUpdate registers it once.
void buildInitStringEditor(QDialog *d)
{
    d->setWindowTitle(QStringLiteral("Modems Init Strings Configuration"));
    auto *form = new QFormLayout;
    auto *name = new QLineEdit(d);
    setControlId(name, 1090);
    form->addRow(QStringLiteral("Name"), name);
    auto *init = new QLineEdit(d);
    setControlId(init, 787);
    form->addRow(QStringLiteral("Init String"), init);
    auto *outer = new QVBoxLayout(d);
    outer->addLayout(form);
    auto *buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    addButton(d, buttons, 1, "OK");
    addButton(d, buttons, 2, "Cancel");
}

// A table page holding one list (id 100); reparenting the editor as a Qt::Dialog makes the page
// its owner while keeping it a separate window.
CSnmpOptionPage *tablePage(int templateId, const char *caption, CSnmpDialog *editor)
{
    auto *page = new CSnmpOptionPage(templateId, editor);
    editor->setParent(page, Qt::Dialog); // the page's editor goes with it
    page->setWindowTitle(QString::fromLatin1(caption));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new CSnmpListBox(page, 100));
    return page;
}

} // namespace

// Lays out the command row; OnInitialUpdate later inserts the option sheet above it.
CModemsView::CModemsView(QWidget *parent) : CSnmpOptionView(kTemplateId, parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    for (const auto &[id, text] : {std::pair{1068, "&Get"}, std::pair{102, "&Set"}, std::pair{1219, "&Edit"},
                                   std::pair{1063, "&New"}, std::pair{1064, "&Delete"}, std::pair{457, "E&xit"}}) {
        QPushButton *button = addButton(this, buttons, id, text);
        // Structured bindings cannot be captured before C++20, so id is copied through an
        // init-capture; each button forwards its id to DoCommand.
        connect(button, &QPushButton::clicked, this, [this, id = id] { DoCommand(id); });
    }
    buttons->addStretch();
    layout->addLayout(buttons);
}

// A view that already has its sheet returns at once, so repeated initial updates never build a
// second one.
void CModemsView::OnInitialUpdate()
{
    if (GetSheet())
        return;
    CSnmpOptionView::OnInitialUpdate();
    if (!CSnmpDialog::HasTemplate(kInitStringEditor))
        CSnmpDialog::RegisterTemplate(kInitStringEditor, buildInitStringEditor);
    auto *sheet = new COptionSheet(this);
    // The layout is the QVBoxLayout from the constructor; index 0 puts the sheet above the buttons
    // and stretch 1 gives it the spare height.
    static_cast<QBoxLayout *>(layout())->insertWidget(0, sheet, 1);
    sheet->AddPage(tablePage(kInitStringsPage, "Init Strings", new CSnmpDialog(kInitStringEditor)));
    sheet->AddPage(tablePage(kGroupsPage, "Modem Groups", new CModemGroupDlg));
    SetSheet(sheet);
    // ShowEditCaption runs after Create so the caption matches the first active page.
    sheet->Create();
    ShowEditCaption();
}

CSnmpOptionPage *CModemsView::Page(int index) const
{
    return GetSheet() ? dynamic_cast<CSnmpOptionPage *>(GetSheet()->GetPage(index)) : nullptr;
}

// "Di&splay" on the groups page, "&Edit" on any other page or with no sheet.
void CModemsView::ShowEditCaption()
{
    auto *edit = qobject_cast<QPushButton *>(childById(this, 1219));
    const COptionPage *page = GetSheet() ? GetSheet()->GetActivePage() : nullptr;
    if (edit)
        edit->setText(page && page->GetTemplateId() == kGroupsPage ? QStringLiteral("Di&splay") : QStringLiteral("&Edit"));
}

// The base handles the message first; the caption then follows the page now reported active.
LRESULT CModemsView::windowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CSnmpOptionView::windowProc(msg, wParam, lParam);
    if (msg == WM_OPTIONPAGE_ACTIVATED)
        ShowEditCaption();
    return result;
}
