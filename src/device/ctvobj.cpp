/*
 * Drives one CTV device: SNMP settings read from the chassis-view file go into four collectors,
 * two that poll modems and cards with the read community and two that send reset and reboot SETs
 * with the read-write one. Card poll rows, split at TABs, go through CCardStates, which keeps
 * m_cards current and yields the master row for version, slot and type. The modem list is refilled
 * on each poll with per-status counts, and a snapshot taken before each clear lets statistics
 * logged mid-poll use the last finished poll. Statistics are written at once to open tables or
 * queued to the statistics database.
 */
#include "device/ctvobj.h"

#include "comm/utility.h"
#include "device/cardstates.h"
#include "device/datacollectionmgr.h"
#include "device/statsdb.h"
#include "platform/profile.h"
#include "platform/strings.h"

#include <QPointer>

namespace {

const QString kMasterType = QStringLiteral("masterCableTovrinhubline");

// Slot, type and ident (or slot, channel and state): the third field is all after the second TAB.
// Views of the row, which must outlive them.
struct RowFields
{
    QStringView first;
    QStringView second;
    QStringView third;
};

// Example: "a\tb\tc\td" gives "a", "b" and "c\td"; one TAB leaves third empty, none leaves only
// first.
RowFields splitRow(QStringView row)
{
    RowFields f;
    const qsizetype tab1 = row.indexOf(u'\t');
    if (tab1 < 0) {
        f.first = row;
        return f;
    }
    f.first = row.first(tab1);
    const qsizetype tab2 = row.indexOf(u'\t', tab1 + 1);
    if (tab2 < 0) {
        f.second = row.sliced(tab1 + 1);
        return f;
    }
    f.second = row.sliced(tab1 + 1, tab2 - tab1 - 1);
    f.third = row.sliced(tab2 + 1);
    return f;
}

// The object the settings file binds to a control of the reset and reboot collectors; one it does
// not bind is reported, and nothing is sent.
QString rebootObject(const CCtvObject &device, int id)
{
    QString name;
    // Controls are keyed by number under [Reboot]: 100 and 101 for the card reset, 102 for reboot
    // and configuration reset.
    ReadProfileString(QStringLiteral("Reboot"), QString::number(id), name);
    if (name.isEmpty())
        CDataCollectionMgr::ReportBackgroundError(
            device.GetName(), device.GetIPAddress(),
            QStringLiteral("The settings file binds no object to control %1 of \"Reboot\"")
                .arg(id));
    return name;
}

} // namespace

CCtvObject::CCtvObject(QObject *parent)
    : QObject(parent), m_cardStates(std::make_unique<CCardStates>())
{
    CreateCollectors();
}

CCtvObject::CCtvObject(const QString &cvwFile, const QString &name, const QString &chassisName,
                       QObject *parent)
    : QObject(parent), m_cvwFile(cvwFile), m_chassisName(chassisName), m_name(name),
      m_cardStates(std::make_unique<CCardStates>())
{
    // Collectors must exist first: LoadSettings ends in SetSnmpParams, which configures them.
    CreateCollectors();
    LoadSettings();
}

CCtvObject::~CCtvObject()
{
    // Each collector takes its session and hidden controls with it; later answers are dropped.
    m_cmCollector.reset();
    m_cardCollector.reset();
    m_lqbResetMgr.reset();
    m_rebootMgr.reset();
    // Cards and statistics tables go only after every collector.
    DeleteLqbs();
    m_countSet.reset();
    m_modemSet.reset();
}

void CCtvObject::CreateCollectors()
{
    m_cmCollector = std::make_unique<CCmtsCmDataCollectionMgr>(this);
    m_cardCollector = std::make_unique<CCmtsDataCollectionMgr>(this);
    m_lqbResetMgr = std::make_unique<CDeviceRebootMgr>();
    m_rebootMgr = std::make_unique<CDeviceRebootMgr>();
    // Separate managers and slots let a card-reset completion be told from a reboot one.
    connect(m_lqbResetMgr.get(), &CDeviceRebootMgr::setEnded, this, &CCtvObject::cardResetEnded);
    connect(m_rebootMgr.get(), &CDeviceRebootMgr::setEnded, this, &CCtvObject::rebootEnded);
}

void CCtvObject::LoadSettings()
{
    // The device's section is the chassis name and device name joined by '_'.
    const QString section = m_chassisName + QLatin1Char('_') + m_name;
    auto text = [&](const char *key) {
        // Each text is cut to 2047 characters.
        return profile::readString(m_cvwFile, section, QLatin1String(key)).left(2047);
    };
    const QString ip = text("IPADDRESS");
    const QString read = text("RCOMMUNITY");
    const QString rw = text("RWCOMMUNITY");
    m_devType = profile::readInt(m_cvwFile, section, QStringLiteral("DEV_TYPE"), 0);
    const int logTimer = profile::readInt(m_cvwFile, section, QStringLiteral("LogTimer"), 0);
    // A LogTimer below 1, or missing, keeps the current interval.
    if (logTimer >= 1)
        m_logTimer = logTimer;
    SetSnmpParams(ip, read, rw);
}

void CCtvObject::SetSnmpParams(const QString &ip, const QString &readCommunity,
                               const QString &rwCommunity)
{
    m_ip = ip;
    m_rwCommunity = rwCommunity;
    m_readCommunity = readCommunity;
    // Polls read with the read community; the reset and reboot SETs write with the read-write one.
    for (CDataCollectionMgr *poller : {static_cast<CDataCollectionMgr *>(m_cardCollector.get()),
                                       static_cast<CDataCollectionMgr *>(m_cmCollector.get())}) {
        poller->SetIPAddress(ip);
        poller->SetCommunity(readCommunity);
        poller->SetDeviceName(m_name);
    }
    for (CDeviceRebootMgr *setter : {m_lqbResetMgr.get(), m_rebootMgr.get()}) {
        setter->SetIPAddress(ip);
        setter->SetCommunity(rwCommunity);
        setter->SetDeviceName(m_name);
    }
}

void CCtvObject::PollTimedOut()
{
    // Only the first timeout is reported; later ones return here while m_silenceReported stays
    // set.
    if (m_silenceReported)
        return;
    m_silenceReported = true;
    CDataCollectionMgr::ReportBackgroundError(m_name, m_ip, loadString(8));
}

void CCtvObject::SetCommunity(const QString &community)
{
    // One community serves both the polls and the SETs.
    SetSnmpParams(m_ip, community, community);
}

void CCtvObject::StartStatus()
{
    // Polls read with the read community; the reset and reboot SETs write with the read-write one.
    CCmtsCmDataCollectionMgr *modems = m_cmCollector.get();
    // A collector without a community gets no session and no poll.
    if (!modems->GetCommunity().isEmpty()) {
        modems->CreateSession();
        modems->Collect();
        // The statistics log runs with the modem polls, at the device's interval.
        if (!modems->IsLogTimerRunning())
            modems->SetLogInterval(m_logTimer);
    }
    CCmtsDataCollectionMgr *cards = m_cardCollector.get();
    if (!cards->GetCommunity().isEmpty()) {
        cards->CreateSession();
        cards->Collect();
    }
    // The setters only open sessions here; they send when ResetLqb, Reboot or ResetConfiguration
    // is called.
    for (CDeviceRebootMgr *setter : {m_lqbResetMgr.get(), m_rebootMgr.get()}) {
        if (!setter->GetCommunity().isEmpty())
            setter->CreateSession();
    }
}

void CCtvObject::Refresh()
{
    m_cmCollector->CollectNow();
    m_cardCollector->CollectNow();
}

void CCtvObject::RefreshCms()
{
    m_cmCollector->Collect();
}

bool CCtvObject::ResetLqb(const QString &slot)
{
    // Two bindings in one SET: the slot to the object of control 100, and the reset action to that
    // of control 101.
    return m_lqbResetMgr->SendDeviceSet(
        {{rebootObject(*this, 100), slot}, {rebootObject(*this, 101), QStringLiteral("resetLQB")}});
}

bool CCtvObject::Reboot()
{
    return m_rebootMgr->SendDeviceSet({{rebootObject(*this, 102), QStringLiteral("reboot")}});
}

bool CCtvObject::ResetConfiguration()
{
    // Same object as Reboot, with a different value.
    return m_rebootMgr->SendDeviceSet(
        {{rebootObject(*this, 102), QStringLiteral("resetConfiguration")}});
}

void CCtvObject::SetVersionText(const QString &text)
{
    m_versionText = text;
    // The text is split at '/' into the CTV, NIC and modulator versions.
    SplitThree(text, QLatin1Char('/'), m_ctvVersion, m_nicVersion, m_modulatorVersion);
}

bool CCtvObject::IsMaster() const
{
    // True only after an update whose rows held a master row, since UpdateCards clears the type
    // first.
    return m_masterCardType == kMasterType;
}

void CCtvObject::SetSlotInfoKnown(bool known)
{
    if (m_slotInfoKnown == known)
        return;
    // Emits only on a change.
    m_slotInfoKnown = known;
    emit slotInfoKnownChanged(known);
}

CLQBObject *CCtvObject::FindLqb(const QString &name) const
{
    // Linear search; the first card of the name wins, removed ones included.
    for (CLQBObject *card : m_cards) {
        if (card->GetName() == name)
            return card;
    }
    return nullptr;
}

quint64 CCtvObject::CardListChanges() const
{
    return m_cardStates->ListChanges();
}

void CCtvObject::ClearChannelFlags()
{
    for (CLQBObject *card : m_cards)
        card->ClearChannelFlags();
}

void CCtvObject::ClearCardInfo()
{
    m_versionText.clear();
    m_masterSlot.clear();
    m_masterCardType.clear();
}

void CCtvObject::DeleteLqbs()
{
    qDeleteAll(m_cards);
    m_cards.clear();
}

void CCtvObject::UpdateCardsFromRows(const QStringList &cardRows, const QStringList &channelRows)
{
    QList<CCardRow> cards;
    for (const QString &row : cardRows) {
        const RowFields f = splitRow(row);
        // The views are copied into QStrings before the row they point into is left; the fields
        // are slot, type and ident.
        cards.append({f.first.toString(), f.second.toString(), f.third.toString()});
    }
    QList<CChannelRow> channels;
    for (const QString &row : channelRows) {
        const RowFields f = splitRow(row);
        // The fields are slot, channel and state.
        channels.append({f.first.toString(), f.second.toString(), f.third.toString()});
    }
    UpdateCards(cards, channels);
}

void CCtvObject::UpdateCards(const QList<CCardRow> &cardRows, const QList<CChannelRow> &channelRows)
{
    // Cleared first so a poll without a master row leaves version, slot and type empty.
    ClearCardInfo();
    if (const CCardRow *master = m_cardStates->Refresh(m_cards, cardRows, channelRows)) {
        SetVersionText(master->ident);
        m_masterSlot = master->slot;
        m_masterCardType = kMasterType;
    }
}

void CCtvObject::AddCm(const CCmEntry &entry)
{
    m_cms.append(entry);
    const int status = entry.GetStatus();
    // A status outside 0..kStatusCount-1 is listed but counted nowhere.
    if (status >= 0 && status < kStatusCount)
        ++m_counts[status];
}

void CCtvObject::SnapshotCms()
{
    m_snapshot = m_cms;
    m_snapshotCounts = m_counts;
}

void CCtvObject::ClearCms()
{
    // The snapshot keeps the last full list while the next poll refills m_cms.
    SnapshotCms();
    m_cms.clear();
    m_counts.fill(0);
    m_cmPosition = 0;
}

void CCtvObject::DropCms()
{
    // Unlike ClearCms, the snapshot is left as it was.
    m_cms = {};
    m_counts.fill(0);
    m_cmPosition = 0;
}

void CCtvObject::GetFirstCmPosition()
{
    m_cmPosition = 0;
}

bool CCtvObject::GetNextCm(CCmEntry &entry)
{
    if (m_cmPosition < 0 || m_cmPosition >= m_cms.size())
        return false;
    // Copies the entry and advances; false once past the last.
    entry = m_cms.at(m_cmPosition++);
    return true;
}

int CCtvObject::GetCmCount(int status) const
{
    // kInvalidCount for a status outside the counted range.
    return status >= 0 && status < kStatusCount ? m_counts[status] : kInvalidCount;
}

int CCtvObject::GetSnapshotCount(int status) const
{
    return status >= 0 && status < kStatusCount ? m_snapshotCounts[status] : kInvalidCount;
}

void CCtvObject::SetLogTimer(int minutes)
{
    m_logTimer = minutes;
    // Only a running log timer is re-armed; otherwise StartStatus applies the interval.
    if (m_cmCollector && m_cmCollector->IsLogTimerRunning())
        m_cmCollector->SetLogInterval(minutes);
}

bool CCtvObject::OpenTables(CDatabase *database, QString *error)
{
    m_database = database;
    m_countSet.reset();
    m_modemSet.reset();
    // No tables without an open database; this still succeeds and LogCounts then writes nothing.
    if (!database || !database->IsOpen())
        return true;
    m_countSet = std::make_unique<CCmCountRecSet>(database);
    m_modemSet = std::make_unique<CCmtsCmStatRSet>(database);
    return OpenStatisticsTables(*m_countSet, *m_modemSet, error);
}

StatisticsLog CCtvObject::StatisticsOfLastPoll() const
{
    // The last finished poll: while one runs, the list holds only its first rows.
    const bool polling = m_cmCollector && m_cmCollector->IsPolling();
    const QList<CCmEntry> &modems = polling ? m_snapshot : m_cms;
    const std::array<int, kStatusCount> &counts = polling ? m_snapshotCounts : m_counts;
    StatisticsLog log;
    log.ctvAddress = m_ip;
    log.time = m_lastLogTime;
    // Counts of statuses 2, 3 and 6: Ranging, Ranging Aborted and Registration Complete in
    // RegistrationStatusText.
    log.ranging = counts[2];
    log.rangingAborted = counts[3];
    log.registered = counts[6];
    log.modems = modems;
    return log;
}

bool CCtvObject::LogCounts(QString *error)
{
    if (!m_database || !m_database->IsOpen() || !m_countSet || !m_modemSet)
        return true;
    // Stamped before the log is built so it carries this time.
    m_lastLogTime = QDateTime::currentDateTime();
    return WriteStatisticsLog(*m_database, *m_countSet, *m_modemSet, StatisticsOfLastPoll(), error);
}

void CCtvObject::LogAndRearm()
{
    LogStatistics();
    // Re-armed only when the modem collector has a community and a session.
    if (m_cmCollector && !m_cmCollector->GetCommunity().isEmpty() && m_cmCollector->HasSession())
        m_cmCollector->SetLogInterval(m_logTimer);
}

void CCtvObject::LogStatistics()
{
    // A file slower than the interval: the tick is dropped rather than queued behind the log still
    // being written, so that copies of the modem list never pile up.
    if (m_statisticsPending) {
        CDataCollectionMgr::ReportBackgroundError(
            m_name, m_ip,
            QStringLiteral("Statistics not logged: the previous log is still being written"));
        return;
    }
    m_lastLogTime = QDateTime::currentDateTime();
    // Set before queueing and cleared only by the callback, so at most one queued log is in
    // flight.
    m_statisticsPending = true;
    QueueStatisticsLog(
        stats::DatabasePath(), StatisticsOfLastPoll(),
        [device = QPointer<CCtvObject>(this), name = m_name, ip = m_ip](const QString &error) {
            if (device)
                device->m_statisticsPending = false;
            if (!error.isEmpty())
                CDataCollectionMgr::ReportBackgroundError(name, ip, error);
        });
}
