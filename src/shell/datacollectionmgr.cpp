/*
 * Implements the hidden collector windows: a base that keeps the target address and community, the
 * registered controls and one SNMP session, and four subclasses that react to the session's
 * callbacks. A caller sets the address and community, registers controls and calls CreateSession,
 * then Collect or SendSet; the session answers through OnSnmpValue for each row, then OnSnmpDone,
 * OnSnmpTimeout or OnSnmpError. The modem and card collectors hold m_polling from Collect until
 * Finish, so each poll reports its end to the device once, whichever callback comes first. The
 * reboot collector does the same with m_pending for a single SET, and the modem-counter collector
 * gathers rows into two lists and posts its end to a notify window.
 */
#include "shell/datacollectionmgr.h"

#include "platform/numtext.h"
#include "shell/cmentry.h"
#include "shell/ctvobj.h"
#include "snmpui/snmplsb.h"

#include <QTimer>

namespace {

constexpr int kCmListId = 5000;
constexpr int kChannelListId = 100;
constexpr int kCardListId = 101;
constexpr unsigned kLogTimerId = 1000;

// One reporter is shared by every manager; until SetErrorReporter sets one it is empty and
// ReportBackgroundError drops the report.
CDataCollectionMgr::ErrorReporter &errorReporter()
{
    static CDataCollectionMgr::ErrorReporter reporter;
    return reporter;
}

// The cell of a TAB-joined row (0-based); empty when the row is shorter.
QString cell(const QString &row, int n)
{
    qsizetype start = 0;
    // Skips n tabs: for "a\tb\tc", n = 1 finds the tab at 1 and starts at 2, and the next tab at 3
    // gives "b"; n = 2 finds no later tab and returns "c"; n = 3 runs out of tabs and returns
    // empty.
    for (int i = 0; i < n; ++i) {
        start = row.indexOf(QLatin1Char('\t'), start);
        if (start < 0)
            return QString();
        ++start;
    }
    const qsizetype end = row.indexOf(QLatin1Char('\t'), start);
    return row.mid(start, end < 0 ? -1 : end - start);
}

} // namespace

// ---- CDataCollectionMgr ---------------------------------------------------------------------

CDataCollectionMgr::CDataCollectionMgr(QWidget *parent) : QWidget(parent)
{
    // Never shown on screen: the widget serves as the owner and message target of the session and
    // the timers.
    setAttribute(Qt::WA_DontShowOnScreen);
    hide();
}

CDataCollectionMgr::~CDataCollectionMgr()
{
    // The session goes first: nothing it still holds may reach the controls or this window.
    m_session.reset();
}

void CDataCollectionMgr::SetErrorReporter(ErrorReporter reporter)
{
    errorReporter() = std::move(reporter);
}

void CDataCollectionMgr::ReportBackgroundError(const QString &deviceName, const QString &address,
                                               const QString &text)
{
    QString flat = text;
    // Newlines become spaces so the report stays on one line, e.g. "<name> (<address>): first
    // second".
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString line = QStringLiteral("%1 (%2): %3").arg(deviceName, address, flat);
    if (errorReporter())
        errorReporter()(line);
}

void CDataCollectionMgr::SetIPAddress(const QString &address)
{
    m_address = address;
    // A live session is retargeted at once; before CreateSession the values are only stored for it
    // to use.
    if (m_session)
        m_session->SetTarget(m_address, m_community);
}

void CDataCollectionMgr::SetCommunity(const QString &community)
{
    m_community = community;
    if (m_session)
        m_session->SetTarget(m_address, m_community);
}

bool CDataCollectionMgr::AddControl(QWidget *control)
{
    if (!control)
        return false;
    m_controls.append(control);
    return true;
}

bool CDataCollectionMgr::CreateSession()
{
    // Replaces any earlier session; the new one is built over this window with the current address
    // and community.
    m_session = std::make_unique<CSnmpSocket>(this, m_address, m_community);
    return true;
}

void CDataCollectionMgr::Collect()
{
    if (m_session)
        m_session->GetAll(false);
}

bool CDataCollectionMgr::SendSet()
{
    if (!m_session || m_session->IsBusy())
        return false;
    m_session->SetAll(false);
    // True only when the set left the session busy, that is when a request actually went out; when
    // SetAll sent nothing the session stays idle and this returns false.
    return m_session && m_session->IsBusy();
}

void CDataCollectionMgr::OnSnmpError(const QString &text)
{
    ReportBackgroundError(m_deviceName, m_address, text);
}

bool CDataCollectionMgr::OnSnmpValue(int, QString &)
{
    return true;
}

void CDataCollectionMgr::OnSnmpDone(int)
{
    // Sent synchronously, so the parent handles the end before this callback returns.
    sendMessage(parentWidget(), WM_COLLECTION_DONE, 0, 0);
}

LRESULT CDataCollectionMgr::windowProc(UINT, WPARAM, LPARAM)
{
    return 0;
}

// ---- CCmtsCmDataCollectionMgr ---------------------------------------------------------------

CCmtsCmDataCollectionMgr::CCmtsCmDataCollectionMgr(CCtvObject *device) : m_device(device) {}

CCmtsCmDataCollectionMgr::~CCmtsCmDataCollectionMgr()
{
    StopLogTimer();
}

bool CCmtsCmDataCollectionMgr::IsBusy() const
{
    // No session counts as busy, so Collect does nothing until CreateSession ran, and Session() is
    // non-null past that check.
    return !HasSession() || Session()->IsBusy();
}

void CCmtsCmDataCollectionMgr::Collect()
{
    // A poll asked for while one runs is dropped: the list is neither cleared nor counted twice.
    if (IsBusy())
        return;
    if (m_device)
        m_device->ClearCms();
    m_polling = true;
    CDataCollectionMgr::Collect();
    if (!Session()->IsBusy())
        m_polling = false; // nothing was sent (no bound list)
}

bool CCmtsCmDataCollectionMgr::IsLogTimerRunning() const
{
    return m_timers.isActive(kLogTimerId);
}

void CCmtsCmDataCollectionMgr::StartLogTimer()
{
    // Nothing happens when the interval is not positive or the timer already runs, so a second
    // start keeps the first period.
    if (m_logInterval <= 0 || IsLogTimerRunning())
        return;
    m_timers.setTimer(kLogTimerId, m_logInterval);
}

void CCmtsCmDataCollectionMgr::StopLogTimer()
{
    m_timers.killTimer(kLogTimerId);
}

void CCmtsCmDataCollectionMgr::SetLogInterval(int minutes)
{
    StopLogTimer();
    // Widened to 64 bits before multiplying so large minute counts cannot overflow: 0 gives 60000
    // (one minute), 5 gives 300000, and 2000 is capped at 86400000 (one day).
    const qint64 ms = qint64(minutes) * 60000;
    m_logInterval = int(qBound<qint64>(60000, ms, 24LL * 60 * 60000));
    StartLogTimer();
}

CCmEntry CCmtsCmDataCollectionMgr::ParseRow(const QString &row)
{
    // Cell 1 is the MAC with its dashes turned to colons; cells 2 to 4 go in as text, and cells 8
    // to 11 as leading integers of the trimmed text.
    QString mac = cell(row, 1);
    mac.replace(QLatin1Char('-'), QLatin1Char(':'));
    CCmEntry entry(cell(row, 2), mac, cell(row, 3), cell(row, 4), leadingInt(cell(row, 8).trimmed()));
    entry.SetRangingCount(leadingInt(cell(row, 9).trimmed()));
    entry.SetRegistrationCount(leadingInt(cell(row, 10).trimmed()));
    entry.SetDropOffs(leadingInt(cell(row, 11).trimmed()));
    return entry;
}

bool CCmtsCmDataCollectionMgr::OnSnmpValue(int controlId, QString &value)
{
    // Rows are taken only while a poll runs; rows arriving otherwise are ignored but still
    // reported as handled.
    if (controlId == kCmListId && m_polling && m_device)
        m_device->AddCm(ParseRow(value));
    return true;
}

void CCmtsCmDataCollectionMgr::Finish(bool answered)
{
    // The flag makes this run once per poll: a done, a time-out and a deferred error check can all
    // reach it, and only the first reports.
    if (!m_polling)
        return;
    m_polling = false;
    if (!m_device)
        return;
    if (answered)
        emit m_device->modemListChanged();
    else
        emit m_device->modemPollTimedOut();
}

void CCmtsCmDataCollectionMgr::OnSnmpDone(int)
{
    // The device records the answer before Finish emits the list change.
    if (m_polling && m_device)
        m_device->PollAnswered();
    Finish(true);
}

void CCmtsCmDataCollectionMgr::OnSnmpTimeout()
{
    if (m_polling && m_device)
        m_device->PollTimedOut();
    Finish(false);
}

void CCmtsCmDataCollectionMgr::OnSnmpError(const QString &text)
{
    CDataCollectionMgr::OnSnmpError(text);
    // An error ends the walk without a completion: once the session is idle, the poll failed.
    QTimer::singleShot(0, this, [this] {
        // The check runs after the current callback has returned; if another request still keeps
        // the session busy, the poll stays open for its done or time-out.
        if (m_polling && HasSession() && !Session()->IsBusy())
            Finish(false);
    });
}

LRESULT CCmtsCmDataCollectionMgr::windowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A timer other than the log timer starts a poll, or reports the missing session; every timer,
    // the log timer included, then logs statistics.
    if (msg == WM_TIMER) {
        if (wParam != kLogTimerId) {
            if (HasSession())
                Collect();
            else
                ReportBackgroundError(m_device ? m_device->GetName() : QString(), GetIPAddress(),
                                      QStringLiteral(" CTV object not initialised "));
        }
        if (m_device)
            m_device->LogStatistics();
        return 0;
    }
    return CDataCollectionMgr::windowProc(msg, wParam, lParam);
}

// ---- CCmtsDataCollectionMgr -----------------------------------------------------------------

CCmtsDataCollectionMgr::CCmtsDataCollectionMgr(CCtvObject *device) : m_device(device) {}

CCmtsDataCollectionMgr::~CCmtsDataCollectionMgr() = default;

void CCmtsDataCollectionMgr::Collect()
{
    // Unlike the modem collector, this one does not clear anything before the walk starts.
    if (!HasSession() || Session()->IsBusy())
        return;
    m_polling = true;
    m_failed = false;
    CDataCollectionMgr::Collect();
    if (!Session()->IsBusy())
        m_polling = false;
}

void CCmtsDataCollectionMgr::StartTimer()
{
    if (HasSession())
        m_timers.setTimer(kTimerId, kTimerPeriodMs);
}

void CCmtsDataCollectionMgr::StopTimer()
{
    m_timers.killTimer(kTimerId);
}

bool CCmtsDataCollectionMgr::IsTimerRunning() const
{
    return m_timers.isActive(kTimerId);
}

bool CCmtsDataCollectionMgr::OnSnmpValue(int controlId, QString &value)
{
    // A card row whose second cell is exactly "empty" returns false; other card rows return true.
    if (controlId == kCardListId)
        return cell(value, 1) != QLatin1String("empty");
    if (controlId == kChannelListId) {
        // A channel row is true only when the text after its second tab is exactly "connect":
        // "3\tup\tconnect" gives true, while "3\tconnect" has one tab and gives false.
        const qsizetype tab1 = value.indexOf(QLatin1Char('\t'));
        const qsizetype tab2 = tab1 < 0 ? -1 : value.indexOf(QLatin1Char('\t'), tab1 + 1);
        return tab2 >= 0 && value.mid(tab2 + 1) == QLatin1String("connect");
    }
    return true;
}

void CCmtsDataCollectionMgr::Finish(bool answered)
{
    if (!m_polling)
        return;
    m_polling = false;
    if (!m_device)
        return;
    // The cards are rebuilt on a failed poll as well; the signal then tells which way the poll
    // ended.
    m_device->UpdateCards();
    if (answered)
        emit m_device->statusUpdated(m_device);
    else
        emit m_device->statusTimedOut(m_device);
}

void CCmtsDataCollectionMgr::OnSnmpDone(int)
{
    // A walk refused before the other one ran leaves the poll failed, though the last one ended well.
    if (m_polling && !m_failed && m_device)
        m_device->PollAnswered();
    // m_failed turns an otherwise good end into a timed-out status.
    Finish(!m_failed);
}

void CCmtsDataCollectionMgr::OnSnmpTimeout()
{
    if (m_polling && m_device)
        m_device->PollTimedOut();
    Finish(false);
}

void CCmtsDataCollectionMgr::OnSnmpError(const QString &text)
{
    CDataCollectionMgr::OnSnmpError(text);
    // Once raised within a poll it stays set until Collect clears it at the next poll; an error
    // outside a poll leaves it false.
    m_failed = m_failed || m_polling;
    QTimer::singleShot(0, this, [this] {
        if (m_polling && HasSession() && !Session()->IsBusy())
            Finish(false);
    });
}

// ---- CDeviceRebootMgr -----------------------------------------------------------------------

void CDeviceRebootMgr::SetNotify(QObject *window, LPARAM context)
{
    m_notify = window;
    // The context goes back as lParam of every message sent to the window.
    m_context = context;
}

bool CDeviceRebootMgr::SendDeviceSet()
{
    if (m_pending || !SendSet()) {
        // Nothing went out: the caller still hears exactly one outcome, after it returned.
        postMessage(m_notify.data(), WM_COLLECTION_TIMEOUT, 0, m_context);
        return false;
    }
    // The first of done, time-out or the deferred error check to reach Tell ends the SET; later
    // ones find it already cleared.
    m_pending = true;
    return true;
}

bool CDeviceRebootMgr::OnSnmpValue(int, QString &)
{
    return true;
}

void CDeviceRebootMgr::Tell(UINT message)
{
    if (!m_pending)
        return;
    m_pending = false;
    // A notify window that was destroyed is skipped through the QPointer, and the pending state is
    // cleared anyway.
    if (m_notify)
        sendMessage(m_notify.data(), message, 0, m_context);
}

void CDeviceRebootMgr::OnSnmpDone(int)
{
    Tell(WM_COLLECTION_DONE);
}

void CDeviceRebootMgr::OnSnmpTimeout()
{
    Tell(WM_COLLECTION_TIMEOUT);
}

void CDeviceRebootMgr::OnSnmpError(const QString &text)
{
    CDataCollectionMgr::OnSnmpError(text);
    QTimer::singleShot(0, this, [this] {
        if (m_pending && HasSession() && !Session()->IsBusy())
            Tell(WM_COLLECTION_TIMEOUT);
    });
}

// ---- CCmResetDataCollectionMgr ----------------------------------------------------------------

void CCmResetDataCollectionMgr::SetNotifyWindow(QObject *window)
{
    m_notify = window;
}

bool CCmResetDataCollectionMgr::CreateControls()
{
    // Lists 100 and 101 are made hidden and registered before the session, which is built over the
    // registered controls.
    for (int id : {100, 101}) {
        auto *list = new CSnmpListBox(this, id);
        list->hide();
        AddControl(list);
    }
    return CreateSession();
}

CCmResetDataCollectionMgr::CounterRow CCmResetDataCollectionMgr::ParseRow(const QString &row, int texts, int values)
{
    CounterRow out;
    out.index = cell(row, 0);
    for (int i = 0; i < texts; ++i)
        out.texts << cell(row, 1 + i);
    for (int i = 0; i < values; ++i)
        out.values << leadingNumber(cell(row, 1 + texts + i).trimmed());
    return out;
}

bool CCmResetDataCollectionMgr::OnSnmpValue(int controlId, QString &value)
{
    if (controlId == 100) {
        CounterRow row = ParseRow(value, 2, 13);
        // Each counter row is stamped with its arrival time; rows accumulate across polls because
        // nothing here clears the lists.
        row.stamp = QDateTime::currentDateTime();
        m_counters << row;
    } else if (controlId == 101) {
        m_resets << ParseRow(value, 1, 5);
    }
    return true;
}

void CCmResetDataCollectionMgr::OnSnmpDone(int)
{
    // Passes this collector as lParam so the window can tell which one finished; the message is
    // posted, so it is handled after the callback returns.
    postMessage(m_notify.data(), WM_COLLECTION_DONE, 0, reinterpret_cast<LPARAM>(this));
}

void CCmResetDataCollectionMgr::OnSnmpTimeout()
{
    postMessage(m_notify.data(), WM_COLLECTION_TIMEOUT, 0, reinterpret_cast<LPARAM>(this));
}
