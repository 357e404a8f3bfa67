#include "device/datacollectionmgr.h"

#include "comm/oiddict.h"
#include "comm/snmpsession.h"
#include "comm/snmputility.h"
#include "device/cmentry.h"
#include "device/ctvobj.h"
#include "platform/numtext.h"

#include <QTimer>

namespace {

constexpr unsigned kLogTimerId = 1000;

CDataCollectionMgr::ErrorReporter &errorReporter()
{
    static CDataCollectionMgr::ErrorReporter reporter;
    return reporter;
}

// SNMP order of two instances (".5.1" before ".12"): negative, zero or positive.
int compareInstances(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const qsizetype ai = ++i, bj = ++j;
        while (i < a.size() && a[i] != u'.')
            ++i;
        while (j < b.size() && b[j] != u'.')
            ++j;
        if (i - ai != j - bj)
            return i - ai < j - bj ? -1 : 1;
        if (const int c = a.sliced(ai, i - ai).compare(b.sliced(bj, j - bj)); c != 0)
            return c;
    }
    return (i < a.size()) - (j < b.size());
}

// ".5.1" and the like: sub-identifiers of digits only.
bool isInstance(QStringView instance)
{
    if (instance.size() < 2 || instance[0] != u'.' || instance.endsWith(u'.'))
        return false;
    for (qsizetype i = 1; i < instance.size(); ++i) {
        const QChar c = instance[i];
        if (c == u'.' ? instance[i - 1] == u'.' : (c < u'0' || c > u'9'))
            return false;
    }
    return true;
}

// The instance's sub-identifiers as texts (".3.1": "3", "1").
QStringList instanceParts(const QString &instance)
{
    return instance.mid(1).split(QLatin1Char('.'));
}

} // namespace

// ---- CTableWalk -------------------------------------------------------------------------------

CTableWalk::CTableWalk(const QStringList &columns, Row row) : m_columns(columns), m_row(std::move(row)) {}

bool CTableWalk::Start(SnmpSession *session)
{
    if (!session)
        return false;
    m_bases.clear();
    auto *head = new CSnmpRequest(session, SNMP_PDU_GETNEXT, 0);
    for (const QString &name : std::as_const(m_columns)) {
        QString base = GetObjectOid(name);
        base.chop(2);
        m_bases << base;
        if (!head->AddColumnVarbind(name, this, QString())) {
            delete head;
            return false;
        }
    }
    session->queueWalk(head, false);
    return true;
}

void CTableWalk::takeAnswer(CSnmpRequest *head)
{
    QList<const CSnmp_pdu::Varbind *> bindings;
    for (const CSnmpRequest *part = head; part; part = part->GetNextPart())
        for (const CSnmp_pdu::Varbind &vb : part->GetPdu().Varbinds())
            bindings.append(&vb);
    // The row is the first instance any column answered within its own column; a column that
    // answered elsewhere has a hole in it, and is asked again from this row.
    QStringView first;
    const qsizetype n = std::min<qsizetype>(bindings.size(), m_bases.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString &oid = bindings[i]->oid;
        const QString &base = m_bases[i];
        if (oid.size() <= base.size() + 1 || !oid.startsWith(base) || oid[base.size()] != u'.')
            continue;
        const QStringView at = QStringView(oid).sliced(base.size());
        if (isInstance(at) && (first.isNull() || compareInstances(at, first) < 0))
            first = at;
    }
    CSnmpRequestOwner *session = head->GetSession();
    if (first.isNull()) {
        delete head; // the walk has left the table
        return;
    }
    const QString instance = first.toString();
    QStringList cells;
    for (qsizetype i = 0; i < m_bases.size(); ++i) {
        if (i >= n || bindings[i]->oid.size() != m_bases[i].size() + instance.size()
            || !bindings[i]->oid.startsWith(m_bases[i]) || !bindings[i]->oid.endsWith(instance)) {
            cells << QString();
            continue;
        }
        const QByteArray &octets = bindings[i]->value;
        QString text(octets.size(), Qt::Uninitialized);
        for (qsizetype k = 0; k < octets.size(); ++k)
            text[k] = QChar(ushort(static_cast<unsigned char>(octets[k])));
        if (const auto definition = LookupOidDefinition(m_columns[i]))
            FormatValue(*definition, text);
        if (text.isNull())
            text = QLatin1String("");
        cells << text;
    }
    delete head;
    auto *next = new CSnmpRequest(session, SNMP_PDU_GETNEXT, 0);
    for (const QString &base : std::as_const(m_bases))
        next->AddOidVarbind(base + instance, this, true);
    m_row(instance, cells);
    static_cast<SnmpSession *>(session)->QueueRequest(next);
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

void CDataCollectionMgr::ReportBackgroundError(const QString &deviceName, const QString &address,
                                               const QString &text)
{
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString line = QStringLiteral("%1 (%2): %3").arg(deviceName, address, flat);
    if (errorReporter())
        errorReporter()(line);
}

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
    connect(m_session.get(), &SnmpSession::failed, this, [this](const QString &text) { OnSnmpError(text); });
    return true;
}

void CDataCollectionMgr::OnSnmpError(const QString &text)
{
    ReportBackgroundError(m_deviceName, m_address, text);
}

LRESULT CDataCollectionMgr::windowProc(UINT, WPARAM, LPARAM)
{
    return 0;
}

// ---- CCmtsCmDataCollectionMgr ---------------------------------------------------------------

const QStringList &CCmtsCmDataCollectionMgr::Columns()
{
    static const QStringList columns = {
        QStringLiteral("docsIfCmtsCmStatusMacAddress"),       QStringLiteral("docsIfCmtsCmStatusIpAddress"),
        QStringLiteral("docsIfCmtsCmStatusDownChannelIfIndex"), QStringLiteral("docsIfCmtsCmStatusUpChannelIfIndex"),
        QStringLiteral("docsIfCmtsCmStatusRxPower"),          QStringLiteral("docsIfCmtsCmStatusTimingOffset"),
        QStringLiteral("docsIfCmtsCmStatusSignalNoise"),      QStringLiteral("docsIfCmtsCmStatusValue")};
    return columns;
}

CCmEntry CCmtsCmDataCollectionMgr::EntryOf(const QStringList &cells)
{
    auto cell = [&](int i) { return i < cells.size() ? cells[i] : QString(); };
    QString mac = cell(0);
    mac.replace(QLatin1Char('-'), QLatin1Char(':'));
    const QString up = cell(3);
    CCmEntry entry(cell(1), mac, leadingInt(cell(2).trimmed()), leadingInt(up.trimmed()),
                   !up.trimmed().isEmpty(), leadingInt(cell(7).trimmed()));
    return entry;
}

CCmtsCmDataCollectionMgr::CCmtsCmDataCollectionMgr(CCtvObject *device)
    : m_device(device), m_walk(Columns(), [this](const QString &, const QStringList &cells) {
          if (m_polling && m_device)
              m_device->AddCm(EntryOf(cells));
      })
{
}

CCmtsCmDataCollectionMgr::~CCmtsCmDataCollectionMgr()
{
    StopLogTimer();
}

bool CCmtsCmDataCollectionMgr::IsBusy() const
{
    return !HasSession() || Session()->IsBusy();
}

void CCmtsCmDataCollectionMgr::Collect()
{
    // A poll asked for while one runs is dropped: the list is neither cleared nor counted twice.
    if (IsBusy())
        return;
    if (m_device)
        m_device->ClearCms();
    m_polling = m_walk.Start(Session()) && Session()->IsBusy();
}

bool CCmtsCmDataCollectionMgr::IsLogTimerRunning() const
{
    return m_timers.isActive(kLogTimerId);
}

void CCmtsCmDataCollectionMgr::StartLogTimer()
{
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
    const qint64 ms = qint64(minutes) * 60000;
    m_logInterval = int(qBound<qint64>(60000, ms, 24LL * 60 * 60000));
    StartLogTimer();
}

void CCmtsCmDataCollectionMgr::Finish(bool answered)
{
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
        if (m_polling && HasSession() && !Session()->IsBusy())
            Finish(false);
    });
}

LRESULT CCmtsCmDataCollectionMgr::windowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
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

CCmtsDataCollectionMgr::CCmtsDataCollectionMgr(CCtvObject *device)
    : m_device(device),
      m_channelWalk({QStringLiteral("ctvChannelState")},
                    [this](const QString &instance, const QStringList &cells) {
                        const QStringList index = instanceParts(instance);
                        if (m_polling && index.size() == 2 && cells.value(0) == QLatin1String("connect"))
                            m_channels.append({index[0], index[1], cells[0]});
                    }),
      m_cardWalk({QStringLiteral("ctvCardType"), QStringLiteral("ctvCardIdent")},
                 [this](const QString &instance, const QStringList &cells) {
                     const QStringList index = instanceParts(instance);
                     if (m_polling && index.size() == 1 && cells.value(0) != QLatin1String("empty"))
                         m_cards.append({index[0], cells.value(0), cells.value(1)});
                 })
{
}

CCmtsDataCollectionMgr::~CCmtsDataCollectionMgr() = default;

void CCmtsDataCollectionMgr::Collect()
{
    if (!HasSession() || Session()->IsBusy())
        return;
    m_failed = false;
    m_cards.clear();
    m_channels.clear();
    m_polling = true;
    // Channels first, then cards: each walk's rows are counted against the bounds on their own.
    if (!m_channelWalk.Start(Session()) || !m_cardWalk.Start(Session()) || !Session()->IsBusy())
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

void CCmtsDataCollectionMgr::Finish(bool answered)
{
    if (!m_polling)
        return;
    m_polling = false;
    if (!m_device)
        return;
    m_device->UpdateCards(m_cards, m_channels);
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
    m_context = context;
}

bool CDeviceRebootMgr::SendDeviceSet(const QList<QPair<QString, QString>> &values)
{
    bool sent = false;
    if (!m_pending && HasSession() && !Session()->IsBusy() && !values.isEmpty()) {
        auto *head = new CSnmpRequest(Session(), SNMP_PDU_SET, 0);
        bool built = true;
        for (const auto &[name, value] : values)
            built = built && head->AddVarbind(name, this, value);
        if (built) {
            Session()->QueueRequest(head);
            sent = Session()->IsBusy();
        } else {
            delete head;
        }
    }
    if (!sent) {
        // Nothing went out: the caller still hears exactly one outcome, after it returned.
        postMessage(m_notify.data(), WM_COLLECTION_TIMEOUT, 0, m_context);
        return false;
    }
    m_pending = true;
    return true;
}

void CDeviceRebootMgr::Tell(UINT message)
{
    if (!m_pending)
        return;
    m_pending = false;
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
