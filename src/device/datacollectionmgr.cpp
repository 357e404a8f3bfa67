/*
 * Turns settings-file bindings into SNMP table walks and runs the background polls and SETs of one
 * CTV. BoundList reads a binding of the form "{index objects} columns" into column OIDs and turns
 * each walked row into text cells. CollectorWalk runs one SnmpTableWalk over such a list and
 * reports each row and exactly one kind of end. CDataCollectionMgr owns the SnmpSession and sends
 * errors to one shared reporter. The modem collector fills the device's modem list and drives its
 * log timer, the card collector walks the channel table before the card table and then rebuilds
 * the cards, and CDeviceRebootMgr sends one SET at a time and reports how it ended.
 */
#include "device/datacollectionmgr.h"

#include "comm/oiddict.h"
#include "comm/snmpsession.h"
#include "comm/snmputility.h"
#include "comm/utility.h"
#include "device/cmentry.h"
#include "device/ctvobj.h"
#include "platform/numtext.h"

#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Id of the log timer in m_timers; the modem collector's windowProc treats a WM_TIMER with any
// other id as a poll tick.
constexpr unsigned kLogTimerId = 1000;

// A function-local static, so one reporter serves every collector; until SetErrorReporter sets it,
// it is empty and ReportBackgroundError drops the error.
CDataCollectionMgr::ErrorReporter &errorReporter()
{
    static CDataCollectionMgr::ErrorReporter reporter;
    return reporter;
}

// The rows of a table cut off were many small blocks: their pages go back to the system now,
// not whenever the top of the heap happens to be free.
void returnFreedRows()
{
#ifdef __GLIBC__
    // A pad of 0 keeps no spare space at the top of the heap; builds without glibc skip the call.
    malloc_trim(0);
#endif
}

// The tokens of a binding: names apart by blanks, tabs or commas.
QStringList bindingTokens(QStringView text)
{
    // Example: "a, b\tc" splits at blanks into "a," and "b\tc", then at commas into "a" and
    // "b\tc", then at tabs into "a", "b" and "c"; empty pieces are skipped at each stage.
    QStringList out;
    for (const QStringView token : text.tokenize(u' ', Qt::SkipEmptyParts)) {
        for (const QStringView part : token.tokenize(u',', Qt::SkipEmptyParts)) {
            for (const QStringView name : part.tokenize(u'\t', Qt::SkipEmptyParts))
                out << name.toString();
        }
    }
    return out;
}

} // namespace

// ---- BoundList ---------------------------------------------------------------------------------

BoundList BoundList::read(const QString &section, int id)
{
    BoundList list;
    QString text;
    // The key is the list id as text, so id 5000 reads the entry "5000" of the section.
    ReadProfileString(section, QString::number(id), text);
    const qsizetype open = text.indexOf(u'{');
    const qsizetype close = text.indexOf(u'}');
    // The '{' must be the very first character and a '}' must follow it; leading blanks or a
    // missing brace leave the list with no OIDs and only an error.
    if (open != 0 || close < 0) {
        list.error = QStringLiteral("The settings file binds no table to list %1 of \"%2\": \"%3\"")
                         .arg(id)
                         .arg(section, text);
        return list;
    }
    // The text strictly between the braces; "{}" yields no index objects, and every instance then
    // goes into no cell.
    list.indexObjects = bindingTokens(QStringView(text).sliced(1, close - 1));
    list.columns = bindingTokens(QStringView(text).sliced(close + 1));
    if (list.columns.isEmpty()) {
        list.error =
            QStringLiteral("The settings file binds no column to list %1 of \"%2\": \"%3\"")
                .arg(id)
                .arg(section, text);
        return list;
    }
    for (const QString &name : std::as_const(list.columns)) {
        auto definition = LookupOidDefinition(name);
        // A name whose definition has an empty oid stops the read at that column, with the columns
        // before it already added.
        if (definition->oid.isEmpty()) {
            list.error = QStringLiteral("Object %1 not defined").arg(name);
            return list;
        }
        QString oid = definition->oid;
        // A trailing ".0" is dropped, so an object bound as "x.0" is walked as "x".
        if (oid.endsWith(QLatin1String(".0")))
            oid.chop(2);
        list.oids << oid;
        // definitions, oids and columns stay parallel: index i of each refers to the same column,
        // and cellsOf relies on that.
        list.definitions << std::move(definition);
    }
    return list;
}

// Cells come out as one per index object, then one per column. The instance is split at dots, and
// the last index object takes the rest: with two index objects, "3.17.5" gives "3" and "17.5".
QStringList BoundList::cellsOf(const SnmpTableRow &row) const
{
    QStringList cells;
    cells.reserve(indexObjects.size() + columns.size());
    QStringView rest = row.instance;
    for (qsizetype i = 0; i < indexObjects.size(); ++i) {
        const qsizetype dot = i + 1 < indexObjects.size() ? rest.indexOf(u'.') : -1;
        cells << (dot < 0 ? rest : rest.first(dot)).toString();
        rest = dot < 0 ? QStringView() : rest.sliced(dot + 1);
    }
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // A column that is missing from the row, or has no oid, still gets an empty cell, so later
        // cells keep their positions.
        if (i >= row.cells.size() || row.cells[i].oid.isEmpty()) {
            cells << QString();
            continue;
        }
        const QByteArray &octets = row.cells[i].value;
        // Each octet is widened to the QChar of the same value before FormatValue rewrites the
        // text according to the column's definition.
        QString text(octets.size(), Qt::Uninitialized);
        for (qsizetype k = 0; k < octets.size(); ++k)
            text[k] = QChar(ushort(static_cast<unsigned char>(octets[k])));
        FormatValue(*definitions[i], text);
        // Every column cell is non-null, even when FormatValue leaves a null string.
        if (text.isNull())
            text = QLatin1String("");
        cells << text;
    }
    return cells;
}

// ---- CollectorWalk -----------------------------------------------------------------------------

CollectorWalk::CollectorWalk(const QString &section, int id, const QString &table, QObject *parent)
    : QObject(parent), m_section(section), m_id(id), m_table(table)
{
}

CollectorWalk::~CollectorWalk() = default;

// The binding is read only on the first call; later calls reuse that list and its error, so an
// edit to the settings file made after that first call is not seen by this walk.
bool CollectorWalk::prepare()
{
    m_error.clear();
    if (!m_read) {
        m_list = BoundList::read(m_section, m_id);
        m_read = true;
    }
    m_error = m_list.error;
    return m_error.isEmpty();
}

bool CollectorWalk::start(SnmpSession *session)
{
    if (!prepare() || !session)
        return false;
    // The table walk and its connections are built only on the first start or for a new session;
    // assigning the new walk destroys the old one, and its connections go with it.
    if (!m_walk || m_session != session) {
        m_walk = std::make_unique<SnmpTableWalk>(session, m_list.oids);
        m_session = session;
        connect(m_walk.get(), &SnmpTableWalk::rowRead, this,
                [this](const SnmpTableRow &row) { emit rowRead(m_list.cellsOf(row)); });
        connect(m_walk.get(), &SnmpTableWalk::complete, this,
                [this] { emit ended(End::Complete, QString()); });
        connect(m_walk.get(), &SnmpTableWalk::timedOut, this,
                [this] { emit ended(End::TimedOut, QString()); });
        connect(m_walk.get(), &SnmpTableWalk::failed, this,
                [this](const QString &text) { emit ended(End::Failed, text); });
        connect(m_walk.get(), &SnmpTableWalk::cutOff, this,
                [this](int rows, const QString &bound, qint64 limit) {
                    // Example: table "modem table", 2000 rows, bound B with limit 2000 gives "The
                    // modem table was cut off at 2000 rows ([SNMP] B=2000): none of its rows are
                    // kept".
                    emit ended(End::CutOff,
                               QStringLiteral("The %1 was cut off at %2 rows ([SNMP] %3=%4): none "
                                              "of its rows are kept")
                                   .arg(m_table)
                                   .arg(rows)
                                   .arg(bound)
                                   .arg(limit));
                });
    }
    return m_walk->start();
}

// ---- CDataCollectionMgr ---------------------------------------------------------------------

CDataCollectionMgr::CDataCollectionMgr(QObject *parent) : QObject(parent) {}

CDataCollectionMgr::~CDataCollectionMgr()
{
    // The session goes first: nothing it still holds may reach this object.
    m_session.reset();
}

void CDataCollectionMgr::SetErrorReporter(ErrorReporter reporter)
{
    errorReporter() = std::move(reporter);
}

// Newlines become blanks so the line fits the status bar: device "CTV1", address "host" and text
// "a\nb" give "CTV1 (host): a b".
QString CDataCollectionMgr::BackgroundErrorLine(const QString &deviceName, const QString &address,
                                                const QString &text)
{
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("%1 (%2): %3").arg(deviceName, address, flat);
}

void CDataCollectionMgr::ReportBackgroundError(const QString &deviceName, const QString &address,
                                               const QString &text)
{
    if (errorReporter())
        errorReporter()(BackgroundErrorLine(deviceName, address, text));
}

// Before CreateSession the address is only stored; a live session is retargeted at once.
void CDataCollectionMgr::SetIPAddress(const QString &address)
{
    m_address = address;
    if (m_session)
        m_session->SetTarget(m_address, m_community);
}

void CDataCollectionMgr::SetCommunity(const QString &community)
{
    m_community = community;
    if (m_session)
        m_session->SetTarget(m_address, m_community);
}

// Calling this again keeps the existing session. The QPointer check lets OnSnmpDone end with this
// object destroyed without collectionDone being emitted from a dead object.
bool CDataCollectionMgr::CreateSession()
{
    if (m_session)
        return true;
    m_session = std::make_unique<SnmpSession>(m_address, m_community);
    connect(m_session.get(), &SnmpSession::done, this, [this](int pduType) {
        const QPointer<CDataCollectionMgr> alive(this);
        OnSnmpDone(pduType);
        if (alive)
            emit collectionDone();
    });
    connect(m_session.get(), &SnmpSession::timedOut, this, [this] { OnSnmpTimeout(); });
    connect(m_session.get(), &SnmpSession::failed, this,
            [this](const QString &text) { OnSnmpError(text); });
    return true;
}

void CDataCollectionMgr::OnSnmpError(const QString &text)
{
    ReportBackgroundError(m_deviceName, m_address, text);
}

// The base handles no message and returns 0.
LRESULT CDataCollectionMgr::windowProc(UINT, WPARAM, LPARAM)
{
    return 0;
}

// ---- CCmtsCmDataCollectionMgr ---------------------------------------------------------------

CCmEntry CCmtsCmDataCollectionMgr::EntryOf(const QStringList &cells)
{
    // Cell positions: 1 is the MAC, with '-' turned into ':' so "00-11" becomes "00:11"; 2, 3, 4
    // and 8 to 11 feed the entry, numbers through leadingInt. A non-empty cell 4 sets the
    // constructor's flag.
    auto cell = [&](int i) { return cells.value(i).trimmed(); };
    QString mac = cells.value(1);
    mac.replace(QLatin1Char('-'), QLatin1Char(':'));
    const QString up = cell(4);
    CCmEntry entry(cells.value(2), mac, leadingInt(cell(3)), leadingInt(up), !up.isEmpty(),
                   leadingInt(cell(8)));
    entry.SetRangingCount(leadingInt(cell(9)));
    entry.SetRegistrationCount(leadingInt(cell(10)));
    entry.SetDropOffs(leadingInt(cell(11)));
    return entry;
}

CCmtsCmDataCollectionMgr::CCmtsCmDataCollectionMgr(CCtvObject *device)
    : m_device(device),
      m_walk(QStringLiteral("CMTS Cm Connection Status"), 5000, QStringLiteral("modem table"))
{
    connect(&m_walk, &CollectorWalk::rowRead, this, [this](const QStringList &cells) {
        // Rows arriving while no poll is marked running are ignored.
        if (m_polling && m_device)
            m_device->AddCm(EntryOf(cells));
    });
    connect(&m_walk, &CollectorWalk::ended, this, &CCmtsCmDataCollectionMgr::Ended);
}

CCmtsCmDataCollectionMgr::~CCmtsCmDataCollectionMgr()
{
    StopLogTimer();
}

bool CCmtsCmDataCollectionMgr::IsBusy() const
{
    // Having no session also counts as busy, so Collect does nothing without one.
    return !HasSession() || Session()->IsBusy();
}

void CCmtsCmDataCollectionMgr::Collect()
{
    // A poll asked for while one runs is dropped: the list is neither cleared nor counted twice.
    if (IsBusy())
        return;
    // The list is cleared before the walk starts; if the start fails, it stays empty and no modem
    // signal follows.
    if (m_device)
        m_device->ClearCms();
    // A walk that cannot start ends nothing: no poll ran.
    if (m_walk.start(Session()))
        m_polling = true;
    else if (!m_walk.error().isEmpty())
        CDataCollectionMgr::OnSnmpError(m_walk.error());
}

bool CCmtsCmDataCollectionMgr::IsLogTimerRunning() const
{
    return m_timers.isActive(kLogTimerId);
}

void CCmtsCmDataCollectionMgr::StartLogTimer()
{
    // The interval is 0 until SetLogInterval runs. A timer that is already running is left alone,
    // so its period is not restarted.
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
    // Example: 15 minutes gives 900000 ms; 0 is raised to 60000; 2000 minutes (120000000 ms) is
    // lowered to 86400000. The product is computed in qint64 so a large minute count cannot
    // overflow an int.
    const qint64 ms = qint64(minutes) * 60000;
    m_logInterval = int(qBound<qint64>(60000, ms, 24LL * 60 * 60000));
    StartLogTimer();
}

void CCmtsCmDataCollectionMgr::Finish(bool answered)
{
    // Each poll is finished once; walk ends that arrive when no poll is marked running emit
    // nothing.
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

void CCmtsCmDataCollectionMgr::Ended(CollectorWalk::End how, const QString &reason)
{
    // The CTV answered, but with no whole list: an error, or a table cut off.
    const bool faulted = how == CollectorWalk::End::Failed || how == CollectorWalk::End::CutOff;
    // Errors are reported even when no poll is marked running.
    if (faulted)
        CDataCollectionMgr::OnSnmpError(reason);
    // A table that never ends is no list of modems: what it gave is dropped.
    if (how == CollectorWalk::End::CutOff && m_polling && m_device) {
        m_device->DropCms();
        returnFreedRows();
    }
    // The fault text is rewritten at every poll end, so a complete or timed-out poll clears the
    // report of an earlier fault.
    if (m_polling && m_device) {
        // Its windows say so in the status line's words, not that the CTV was silent.
        m_device->SetModemPollFault(
            faulted ? BackgroundErrorLine(GetDeviceName(), GetIPAddress(), reason) : QString());
        if (how == CollectorWalk::End::Complete)
            m_device->PollAnswered();
        else if (how == CollectorWalk::End::TimedOut)
            m_device->PollTimedOut();
    }
    // Only Complete emits modemListChanged; TimedOut, Failed and CutOff all emit
    // modemPollTimedOut.
    Finish(how == CollectorWalk::End::Complete);
}

LRESULT CCmtsCmDataCollectionMgr::windowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Every WM_TIMER, whether a poll tick or the log timer, ends with LogStatistics; only ticks
    // with other ids poll the modems.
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

CCmtsDataCollectionMgr::CCmtsDataCollectionMgr(CCtvObject *device, int cardListId,
                                               int channelListId)
    : m_device(device), m_channelWalk(QStringLiteral("Lqb Connection Status"), channelListId,
                                      QStringLiteral("channel table")),
      m_cardWalk(QStringLiteral("Lqb Connection Status"), cardListId, QStringLiteral("card table"))
{
    // Slot, channel and state; slot, type and ident.
    connect(&m_channelWalk, &CollectorWalk::rowRead, this, [this](const QStringList &cells) {
        // Only channel rows whose state cell is "connect" are kept, and card rows whose type cell
        // is "empty" are skipped.
        if (m_polling && cells.value(2) == QLatin1String("connect"))
            m_channels.append({cells.value(0), cells.value(1), cells.value(2)});
    });
    connect(&m_cardWalk, &CollectorWalk::rowRead, this, [this](const QStringList &cells) {
        if (m_polling && cells.value(1) != QLatin1String("empty"))
            m_cards.append({cells.value(0), cells.value(1), cells.value(2)});
    });
    // One handler serves both walks; the walk pointer tells Ended which table finished.
    for (CollectorWalk *walk : {&m_channelWalk, &m_cardWalk}) {
        connect(walk, &CollectorWalk::ended, this,
                [this, walk](CollectorWalk::End how, const QString &reason) {
                    Ended(walk, how, reason);
                });
    }
}

CCmtsDataCollectionMgr::~CCmtsDataCollectionMgr() = default;

void CCmtsDataCollectionMgr::DropRows()
{
    // Assigned, not cleared: a cleared list keeps its room, which a table cut off made large.
    m_cards = {};
    m_channels = {};
}

void CCmtsDataCollectionMgr::Collect()
{
    // A tick that finds the session busy is dropped.
    if (!HasSession() || Session()->IsBusy())
        return;
    // Both lists must be bound before anything is read. A walk that cannot start ends nothing: no
    // poll ran.
    for (CollectorWalk *walk : {&m_channelWalk, &m_cardWalk}) {
        // Both bindings are checked first, so an error in the card binding stops the poll before
        // the channel walk sends anything.
        if (!walk->prepare()) {
            CDataCollectionMgr::OnSnmpError(walk->error());
            return;
        }
    }
    m_failed = false;
    // The previous poll's rows are dropped only once a new poll is actually about to start.
    DropRows();
    // Channels first; the cards once the channels have ended (Ended).
    if (m_channelWalk.start(Session()))
        m_polling = true;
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

void CCmtsDataCollectionMgr::Finish(bool answered)
{
    if (!m_polling)
        return;
    m_polling = false;
    if (!m_device)
        return;
    // The cards are rebuilt from whatever rows were gathered, even on a time-out; after a cut-off
    // both lists are empty.
    m_device->UpdateCards(m_cards, m_channels);
    if (answered)
        emit m_device->statusUpdated(m_device);
    else
        emit m_device->statusTimedOut(m_device);
}

// Example: the channel walk completes and the card walk starts; the card walk completes, so
// PollAnswered runs and statusUpdated is emitted. If the channel walk failed, the cards are still
// read, but the poll ends with statusTimedOut.
void CCmtsDataCollectionMgr::Ended(const CollectorWalk *walk, CollectorWalk::End how,
                                   const QString &reason)
{
    if (how == CollectorWalk::End::Failed || how == CollectorWalk::End::CutOff)
        CDataCollectionMgr::OnSnmpError(reason);
    if (!m_polling)
        return;
    switch (how) {
    case CollectorWalk::End::TimedOut:
        if (m_device)
            m_device->PollTimedOut();
        Finish(false);
        return;
    case CollectorWalk::End::CutOff:
        // A table that never ends leaves no cards to trust: the rows read are dropped.
        DropRows();
        Finish(false);
        returnFreedRows();
        return;
    case CollectorWalk::End::Failed:
        // A refused channel list leaves the poll failed, though the card list be read well.
        m_failed = true;
        break;
    case CollectorWalk::End::Complete: break;
    }
    // The cards once the channels have ended; a card walk that cannot start fails the poll.
    if (walk == &m_channelWalk) {
        // Once the card walk has started, the poll stays open until that walk's end comes back
        // here.
        if (m_cardWalk.start(Session()))
            return;
        m_failed = true;
    }
    if (!m_failed && m_device)
        m_device->PollAnswered();
    Finish(!m_failed);
}

// ---- CDeviceRebootMgr -----------------------------------------------------------------------

bool CDeviceRebootMgr::SendDeviceSet(const QList<QPair<QString, QString>> &values)
{
    // Every name is checked before anything is built, so one undefined object sends nothing. An
    // empty name fails without a report.
    bool sent = false;
    if (!m_pending && HasSession() && !Session()->IsBusy() && !values.isEmpty()) {
        bool built = true;
        for (const auto &[name, value] : values) {
            if (!IsObjectDefined(name)) {
                if (!name.isEmpty()) // an unbound control is the caller's to report
                    CDataCollectionMgr::OnSnmpError(
                        QStringLiteral("Object %1 not defined").arg(name));
                built = false;
                break;
            }
        }
        // The request is built only when every name is defined. If an AddVarbind fails, built
        // turns false and the request is deleted here rather than queued.
        auto *head = built ? new CSnmpRequest(Session(), SNMP_PDU_SET, 0) : nullptr;
        for (const auto &[name, value] : values)
            built = built && head->AddVarbind(name, this, value);
        if (built) {
            Session()->QueueRequest(head);
            // The SET counts as sent only if queueing it made the session busy.
            sent = Session()->IsBusy();
        } else {
            delete head;
        }
    }
    if (!sent) {
        // Nothing went out: the caller still hears exactly one outcome, after it returned.
        QTimer::singleShot(0, this, [this] { emit setEnded(false); });
        return false;
    }
    // m_pending refuses a second SET until Tell has reported the first.
    m_pending = true;
    return true;
}

void CDeviceRebootMgr::Tell(bool answered)
{
    // Only one outcome per pending SET is emitted; later done or timeout signals are ignored.
    if (!m_pending)
        return;
    m_pending = false;
    emit setEnded(answered);
}

void CDeviceRebootMgr::OnSnmpDone(int)
{
    Tell(true);
}

void CDeviceRebootMgr::OnSnmpTimeout()
{
    Tell(false);
}

void CDeviceRebootMgr::OnSnmpError(const QString &text)
{
    CDataCollectionMgr::OnSnmpError(text);
    // After the error is reported, a deferred check ends the SET as unanswered only if it is still
    // pending and the session has gone idle; if the session is still busy, its done or timeout
    // ends the SET instead.
    QTimer::singleShot(0, this, [this] {
        if (m_pending && HasSession() && !Session()->IsBusy())
            Tell(false);
    });
}
