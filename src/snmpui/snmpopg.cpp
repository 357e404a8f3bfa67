/*
 * Builds tabbed option sheets whose pages tell their host window when they become active and ask
 * it before they are left, and the SNMP option page that opens a session and edits rows of its
 * table control 100. A sheet switches pages only through its tab bar's currentChanged signal:
 * TabClicked asks the leaving page's OnKillActive, which sends WM_OPTIONPAGE_DEACTIVATING to the
 * host, and a nonzero answer snaps the tab back. Each page is initialized on its first activation.
 * Page buttons do not act directly: they send or post WM_COMMAND to the host, whose routing calls
 * the active page's OnNew, OnEdit, DoGet and the rest.
 */
#include "snmpui/snmpopg.h"

#include "comm/utility.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/doctemplate.h"
#include "platform/strings.h"
#include "snmpui/snmpdlg.h"
#include "snmpui/snmpformview.h"
#include "snmpui/snmplsb.h"
#include "snmpui/tablelistview.h"
#include "snmpui/windowsettings.h"

#include <QAbstractButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

COptionSheet *enclosingSheet(const QWidget *w)
{
    // Starts at the parent, so a sheet passed in is not its own enclosing sheet; null when no
    // ancestor is a COptionSheet.
    for (QWidget *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto *sheet = qobject_cast<COptionSheet *>(p))
            return sheet;
    return nullptr;
}

// The page's table, control 100: a list box or a list control, with the row operations of both.
class PageTable
{
public:
    explicit PageTable(const QWidget *page)
    {
        // Without a control 100, or with one of another kind, both pointers stay null and the
        // object tests false; the row methods use m_list whenever m_box is null, so each caller
        // tests the object first.
        CSnmpControl *control = CSnmpControl::FromWindow(childById(page, 100));
        m_box = dynamic_cast<CSnmpListBox *>(control);
        // At most one pointer is set, so every method below picks by m_box alone.
        m_list = m_box ? nullptr : dynamic_cast<CTableListView *>(control);
    }
    explicit operator bool() const { return m_box || m_list; }
    int AddRow(const QString &row) { return m_box ? m_box->AddRow(row) : m_list->AddRow(row); }
    int Selected() const { return m_box ? m_box->GetCurSel() : m_list->GetSelectedRow(); }
    QString RowText(int row) const { return m_box ? m_box->GetText(row) : m_list->GetRowText(row); }
    // A changed index makes a new row of a list control; a list box moves the row to it.
    void PutBack(const QString &row)
    {
        if (m_box)
            m_box->UpdateRow(row, true);
        else
            m_list->AddOrUpdateRow(row);
    }
    void DeleteSelected()
    {
        if (m_box)
            m_box->DeleteSelectedRow();
        else
            m_list->DeleteSelectedRow();
    }

private:
    CSnmpListBox *m_box = nullptr;
    CTableListView *m_list = nullptr;
};

} // namespace

QWidget *FindOptionHost(const QWidget *from)
{
    // Pages are message targets too; skipping them lets a page reach the view or dialog that holds
    // its sheet. Null without such an ancestor, and callers then send nothing.
    for (QWidget *p = from ? from->parentWidget() : nullptr; p; p = p->parentWidget())
        if (dynamic_cast<MessageTarget *>(p) && !qobject_cast<COptionPage *>(p))
            return p;
    return nullptr;
}

// ---- COptionPage --------------------------------------------------------------------------------

COptionPage::COptionPage(int templateId, int, int flags) : m_templateId(templateId), m_flags(flags)
{
    // Only bit 0 is read; captionId is ignored.
    if (m_flags & 1)
        setAttribute(Qt::WA_NoSystemBackground);
}

int COptionPage::SheetIndex(COptionSheet **sheet) const
{
    COptionSheet *s = enclosingSheet(this);
    if (sheet)
        *sheet = s;
    // The sheet's active index, not a search for this page: when switching from 0 to 2,
    // OnKillActive runs while m_active is still 0 and OnSetActive after it became 2. A sheet not
    // yet created (-1) reports 0.
    return s ? std::max(0, s->GetActiveIndex()) : 0;
}

bool COptionPage::OnSetActive()
{
    COptionSheet *sheet = nullptr;
    const int index = SheetIndex(&sheet);
    // Posted, so the host's reply (an unforced Get on the active page) runs after the switch has
    // finished.
    if (QWidget *host = FindOptionHost(this))
        postMessage(host, WM_OPTIONPAGE_ACTIVATED, WPARAM(index), reinterpret_cast<LPARAM>(sheet));
    return true;
}

bool COptionPage::OnKillActive()
{
    COptionSheet *sheet = nullptr;
    const int index = SheetIndex(&sheet);
    if (QWidget *host = FindOptionHost(this))
        if (sendMessage(host, WM_OPTIONPAGE_DEACTIVATING, WPARAM(index),
                        reinterpret_cast<LPARAM>(sheet))
            != 0)
            return false;
    return true;
}

void COptionPage::EnsureInitialized()
{
    if (m_initialized)
        return;
    // Set before the call: EnsureInitialized never reruns OnInitDialog, even when it returned
    // false, and a nested call during it does nothing.
    m_initialized = true;
    OnInitDialog();
}

LRESULT COptionPage::windowProc(UINT, WPARAM, LPARAM)
{
    // The base page handles no message; 0 reports it unhandled.
    return 0;
}

// ---- COptionSheet -------------------------------------------------------------------------------

COptionSheet::COptionSheet(QWidget *parent, int flags, int firstPage)
    : QWidget(parent), m_flags(flags), m_first(firstPage)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_bar = new QTabBar(this);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_bar);
    layout->addWidget(m_stack);
    // With the tabs hidden, only SetActivePage switches pages.
    if (m_flags & 2)
        m_bar->hide();
    hide();
    // The single path for page switches, for clicks and SetActivePage alike.
    connect(m_bar, &QTabBar::currentChanged, this, [this](int index) { TabClicked(index); });
}

COptionSheet::~COptionSheet() = default;

void COptionSheet::AddPage(COptionPage *page)
{
    if (!page)
        return;
    m_pages.append(page);
    m_stack->addWidget(page);
    // The first addTab on an empty bar makes that tab current and emits currentChanged; blocked,
    // so no switch is attempted while pages are added.
    const QSignalBlocker block(m_bar);
    m_bar->addTab(page->windowTitle());
}

bool COptionSheet::Create()
{
    // No pages: nothing is shown and m_active stays -1, so every later tab change is ignored.
    if (m_pages.isEmpty())
        return false;
    move(0, 0);
    show();
    // Posted with index 0 and the sheet itself; the page's OnSetActive below posts another notice
    // with the real index.
    if (QWidget *host = FindOptionHost(this))
        postMessage(host, WM_OPTIONPAGE_ACTIVATED, 0, reinterpret_cast<LPARAM>(this));
    // For example a firstPage of 5 with three pages, or of -1, starts on page 0.
    const int first = m_first >= 0 && m_first < m_pages.size() ? m_first : 0;
    {
        const QSignalBlocker block(m_bar);
        // TabClicked would ignore this change anyway, since m_active is still -1; the first page
        // is activated by hand below, with no page being left.
        m_bar->setCurrentIndex(first);
    }
    // Set before OnSetActive so that SheetIndex reports the first page's index.
    m_active = first;
    COptionPage *page = m_pages[first];
    page->EnsureInitialized();
    m_stack->setCurrentWidget(page);
    page->OnSetActive();
    return true;
}

COptionPage *COptionSheet::GetPage(int index) const
{
    // A page deleted elsewhere leaves a null QPointer, so an index in range can still give null.
    return index >= 0 && index < m_pages.size() ? m_pages[index].data() : nullptr;
}

COptionPage *COptionSheet::GetActivePage() const
{
    return GetPage(m_active);
}

bool COptionSheet::SetActivePage(int index)
{
    if (index < 0 || index >= m_pages.size())
        return false;
    if (index == m_active)
        return true;
    // currentChanged reaches TabClicked at once; a refusal there resets the bar and keeps
    // m_active, so the comparison gives the result.
    m_bar->setCurrentIndex(index); // through TabClicked, as a click
    return m_active == index;
}

void COptionSheet::TabClicked(int index)
{
    if (m_active < 0 || index == m_active || index < 0 || index >= m_pages.size())
        return;
    COptionPage *leaving = GetActivePage();
    if (leaving && !leaving->OnKillActive()) {
        const QSignalBlocker block(m_bar);
        // Signals blocked so that this reset does not re-enter TabClicked as a new switch.
        m_bar->setCurrentIndex(m_active);
        return;
    }
    m_active = index;
    COptionPage *page = m_pages[index];
    // Initialized before it becomes current and is told, so OnInitDialog runs on a page not yet
    // shown.
    page->EnsureInitialized();
    m_stack->setCurrentWidget(page);
    page->OnSetActive();
}

// ---- CSnmpOptionPage ----------------------------------------------------------------------------

CSnmpOptionPage::CSnmpOptionPage(int templateId, CSnmpDialog *rowEditor)
    : COptionPage(templateId, 0, 0), m_rowEditor(rowEditor)
{
}

CSnmpOptionPage::~CSnmpOptionPage()
{
    // The session goes first, while the page's bases and other members still exist.
    m_session.reset();
}

bool CSnmpOptionPage::OnInitDialog()
{
    // Once a session exists, a further call only reapplies the tab stops below.
    if (!m_session) {
        DoDataExchange();
        // The page's own buttons work with or without a session (Exit and Help need none).
        if (!m_buttonsConnected) {
            // A second OnInitDialog after a first that found no address would otherwise connect
            // each button twice.
            m_buttonsConnected = true;
            ConnectButtons();
        }
        // A page of a device window talks to that window's device; elsewhere to the current
        // device as it is now, when the page is first shown.
        QString address;
        QString community;
        if (auto *device = dynamic_cast<CDeviceDocument *>(FindDocumentOf(this))) {
            address = device->GetDeviceAddress();
            community = device->GetCommunity();
        } else {
            address = GetCurrentDeviceIp();
            community = GetCurrentCommunity();
        }
        // Without an address the page keeps no session, so Get, Set, IsModified and IsBusy become
        // no-ops or false.
        if (address.isEmpty()) {
            messageBox(this, loadString(7));
            return false;
        }
        m_session = std::make_unique<CSnmpSocket>(this, address, community);
        // Only a list box tells its double clicks.
        if (auto *box = qobject_cast<CSnmpListBox *>(childById(this, 100)))
            connect(box, &QAbstractItemView::doubleClicked, this, [this] { OnListDblClk(); });
    }
    ApplyRulerTabStops(this);
    return true;
}

void CSnmpOptionPage::ConnectButtons()
{
    // Buttons missing from the page are skipped by the loop below.
    const QList<QPair<int, void (CSnmpOptionPage::*)()>> buttons = {
        {IDC_PAGE_NEW, &CSnmpOptionPage::OnNewButton},
        {IDC_PAGE_EDIT, &CSnmpOptionPage::OnEditButton},
        {IDC_PAGE_DELETE, &CSnmpOptionPage::OnDeleteButton},
        {IDC_PAGE_GET, &CSnmpOptionPage::OnGetButton},
        {IDC_PAGE_SET, &CSnmpOptionPage::OnSetButton},
        {IDC_PAGE_HELP, &CSnmpOptionPage::OnHelpButton},
        {IDC_PAGE_EXIT, &CSnmpOptionPage::OnExitButton},
        {IDC_PAGE_GRAPH, &CSnmpOptionPage::OnGraphButton},
    };
    // handler is copied into the lambda because a structured binding cannot be captured before
    // C++20; with the page as context the connections end with it.
    for (const auto &[id, handler] : buttons)
        if (auto *button = qobject_cast<QAbstractButton *>(childById(this, id)))
            connect(button, &QAbstractButton::clicked, this,
                    [this, handler = handler] { (this->*handler)(); });
}

void CSnmpOptionPage::SetTarget(const QString &address, const QString &community)
{
    if (m_session)
        m_session->SetTarget(address, community);
}

bool CSnmpOptionPage::IsModified() const
{
    // No session counts as unmodified, idle and not setting.
    return m_session && m_session->IsModified();
}

bool CSnmpOptionPage::IsBusy() const
{
    return m_session && m_session->IsBusy();
}

bool CSnmpOptionPage::IsSetInProgress() const
{
    return m_session && m_session->IsSetInProgress();
}

bool CSnmpOptionPage::OnSnmpValue(int, QString &)
{
    return true;
}

void CSnmpOptionPage::DoGet(bool force)
{
    // AskToSet answering true means a Set went out instead, and the Get is skipped.
    if (m_session && !m_session->AskToSet())
        m_session->GetAll(force);
}

void CSnmpOptionPage::DoSet(bool force)
{
    if (m_session)
        m_session->SetAll(force);
}

void CSnmpOptionPage::OnNew()
{
    PageTable table(this);
    if (!m_rowEditor || !table)
        return;
    QString row;
    for (;;) {
        // row keeps its last text, so a rejected row comes back into the editor for correction.
        if (m_rowEditor->DoModalEdit(&row, SNMP_MODE_NEW, this) != IDOK)
            return;
        if (row.isEmpty())
            continue; // all edits empty: the editor opens again
        // For the list box, -1 means an empty or duplicate instance: adding a row whose instance
        // is already listed brings string 21 and then the editor again.
        if (table.AddRow(row) >= 0)
            return;
        // Its index is shown already, or it has none: the editor reopens with the rejected row.
        messageBox(this, loadString(21), QString(), MB_OK | MB_ICONSTOP);
    }
}

void CSnmpOptionPage::EditSelectedRow(int mode)
{
    PageTable table(this);
    if (!m_rowEditor || !table)
        return;
    const int selected = table.Selected();
    if (selected < 0)
        return;
    const QString before = table.RowText(selected);
    QString row = before;
    // Only Edit writes back, and only a changed row; View's result is dropped.
    if (m_rowEditor->DoModalEdit(&row, mode, this) == IDOK && mode == SNMP_MODE_EDIT
        && row != before)
        table.PutBack(row);
}

void CSnmpOptionPage::OnEdit()
{
    EditSelectedRow(SNMP_MODE_EDIT);
}

void CSnmpOptionPage::OnView()
{
    EditSelectedRow(SNMP_MODE_VIEW);
}

void CSnmpOptionPage::OnDelete()
{
    // Recorded in the table; nothing is sent until Set.
    if (PageTable table(this); table)
        table.DeleteSelected();
}

void CSnmpOptionPage::OnListDblClk()
{
    // m_dblClickEditing lets a derived page turn double clicks off.
    if (!m_rowEditor || !m_dblClickEditing)
        return;
    // Searches the page, then each ancestor, for a child whose id is SNMP_MODE_EDIT; the first
    // found chooses Edit.
    for (const QWidget *w = this; w; w = w->parentWidget())
        if (childById(w, SNMP_MODE_EDIT)) {
            OnEdit();
            return;
        }
    OnView();
}

void CSnmpOptionPage::OnExit()
{
    // A page that is itself the top window closes nothing.
    if (QWidget *w = window(); w && w != this)
        w->close();
}

void CSnmpOptionPage::OnHelp()
{
    QString section;
    GetWindowSectionName(this, section);
    long context = 0;
    // Without a help context for the window's section, no help opens.
    if (ReadHelpContext(section, context))
        OpenHelpContext(context);
}

void CSnmpOptionPage::OnSnmpDone(int)
{
    SetAppWaitCursor(IsBusy());
}

void CSnmpOptionPage::SendToHost(int command, bool post)
{
    // A page outside any view or dialog forwards nothing.
    QWidget *host = FindOptionHost(this);
    if (!host)
        return;
    // Posting returns before the host acts; sending runs the host's command before this returns.
    if (post)
        postMessage(host, WM_COMMAND, WPARAM(command));
    else
        sendMessage(host, WM_COMMAND, WPARAM(command));
}

// New is posted: its row editor opens after the click has been handled.
void CSnmpOptionPage::OnNewButton()
{
    SendToHost(1063, true);
}
void CSnmpOptionPage::OnEditButton()
{
    // The ids forwarded here are the ones the hosts route to the active page.
    SendToHost(1219);
}
void CSnmpOptionPage::OnGetButton()
{
    SendToHost(1068);
}
void CSnmpOptionPage::OnSetButton()
{
    SendToHost(102);
}
void CSnmpOptionPage::OnDeleteButton()
{
    SendToHost(1064);
}
void CSnmpOptionPage::OnHelpButton()
{
    SendToHost(1066);
}
void CSnmpOptionPage::OnExitButton()
{
    SendToHost(457);
}
void CSnmpOptionPage::OnGraphButton()
{
    SendToHost(ID_PAGE_GRAPH);
}

void CSnmpOptionPage::OnSnmpTimeout()
{
    // The session drops the request after telling: the cursor follows once it has.
    QTimer::singleShot(0, this, [this] { SetAppWaitCursor(IsBusy()); });
    // A box already up for an earlier time-out stands for this one too.
    if (m_timeoutShown)
        return;
    // Cleared once the box is closed, so a later time-out shows its own box.
    m_timeoutShown = true;
    messageBox(this, loadString(8));
    m_timeoutShown = false;
}

void CSnmpOptionPage::OnSnmpError(const QString &text)
{
    messageBox(this, text);
}

LRESULT CSnmpOptionPage::windowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Returns 1 for a row command run here and 0 for any other id, Get and Set included, which the
    // hosts route instead.
    switch (msg) {
    case WM_COMMAND:
        switch (int(wParam)) {
        case 1063: OnNew(); return 1;
        case 1219: OnEdit(); return 1;
        case ID_VIEW: OnView(); return 1;
        case 1064: OnDelete(); return 1;
        case ID_PAGE_GRAPH: OnGraph(); return 1;
        default: return 0;
        }
    default: return COptionPage::windowProc(msg, wParam, lParam);
    }
}
