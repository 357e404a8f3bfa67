/*
 * Edits a filter file of the CTV in dialog 372 and moves its text by TFTP. No transfer starts
 * directly: the dialog first sets the hidden action control to "add", and when that SNMP exchange
 * completes, OnSnmpDone runs the transfer and then sets "delete". m_step records what the next
 * completion must do: FetchPending from OnInitDialog for a named file, StorePending from OnSave,
 * then FinishPending after a good store so the final completion closes the dialog. Time-outs and
 * errors return it to Idle. The free functions convert between netascii bytes and editor text.
 */
#include "headend/filterfiledlg.h"

#include "comm/tftpclnt.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/strings.h"
#include "snmpui/snmpcmb.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>

namespace {

constexpr int kName = 1090;
constexpr int kStatus = 992;
constexpr int kMessage = 1028;
constexpr int kText = 571;
constexpr int kAction = 1029;
constexpr int kSave = 1267;
// The resource index that loadString takes for the empty-name message.
constexpr int kNameMissing = 24;

// The mode string given to every TFTP transfer, fetch and store alike.
const QString kMode = QStringLiteral("netascii");

// Empty when the widget is absent or is not a line edit.
QString lineText(const QWidget *w)
{
    auto *edit = qobject_cast<const QLineEdit *>(w);
    return edit ? edit->text() : QString();
}

void setLineText(QWidget *w, const QString &text)
{
    // Text is written only when it differs, so an unchanged name raises no textChanged and does
    // not needlessly run the UpdateSaveButton connection.
    if (auto *edit = qobject_cast<QLineEdit *>(w); edit && edit->text() != text)
        edit->setText(text);
}

} // namespace

// Each byte becomes the character of the same value (Latin-1). CR LF becomes "\n", CR NUL becomes
// "\r", and a CR followed by anything else, or last, stays a CR. For example, bytes a CR LF b CR
// NUL give "a\nb\r".
QString FilterTextFromWire(const QByteArray &wire)
{
    QString text;
    text.reserve(wire.size());
    for (qsizetype i = 0; i < wire.size(); ++i) {
        const char c = wire[i];
        if (c == '\r' && i + 1 < wire.size() && (wire[i + 1] == '\n' || wire[i + 1] == '\0')) {
            // The index moves past the pair's second byte, so each pair yields one character.
            text += wire[++i] == '\n' ? QLatin1Char('\n') : QLatin1Char('\r');
            continue;
        }
        // The uchar cast keeps bytes 0x80 to 0xFF as Latin-1 characters rather than negative
        // values.
        text += QChar(uchar(c));
    }
    return text;
}

QByteArray FilterTextToWire(const QString &text)
{
    QByteArray wire;
    // One extra byte is reserved per "\n", which grows into CR LF; each "\r" also grows by one
    // byte beyond this.
    wire.reserve(text.size() + text.count(QLatin1Char('\n')));
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            wire += "\r\n";
        else if (c == QLatin1Char('\r'))
            wire += QByteArray("\r\0", 2);
        else
            wire += char(c.unicode() <= 0xFF ? c.unicode() : '?');
    }
    return wire;
}

bool FilterTextFitsWire(const QString &text)
{
    // An empty text also returns true.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}

QString FilterEditorText(const QPlainTextEdit *edit)
{
    if (!edit)
        return QString();
    // toPlainText would turn hard spaces (Latin-1 0xA0) into blanks.
    QString text = edit->document()->toRawText();
    // The document's raw text separates blocks with U+2029 and may hold U+2028. Both become "\n",
    // so line ends match what FilterTextToWire expects.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

// ---- CFilterFileDlg -----------------------------------------------------------------------------

CFilterFileDlg::CFilterFileDlg(QWidget *parent) : CSnmpDialog(372, parent) {}

CSnmpComboBox *CFilterFileDlg::Combo(int id) const
{
    return dynamic_cast<CSnmpComboBox *>(CSnmpControl::FromWindow(childById(this, id)));
}

QPlainTextEdit *CFilterFileDlg::TextEdit() const
{
    return qobject_cast<QPlainTextEdit *>(childById(this, kText));
}

bool CFilterFileDlg::OnInitDialog()
{
    // The base init makes the controls, so the lookups and connections below have to follow it.
    const bool ok = CSnmpDialog::OnInitDialog();
    // The controls are made anew for every run: so are their connections.
    if (auto *save = qobject_cast<QAbstractButton *>(childById(this, kSave)))
        connect(save, &QAbstractButton::clicked, this, [this] { OnSave(); });
    if (auto *name = qobject_cast<QLineEdit *>(childById(this, kName)))
        connect(name, &QLineEdit::textChanged, this, [this] { UpdateSaveButton(); });

    // Each run resets the step and everything earlier runs read or failed to read, so a reopened
    // dialog carries no old file state.
    m_step = Idle;
    m_readName.clear();
    m_readBytes.clear();
    m_readText.clear();
    m_unreadName.clear();
    // The name the controls show is taken into m_name before deciding whether to fetch.
    UpdateData(true);
    // A named file with a socket is fetched: the fields are locked and "add" is set, and the fetch
    // itself runs when that completes.
    if (!m_name.isEmpty() && m_pSocket) {
        // An existing file: its text comes from the device first.
        m_step = FetchPending;
        EnableFields(false);
        StartAction(QStringLiteral("add"));
    }
    // Status starts at "normal" each time the dialog opens.
    if (CSnmpComboBox *status = Combo(kStatus))
        status->SelectText(QStringLiteral("normal"));
    UpdateData(false);
    return ok;
}

void CFilterFileDlg::UpdateData(bool save)
{
    QPlainTextEdit *text = TextEdit();
    if (save) {
        m_name = lineText(childById(this, kName));
        m_message = lineText(childById(this, kMessage));
        m_text = FilterEditorText(text);
        return;
    }
    setLineText(childById(this, kName), m_name);
    setLineText(childById(this, kMessage), m_message);
    // The editor is rewritten only when its text differs, so an unchanged text keeps the cursor
    // and undo history that setPlainText would reset.
    if (text && FilterEditorText(text) != m_text)
        text->setPlainText(m_text);
}

void CFilterFileDlg::EnableControl(int id, bool enable)
{
    if (QWidget *w = childById(this, id))
        w->setEnabled(enable);
}

void CFilterFileDlg::EnableFields(bool enable)
{
    // Only status, name and message are affected; the editor and Save keep their state.
    for (int id : {kStatus, kName, kMessage})
        EnableControl(id, enable);
}

void CFilterFileDlg::UpdateSaveButton()
{
    // A file that could not be read is not written over with the empty text shown for it.
    EnableControl(kSave, m_unreadName.isEmpty() || lineText(childById(this, kName)) != m_unreadName);
}

void CFilterFileDlg::StartAction(const QString &action)
{
    CSnmpComboBox *control = Combo(kAction);
    // Nothing is sent without both the action combo box and a socket.
    if (!control || !m_pSocket)
        return;
    control->SelectText(action);
    EnableControl(kAction, true);
    control->SetModify(true);
    UpdateData(false);
    // The members are pushed to the controls first, then SetAll(true) starts the exchange whose
    // completion OnSnmpDone handles by m_step.
    m_pSocket->SetAll(true);
}

void CFilterFileDlg::OnSave()
{
    UpdateData(true);
    // An empty name is refused with the loaded message before any other check.
    if (m_name.isEmpty()) {
        messageBox(this, loadString(kNameMissing), QString(), MB_OK | MB_ICONSTOP);
        return;
    }
    // One exchange at a time; and never the empty text of a file that could not be read.
    if (m_step != Idle || !m_pSocket || (!m_unreadName.isEmpty() && m_name == m_unreadName))
        return;
    // A character above 0xFF is refused before any exchange starts, and the editor gets focus so
    // it can be corrected.
    if (!FilterTextFitsWire(m_text)) {
        messageBox(this, QStringLiteral("A filter file holds only Latin-1 characters."), QString(),
                   MB_OK | MB_ICONSTOP);
        if (QPlainTextEdit *text = TextEdit())
            text->setFocus();
        return;
    }
    // The fields stay disabled until a completion, time-out or error runs EnableFields(true).
    EnableFields(false);
    m_step = StorePending;
    StartAction(QStringLiteral("add"));
}

bool CFilterFileDlg::Fetch(QString &error)
{
    CTFTPClient client;
    // The file is received into a buffer of kMaxText zero bytes, and the transfer is given the
    // same limit.
    QByteArray buffer(kMaxText, '\0');
    qint64 received = 0;
    const bool ok = client.Transfer(m_pSocket->GetTargetAddress(), CTFTPClient::ReadToMemory, m_name, kMode,
                                    CTFTPClient::Local::Memory(buffer.data(), kMaxText), &received);
    // On failure the editor is emptied and the name is recorded as unread, so Save stays off for
    // that name until the name is changed.
    if (!ok) {
        error = client.GetErrorText();
        m_text.clear();
        m_unreadName = m_name;
        UpdateData(false);
        UpdateSaveButton();
        return false;
    }
    // Only the received bytes are kept.
    buffer.truncate(received);
    m_text = FilterTextFromWire(buffer);
    UpdateData(false);
    m_readName = m_name;
    m_readBytes = buffer;
    // m_readText is taken from the editor after it was filled, not from m_text, so it equals what
    // UpdateData(true) later reads back for an untouched text.
    m_readText = FilterEditorText(TextEdit());
    return true;
}

bool CFilterFileDlg::Store(QString &error)
{
    // What the operator left as it was read goes back as it came.
    const QByteArray wire = !m_readName.isEmpty() && m_name == m_readName && m_text == m_readText
                                ? m_readBytes
                                : FilterTextToWire(m_text);
    CTFTPClient client;
    qint64 toSend = wire.size();
    if (client.Transfer(m_pSocket->GetTargetAddress(), CTFTPClient::WriteFromMemory, m_name, kMode,
                        CTFTPClient::Local::Memory(wire.constData()), &toSend))
        return true;
    error = client.GetErrorText();
    return false;
}

void CFilterFileDlg::OnSnmpDone(int pduType)
{
    // The base completion runs first, whatever the step.
    CSnmpDialog::OnSnmpDone(pduType);
    if (!m_pSocket)
        return;
    switch (m_step) {
    case FetchPending: {
        // A failure is told once the device has its "delete".
        QString error;
        const bool ok = Fetch(error);
        // "delete" is set whether or not the fetch succeeded, and the action control is disabled
        // at once. With the step back at Idle, the completion of that "delete" re-enables the
        // fields.
        StartAction(QStringLiteral("delete"));
        EnableControl(kAction, false);
        m_step = Idle;
        if (!ok)
            messageBox(this, error, QString(), MB_OK | MB_ICONSTOP);
        break;
    }
    case StorePending: {
        // The members are read from the controls again, because EnableFields leaves the editor
        // enabled and text typed there since Save is what gets stored.
        UpdateData(true);
        QString error;
        const bool ok = Store(error);
        // After a good store, status is set to "normal" and the message to "Not verified". Their
        // controls are enabled while the values are written, then disabled again below.
        if (ok) {
            EnableControl(kStatus, true);
            EnableControl(kMessage, true);
            if (CSnmpComboBox *status = Combo(kStatus))
                status->SelectText(QStringLiteral("normal"));
            m_message = QStringLiteral("Not verified");
        }
        UpdateData(false);
        EnableControl(kStatus, false);
        EnableControl(kMessage, false);
        StartAction(QStringLiteral("delete"));
        EnableControl(kAction, false);
        // A failed store keeps the dialog open: its row is not handed back.
        m_step = ok ? FinishPending : Idle;
        if (!ok)
            messageBox(this, error, QString(), MB_OK | MB_ICONSTOP);
        break;
    }
    // Here Idle is the completion of a "delete" after a fetch or a failed store, so only the
    // fields are re-enabled.
    case Idle: EnableFields(true); break;
    // This is the completion of the "delete" after a good store. The fields and members are
    // restored, and the base OnOK closes the dialog, since this class's own OnOK does nothing.
    case FinishPending:
        EnableFields(true);
        UpdateData(false);
        CSnmpDialog::OnOK();
        break;
    default: break;
    }
}

void CFilterFileDlg::OnSnmpTimeout()
{
    // Both failure paths let the base show its message first, then end the step through
    // EndFailedStep.
    CSnmpDialog::OnSnmpTimeout();
    EndFailedStep();
}

void CFilterFileDlg::OnSnmpError(const QString &text)
{
    CSnmpDialog::OnSnmpError(text);
    EndFailedStep();
}

// No completion follows a failed exchange: the step ends here, or Save would wait for it forever.
void CFilterFileDlg::EndFailedStep()
{
    // The "add" before a fetch failed: nothing was read, so Save must not write the empty text over it.
    if (m_step == FetchPending)
        m_unreadName = m_name;
    // A store whose "delete" failed stays on the CTV; Save runs the whole exchange again.
    m_step = Idle;
    // The action control goes back to disabled, and Save is re-checked against any name now marked
    // unread.
    EnableControl(kAction, false);
    EnableFields(true);
    UpdateSaveButton();
}
