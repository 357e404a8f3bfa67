/*
 * Runs a modal SNMP dialog whose controls come from a builder registered for its template id.
 * DoModalEdit drives one run: it rebuilds the controls after the first run, wires the command
 * buttons, then OnInitDialog makes the session, fills the controls and shows the closing buttons,
 * and exec blocks until EndDialog. A row text goes into the bound controls cell by cell in
 * child-window order through FillControls, and on OK comes back out through BuildRowFromControls.
 * Commands arrive as button clicks or as WM_COMMAND through windowProc, and both reach the same
 * On* handlers. Closing goes through OnClose, which may offer to send changed values first.
 */
#include "snmpui/snmpdlg.h"

#include "comm/snmputility.h"
#include "comm/utility.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/strings.h"
#include "snmpui/snmpbtn.h"
#include "snmpui/snmpcmb.h"
#include "snmpui/snmpedit.h"
#include "snmpui/tabledef.h"
#include "snmpui/windowsettings.h"
#include "snmpui/wndstyle.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <map>

namespace {

// Builders keyed by template id and shared by all dialogs; being a function-local static, it
// exists before the first RegisterTemplate call whatever the static initialization order.
std::map<int, CSnmpDialog::TemplateBuilder> &templates()
{
    static std::map<int, CSnmpDialog::TemplateBuilder> t;
    return t;
}

// Command button ids, matched both when ConnectButtons wires clicks and when windowProc reads
// WM_COMMAND.
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kExit = 457;
constexpr int kGet = 1068;
constexpr int kSet = 102;
constexpr int kHelp = 1066;

// The bound control of a child that stands for one cell of a row; null for any other window.
CSnmpControl *cellControl(QWidget *w)
{
    // An edit or button takes a cell only when it is bound to an object name, a combo box only
    // when bound; unbound controls and other kinds take no cell, so cell positions count bound
    // controls only.
    CSnmpControl *c = CSnmpControl::FromWindow(w);
    if (auto *edit = dynamic_cast<CSnmpEdit *>(c))
        return edit->GetObjectName().isEmpty() ? nullptr : c;
    if (auto *button = dynamic_cast<CSnmpButton *>(c))
        return button->GetObjectName().isEmpty() ? nullptr : c;
    if (auto *combo = dynamic_cast<CSnmpComboBox *>(c))
        return combo->IsBound() ? c : nullptr;
    return nullptr;
}

} // namespace

void CSnmpDialog::RegisterTemplate(int templateId, TemplateBuilder builder)
{
    // Registering an id a second time replaces the earlier builder.
    templates()[templateId] = std::move(builder);
}

bool CSnmpDialog::HasTemplate(int templateId)
{
    return templates().count(templateId) != 0;
}

CSnmpDialog::CSnmpDialog(int templateId, QWidget *parent)
    : QDialog(parent), m_templateId(templateId)
{
    auto it = templates().find(templateId);
    if (it != templates().end() && it->second)
        it->second(this);
}

CSnmpDialog::~CSnmpDialog()
{
    // Reset in the body so the session goes first, while the other members and the QDialog base
    // with its child widgets still exist.
    m_pSocket.reset();
}

void CSnmpDialog::RebuildFromTemplate()
{
    const auto it = templates().find(m_templateId);
    if (it == templates().end() || !it->second)
        return;
    // The old layout is deleted first because a widget takes only one layout, so the builder can
    // install its own.
    delete layout();
    // Only direct children are deleted; deleting a widget also deletes its children.
    const QList<QWidget *> controls =
        findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *w : controls)
        delete w;
    it->second(this);
}

void CSnmpDialog::ConnectButtons()
{
    for (QWidget *w : controlsInCreationOrder(this)) {
        auto *button = qobject_cast<QAbstractButton *>(w);
        // The snmpDialogCommand property marks a button that is already connected. Each
        // DoModalEdit calls this again, and the mark keeps one click from running a handler twice.
        if (!button || button->property("snmpDialogCommand").toBool())
            continue;
        const int id = controlId(w);
        std::function<void()> handler;
        switch (id) {
        case kOk: handler = [this] { OnOK(); }; break;
        case kCancel: handler = [this] { OnCancel(); }; break;
        case kExit: handler = [this] { OnExit(); }; break;
        case kGet: handler = [this] { OnGet(); }; break;
        case kSet: handler = [this] { OnSet(); }; break;
        case kHelp: handler = [this] { OnHelp(); }; break;
        // Buttons with any other id stay unconnected and unmarked.
        default: continue;
        }
        button->setProperty("snmpDialogCommand", true);
        // With the dialog as context object, the connection goes away with the dialog.
        connect(button, &QAbstractButton::clicked, this, [handler] { handler(); });
    }
}

int CSnmpDialog::DoModalEdit(QString *row, int mode, QWidget *owner)
{
    // The row is kept by pointer for the whole run and OK writes back through it, so the caller's
    // string must outlive exec.
    m_row = row;
    m_mode = mode;
    m_owner = owner;
    // Cleared so that a close during this run goes through OnClose again.
    m_ending = false;
    // Every run opens a new window: nothing of the last row (a combo box's choice, a ticked box)
    // stays in the controls a new row does not fill.
    if (m_shown)
        RebuildFromTemplate();
    m_shown = true;
    // Called after a rebuild so that newly built buttons get connected too.
    ConnectButtons();
    OnInitDialog();
    fitCaption(this);
    const int result = exec();
    // The window is gone for this run: so is its session.
    m_pSocket.reset();
    return result;
}

void CSnmpDialog::SetTarget(const QString &address, const QString &community)
{
    m_targetAddress = address;
    m_targetCommunity = community;
    m_hasTarget = true;
    // A live session is retargeted at once. Otherwise the values wait for OnInitDialog, which uses
    // them only when the owner holds no session.
    if (m_pSocket)
        m_pSocket->SetTarget(address, community);
}

bool CSnmpDialog::OnInitDialog()
{
    bool ok = true;
    // A session a derived class made before this call is kept, and no target is looked up for it.
    if (!m_pSocket) {
        // A row editor talks to its owner's device; another dialog to the target it was given,
        // else to the current device.
        QString address;
        QString community;
        // The owner counts only when it is a session holder that has a session. A null or
        // destroyed owner (the QPointer gives null) falls through to the given target.
        auto *holder = dynamic_cast<CSnmpSessionHolder *>(m_owner.data());
        if (holder && holder->GetSocket()) {
            address = holder->GetSocket()->GetTargetAddress();
            community = holder->GetSocket()->GetTargetCommunity();
        } else if (m_hasTarget) {
            address = m_targetAddress;
            community = m_targetCommunity;
        } else {
            address = GetCurrentDeviceIp();
            community = GetCurrentCommunity();
        }
        // An empty address makes no session. String 7 then shows and false is returned, but
        // DoModalEdit still runs the dialog, and OK there ends with IDCANCEL.
        if (!address.isEmpty()) {
            // Given a row, the editor shows it and reads nothing: a read at the object's own
            // instance would overwrite the row being edited.
            m_pSocket = std::make_unique<CSnmpSocket>(this, address, community, m_row == nullptr);
        }
        if (!m_pSocket) {
            messageBox(this, loadString(7), QString(), MB_OK);
            ok = false;
        }
    }
    // A null or empty row clears each Edit-class line edit and marks bound ones unmodified. Combo
    // boxes and buttons keep what the template built, which is why DoModalEdit rebuilds before a
    // second run.
    if (!m_row || m_row->isEmpty()) {
        for (QWidget *w : childWindows(this)) {
            if (effectiveWindowClass(w) == QLatin1String("Edit")) {
                if (auto *edit = qobject_cast<QLineEdit *>(w)) {
                    edit->setText(QString());
                    if (auto *bound = dynamic_cast<CSnmpEdit *>(CSnmpControl::FromWindow(w)))
                        bound->SetModify(false);
                }
            }
        }
    } else {
        FillControls(*m_row);
    }
    ShowClosingButtons();
    return ok;
}

void CSnmpDialog::FillControls(const QString &row)
{
    // Takes one TAB-separated cell from the front of the row for each bound control, in
    // child-window order. Example: row "a\tb" with an edit, a button and a combo gives "a" to the
    // edit and "b" to the button. The walk stops there and leaves the combo untouched; cells
    // beyond the last control are ignored.
    QStringView rest(row);
    for (QWidget *w : childWindows(this)) {
        CSnmpControl *c = cellControl(w);
        if (!c)
            continue;
        const qsizetype tab = rest.indexOf(u'\t');
        const QString cell = (tab < 0 ? rest : rest.left(tab)).toString();
        if (auto *edit = dynamic_cast<CSnmpEdit *>(c)) {
            // A row cell holds TABs, line breaks and backslashes escaped; the edit holds the value.
            edit->SetWindowText(CTableDefinition::UnescapeCell(cell));
            // Marked unmodified so a filled value does not count as a change by the operator.
            edit->SetModify(false);
        } else if (auto *button = dynamic_cast<CSnmpButton *>(c)) {
            // ParseObjectValue rewrites a copy of the cell for the button's object, and the result
            // is read as a number. A text that is not a number gives 0.
            QString wire = cell;
            ParseObjectValue(button->GetObjectName(), wire);
            button->SetValue(wire.toLong());
            button->SetModify(false);
        } else if (auto *combo = dynamic_cast<CSnmpComboBox *>(c)) {
            combo->SelectText(cell);
            combo->SetModify(false);
        }
        // The last cell ends the walk; any later bound controls keep their current values.
        if (tab < 0)
            break;
        rest = rest.mid(tab + 1);
    }
}

QString CSnmpDialog::BuildRowFromControls() const
{
    // Cells follow the same child-window order FillControls reads, so a row that is filled and
    // rebuilt keeps its cell positions. Edit text is escaped so a TAB typed in it cannot split the
    // cell. When every cell is empty the result is an empty string, not a run of separators: three
    // empty cells give "" rather than "\t\t".
    QStringList cells;
    bool any = false;
    for (QWidget *w : childWindows(this)) {
        CSnmpControl *c = cellControl(w);
        if (!c)
            continue;
        QString cell;
        if (auto *edit = dynamic_cast<CSnmpEdit *>(c)) {
            cell = CTableDefinition::EscapeCell(edit->GetWindowText());
        } else if (auto *button = dynamic_cast<CSnmpButton *>(c)) {
            cell = QString::number(button->GetValue());
            FormatObjectValue(button->GetObjectName(), cell);
        } else if (auto *combo = dynamic_cast<CSnmpComboBox *>(c)) {
            cell = combo->GetText();
        }
        any = any || !cell.isEmpty();
        cells << cell;
    }
    return any ? cells.join(u'\t') : QString();
}

void CSnmpDialog::ShowClosingButtons()
{
    // New and Edit show OK and Cancel; any other mode, such as View, shows only Exit. A button the
    // template lacks is skipped.
    const bool editing = m_mode == SNMP_MODE_NEW || m_mode == SNMP_MODE_EDIT;
    if (QWidget *ok = childById(this, kOk))
        ok->setVisible(editing);
    if (QWidget *cancel = childById(this, kCancel))
        cancel->setVisible(editing);
    if (QWidget *exitButton = childById(this, kExit))
        exitButton->setVisible(!editing);
}

void CSnmpDialog::EndDialog(int code)
{
    // Set before done so that closeEvent lets a close that arrives while the dialog is ending pass
    // without asking again.
    m_ending = true;
    QDialog::done(code);
}

void CSnmpDialog::OnOK()
{
    if (!m_pSocket) {
        EndDialog(IDCANCEL); // without a session nothing was edited against a device
        return;
    }
    // Failed validation keeps the dialog open, and the row is written only after validation
    // passes, so the caller's text changes only on a successful OK.
    if (!m_pSocket->ValidateEdits())
        return;
    if (m_row)
        *m_row = BuildRowFromControls();
    EndDialog(IDOK);
}

void CSnmpDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CSnmpDialog::OnExit()
{
    // Exit ends the run exactly as Cancel does, with IDCANCEL and no row written.
    OnCancel();
}

bool CSnmpDialog::AskAndQueueSet()
{
    // True only when the operator answered Yes and the session then reports a Set in progress. No
    // session, no modified value or a No answer gives false.
    if (!m_pSocket || !m_pSocket->IsModified())
        return false;
    if (messageBox(this, loadString(4), QString(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // Queued behind a request in flight rather than dropped.
    m_pSocket->SetAll(true);
    // True tells OnClose to keep the dialog open, and OnGet to skip its Get, while the queued Set
    // runs.
    return m_pSocket && m_pSocket->IsSetInProgress();
}

bool CSnmpDialog::OnClose()
{
    // Without a session or without a Set button the dialog closes without asking. Otherwise it
    // stays open only while a Set it has just queued is running.
    if (!m_pSocket || !childById(this, kSet))
        return true;
    return !AskAndQueueSet();
}

void CSnmpDialog::OnGet()
{
    if (!m_pSocket)
        return;
    // When the operator chooses to send the changed values, this click sends no Get.
    if (AskAndQueueSet())
        return;
    m_pSocket->GetAll(false);
}

void CSnmpDialog::OnSet()
{
    if (m_pSocket)
        m_pSocket->SetAll(false);
}

void CSnmpDialog::OnHelp()
{
    QString section;
    // The help context is read for the window's settings section; when none is found, nothing
    // opens.
    GetWindowSectionName(this, section);
    long context = 0;
    if (ReadHelpContext(section, context))
        OpenHelpContext(context);
}

bool CSnmpDialog::OnSnmpValue(int controlId, QString &value)
{
    (void)controlId;
    (void)value;
    // The base accepts every value and leaves it as it is.
    return true;
}

void CSnmpDialog::OnSnmpTimeout()
{
    messageBox(this, loadString(8), QString(), MB_OK);
}

void CSnmpDialog::OnSnmpDone(int pduType)
{
    (void)pduType;
    // The wait cursor stays while the session still reports itself busy and clears once it is idle
    // or gone.
    SetAppWaitCursor(m_pSocket && m_pSocket->IsBusy());
}

void CSnmpDialog::OnSnmpError(const QString &text)
{
    messageBox(this, text, QString(), MB_OK);
}

LRESULT CSnmpDialog::windowProc(UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_CLOSE:
        // WM_CLOSE asks through OnClose, as closeEvent does.
        if (OnClose())
            EndDialog(IDCANCEL);
        return 0;
    case WM_COMMAND:
        // The low 16 bits of wParam carry the command id, and the ids are the same as the
        // buttons'. Every message returns 0.
        switch (int(wParam & 0xFFFF)) {
        case kOk: OnOK(); break;
        case kCancel: OnCancel(); break;
        case kExit: OnExit(); break;
        case kGet: OnGet(); break;
        case kSet: OnSet(); break;
        case kHelp: OnHelp(); break;
        default: break;
        }
        return 0;
    default: return 0;
    }
}

void CSnmpDialog::accept()
{
    // QDialog's accept path runs OnOK, so it validates and writes the row just as the OK button
    // does.
    OnOK();
}

void CSnmpDialog::reject()
{
    // Escape reaches reject, which ends with IDCANCEL through OnCancel.
    OnCancel();
}

void CSnmpDialog::closeEvent(QCloseEvent *e)
{
    // A close that arrives while the dialog is ending is let through.
    if (m_ending) {
        e->accept();
        return;
    }
    // Otherwise the close is refused here. The dialog ends through EndDialog, so exec returns
    // IDCANCEL, and only when OnClose agrees.
    e->ignore();
    if (OnClose())
        EndDialog(IDCANCEL);
}

void CSnmpDialog::keyPressEvent(QKeyEvent *e)
{
    QDialog::keyPressEvent(e);
}
