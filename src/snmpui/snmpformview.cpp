/*
 * Runs a form page bound to one device. OnInitialUpdate makes the session once, from the
 * document's device. The session reports back through the OnSnmp* callbacks, which update the wait
 * cursor and the frame's status text. Frame commands reach the virtual operations through
 * DoCommand, and their enabling through IsCommandEnabled, both keyed by the same ids. Tab stops
 * are computed from a ruler label's text and handed to the page's list box.
 */
#include "snmpui/snmpformview.h"

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/doctemplate.h"
#include "platform/strings.h"
#include "snmpui/tabstops.h"
#include "snmpui/windowsettings.h"
#include "snmpui/wndstyle.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QTime>
#include <QTimer>

namespace {

constexpr int kGet = 1068;
constexpr int kSet = 102;
constexpr int kNew = 1063;
constexpr int kEdit = 1219;
constexpr int kDelete = 1064;
constexpr int kHelp = 1066;
constexpr int kExit = 457;
constexpr int kGraph = 40140;
constexpr int kList = 100;
constexpr int kRuler = 1270;
constexpr int kMaxTabStops = 10;

} // namespace

QString StatusTime(const QTime &time)
{
    // Hours 0 and 12 both show as 12: 00:05:09 gives "12:05:09", and 13:05:09 gives "01:05:09". No
    // AM/PM marker is added.
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2:%3")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'));
}

CSnmpFormView::CSnmpFormView(int templateId, CSnmpDialog *rowEditor, QWidget *parent)
    : QWidget(parent), m_templateId(templateId), m_rowEditor(rowEditor)
{
}

CSnmpFormView::~CSnmpFormView()
{
    // The session goes while the view is whole: nothing it tells reaches a half-destroyed view.
    m_session.reset();
}

bool CSnmpFormView::IsSetInProgress() const
{
    return m_session && m_session->IsSetInProgress();
}

bool CSnmpFormView::AskToSet()
{
    if (!m_session || !m_session->IsModified())
        return false;
    if (messageBox(this, loadString(4), QString(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // Forced: a form still waiting for a Get sends its Set after it instead of dropping it.
    m_session->SetAll(true);
    // Unlike the dialog, this returns true once the Set is requested, whether or not it is still
    // running.
    return true;
}

bool CSnmpFormView::OnSnmpValue(int, QString &)
{
    return true;
}

void CSnmpFormView::OnSnmpTimeout()
{
    // The session drops the request after telling: the cursor follows once it has.
    QTimer::singleShot(0, this, [this] { SetAppWaitCursor(IsBusy()); });
    ShowStatus(QStringLiteral("Timed out while communicating to the CTV at : ")
               + StatusTime(QTime::currentTime()));
}

void CSnmpFormView::OnSnmpError(const QString &text)
{
    // The message box runs its own event loop, and the view may be destroyed during it; the
    // QPointer shows whether the view still exists before the status is written.
    const QPointer<QWidget> self(this);
    messageBox(this, text);
    // The request is over: its outcome replaces "Getting information from CTV.....".
    if (self)
        ShowStatus(StatusLine(text));
}

void CSnmpFormView::OnSnmpDone(int)
{
    // The cursor follows whether requests remain. The status shows the local time at which this
    // one finished.
    SetAppWaitCursor(IsBusy());
    ShowStatus(QStringLiteral("Last updated at ") + StatusTime(QTime::currentTime()));
}

void CSnmpFormView::OnGet()
{
    ShowStatus(QStringLiteral("Getting information from CTV....."));
    if (m_session)
        m_session->GetAll(false);
}

void CSnmpFormView::OnSet()
{
    if (m_session)
        m_session->SetAll(false);
}

void CSnmpFormView::OnHelp()
{
    long context = 0;
    if (ReadHelpContext(SectionName(), context))
        OpenHelpContext(context);
}

// Returns true for the eight ids even when the operation does nothing in this base class.
bool CSnmpFormView::DoCommand(int id)
{
    switch (id) {
    case kGet: OnGet(); return true;
    case kSet: OnSet(); return true;
    case kNew: OnNew(); return true;
    case kEdit: OnEdit(); return true;
    case kDelete: OnDelete(); return true;
    case kHelp: OnHelp(); return true;
    case kExit: OnExit(); return true;
    case kGraph: OnGraph(); return true;
    default: return false;
    }
}

int CSnmpFormView::IsCommandEnabled(int id) const
{
    switch (id) {
    case kGet: return OnUpdateGet();
    case kSet: return OnUpdateSet();
    case kNew: return OnUpdateNew();
    case kEdit: return OnUpdateEdit();
    case kDelete: return OnUpdateDelete();
    case kHelp: return OnUpdateHelp();
    case kExit: return OnUpdateExit();
    case kGraph: return OnUpdateGraph();
    default: return -1;
    }
}

void CSnmpFormView::OnInitialUpdate()
{
    // The session is made only while none exists. Later calls, such as WM_REINIT_VIEW on
    // re-activation, only reapply the ruler tab stops.
    if (!m_session) {
        DoDataExchange();
        Document *document = FindDocumentOf(this);
        auto *device = dynamic_cast<CDeviceDocument *>(document);
        // A view outside a device document shows string 7 and gets no session, so the next call
        // tries again.
        if (!device) {
            messageBox(this, loadString(7));
            return;
        }
        // A device document that announces new communities retargets the session.
        if (document->metaObject()->indexOfSignal("targetChanged(QString,QString)") >= 0)
            connect(document, SIGNAL(targetChanged(QString, QString)), this,
                    SLOT(OnDocumentTarget(QString, QString)));
        // Binds the controls from the caption's section and fetches at once with a Get button.
        m_session =
            std::make_unique<CSnmpSocket>(this, device->GetDeviceAddress(), device->GetCommunity());
    }
    // Stops are replaced only when the ruler gave some, so an empty result keeps the last ones.
    if (const QList<int> stops = ApplyRulerTabStops(this); !stops.isEmpty())
        m_tabStops = stops;
}

void CSnmpFormView::SetTarget(const QString &address, const QString &community)
{
    if (m_session)
        m_session->SetTarget(address, community);
}

bool CSnmpFormView::IsBusy() const
{
    return m_session && m_session->IsBusy();
}

bool CSnmpFormView::IsModified() const
{
    return m_session && m_session->IsModified();
}

QList<int> CSnmpFormView::TabStopsFromRuler(const QString &ruler, const QFontMetrics &metrics)
{
    QList<int> stops;
    // Each position after the first whose character is not '0' gives a stop at the pixel width of
    // the text before it, converted to dialog units as width * 4 / base. Example: with base 8 and
    // ruler "0001", only index 3 counts; if "000" is 24 pixels wide, the stop is 24 * 4 / 8 = 12.
    // The loop stops at ten stops.
    const int base = DialogBaseUnitX(metrics);
    for (int i = 1; i < ruler.size() && stops.size() < kMaxTabStops; ++i)
        if (ruler.at(i) != u'0')
            stops << metrics.horizontalAdvance(ruler.left(i)) * 4 / base;
    return stops;
}

QList<int> ApplyRulerTabStops(QWidget *window)
{
    QWidget *list = childById(window, kList);
    auto *ruler = qobject_cast<QLabel *>(childById(window, kRuler));
    // Whatever control 100 is, short of a list control, is a list box.
    if (!list || !ruler || effectiveWindowClass(list) == QLatin1String("SysListView32")
        || ruler->text().size() <= 1)
        return {};
    const QList<int> stops =
        CSnmpFormView::TabStopsFromRuler(ruler->text(), QFontMetrics(window->font()));
    if (!stops.isEmpty()) {
        list->setProperty("tabStops", QVariant::fromValue(stops));
        list->update(); // the list box draws its rows by them
        // An item view paints its rows in its viewport, so that is updated too.
        if (auto *view = qobject_cast<QAbstractItemView *>(list))
            view->viewport()->update();
    }
    return stops;
}

// WM_REINIT_VIEW reruns OnInitialUpdate and returns 1; every other message returns 0.
LRESULT CSnmpFormView::windowProc(UINT msg, WPARAM, LPARAM)
{
    switch (msg) {
    case WM_REINIT_VIEW: OnInitialUpdate(); return 1;
    default: return 0;
    }
}

QString CSnmpFormView::SectionName() const
{
    QString section;
    GetWindowSectionName(this, section);
    return section;
}

void CSnmpFormView::ShowStatus(const QString &text)
{
    // The status pane is the frame's, past the tab window that holds the view.
    for (QWidget *p = parentWidget(); p; p = p->parentWidget())
        if (auto *frame = qobject_cast<ChildFrame *>(p)) {
            // The address of text is passed, which stays valid only for the duration of this call.
            sendMessage(frame, WM_SET_STATUS_TEXT, 0, reinterpret_cast<LPARAM>(&text));
            return;
        }
    // Without a ChildFrame ancestor, the text goes through SendStatusText instead.
    SendStatusText(this, 0, text);
}
