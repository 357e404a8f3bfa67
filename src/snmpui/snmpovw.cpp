/*
 * Lets a form view or a dialog host an option sheet: both route page commands to the active SNMP
 * page through COptionHostCore and answer the pages' activation messages. When a page is left, or
 * the window exits or closes, a changed page brings string 4, and Yes sends a forced Set and keeps
 * the page or window as it is. The view watches its frame's Close events through an event filter
 * and uses a flag that lasts one event-loop turn, so one close asks only once.
 */
#include "snmpui/snmpovw.h"

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/doctemplate.h"
#include "platform/strings.h"

#include <QCloseEvent>
#include <QTimer>

// ---- COptionHostCore ----------------------------------------------------------------------------

CSnmpOptionPage *COptionHostCore::GetActiveSnmpPage() const
{
    // Null without a sheet, once the sheet is deleted, or when the active page is not an SNMP
    // page.
    return m_sheet ? dynamic_cast<CSnmpOptionPage *>(m_sheet->GetActivePage()) : nullptr;
}

void COptionHostCore::HostNew()
{
    if (CSnmpOptionPage *page = GetActiveSnmpPage())
        page->OnNew();
}

void COptionHostCore::HostEdit()
{
    if (CSnmpOptionPage *page = GetActiveSnmpPage())
        page->OnEdit();
}

bool COptionHostCore::RoutePageCommand(int id)
{
    CSnmpOptionPage *page = GetActiveSnmpPage();
    switch (id) {
    case 1068:
        if (page)
            page->DoGet(false);
        // Each listed id returns true even with no SNMP page active, so the host counts it
        // handled.
        return true;
    case 102:
        if (page)
            page->DoSet(false);
        return true;
    case 1063: HostNew(); return true;
    case 1219: HostEdit(); return true;
    case ID_VIEW:
        if (page)
            page->OnView();
        return true;
    case 1064:
        if (page)
            page->OnDelete();
        return true;
    case 1066:
        if (page)
            page->OnHelp();
        return true;
    case ID_PAGE_GRAPH:
        if (page)
            page->OnGraph();
        return true;
    default: return false;
    }
}

bool COptionHostCore::AskActivePageToSet(const QWidget *host)
{
    // A host without a Set button (102) never asks, whatever the page holds.
    if (!childById(host, 102) || !m_sheet)
        return false;
    CSnmpOptionPage *page = GetActiveSnmpPage();
    if (!page || !page->IsModified())
        return false;
    if (messageBox(const_cast<QWidget *>(host), loadString(4), QString(),
                   MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return false;
    // Forced: a page still busy with a Get sends its Set after it.
    page->DoSet(true);
    // True makes callers hold on: OnKillActive then refuses, and a close is ignored.
    return true;
}

LRESULT COptionHostCore::PageMessage(UINT msg, bool &handled)
{
    handled = true;
    switch (msg) {
    // A newly active page, or a new sheet, brings an unforced Get on the active page.
    case WM_OPTIONPAGE_ACTIVATED: RoutePageCommand(1068); return 0;
    // 1 keeps the leaving page, since its OnKillActive then returns false.
    case WM_OPTIONPAGE_DEACTIVATING: return HostAskToSet() ? 1 : 0;
    default: handled = false; return 0;
    }
}

// ---- CSnmpOptionView ----------------------------------------------------------------------------

CSnmpOptionView::CSnmpOptionView(int templateId, QWidget *parent)
    : QWidget(parent), m_templateId(templateId)
{
}

CSnmpOptionView::~CSnmpOptionView()
{
    // m_watched is a QPointer, so a frame already destroyed is skipped.
    if (m_watched)
        m_watched->removeEventFilter(this);
}

bool CSnmpOptionView::AskToSet()
{
    // False while a close in this event-loop turn has already asked.
    return !m_closingAsked && AskActivePageToSet(this);
}

namespace {

QWidget *closingWindowOf(QWidget *view)
{
    for (QWidget *p = view; p; p = p->parentWidget())
        if (qobject_cast<ChildFrame *>(p))
            return p;
    // Starts from the view itself; without a ChildFrame ancestor the top-level window is watched.
    return view->window();
}

} // namespace

void CSnmpOptionView::WatchClosingWindow()
{
    QWidget *window = closingWindowOf(this);
    // Rechecked on every show, since the view may have a new frame; the filter moves with it.
    if (window == m_watched)
        return;
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_watched = window;
    window->installEventFilter(this);
}

void CSnmpOptionView::showEvent(QShowEvent *event)
{
    WatchClosingWindow();
    QWidget::showEvent(event);
}

void CSnmpOptionView::MarkClosingAsked()
{
    m_closingAsked = true;
    // Cleared on the next event-loop turn, so only questions raised during the close under way are
    // skipped.
    QTimer::singleShot(0, this, [this] { m_closingAsked = false; });
}

bool CSnmpOptionView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watched && event->type() == QEvent::Close && !IsAppEnding()) {
        // Yes sent a Set: the close is cancelled and the event consumed.
        if (AskToSet()) {
            event->ignore();
            return true;
        }
        // Page deactivations during this same close then ask nothing more.
        MarkClosingAsked();
    }
    return QWidget::eventFilter(watched, event);
}

void CSnmpOptionView::SetBusy(bool busy)
{
    m_busy = busy;
    // Buttons missing from the view are skipped.
    for (int id : {1068, 102, 1063, 1219, ID_VIEW, 1064, 457, 1066})
        if (QWidget *button = childById(this, id))
            button->setEnabled(!busy);
}

void CSnmpOptionView::OnNew()
{
    COptionHostCore::HostNew();
}

void CSnmpOptionView::OnEdit()
{
    COptionHostCore::HostEdit();
}

void CSnmpOptionView::OnExit()
{
    if (AskToSet())
        return;
    MarkClosingAsked();
    // Example: the operator answers No, the flag is set, and the frame's Close reaches
    // eventFilter, whose AskToSet returns false, so the frame closes without a second question.
    closingWindowOf(this)->close();
}

bool CSnmpOptionView::DoCommand(int id)
{
    if (id == 457) {
        OnExit();
        return true;
    }
    return RoutePageCommand(id);
}

LRESULT CSnmpOptionView::windowProc(UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == WM_COMMAND)
        return DoCommand(int(wParam)) ? 1 : 0;
    bool handled = false;
    // Unknown messages give 0 whether or not PageMessage handled them.
    return PageMessage(msg, handled);
}

// ---- CSnmpOptionDialog --------------------------------------------------------------------------

CSnmpOptionDialog::CSnmpOptionDialog(int templateId, QWidget *parent)
    : QDialog(parent), m_templateId(templateId)
{
}

LRESULT CSnmpOptionDialog::windowProc(UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == WM_COMMAND) {
        const int id = int(wParam);
        if (id == 457) {
            // reject() ends through done(), which raises no close event, so closeEvent does not
            // ask a second time.
            if (!AskToSet())
                reject();
            return 1;
        }
        // The dialog never routes the graph command: 0, as for unknown ids.
        return id != ID_PAGE_GRAPH && RoutePageCommand(id) ? 1 : 0;
    }
    bool handled = false;
    return PageMessage(msg, handled);
}

void CSnmpOptionDialog::closeEvent(QCloseEvent *event)
{
    // A Set sent keeps the dialog open.
    if (AskToSet()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
