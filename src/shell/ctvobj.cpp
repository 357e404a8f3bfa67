/*
 * Keeps one device's SNMP settings, four hidden collector and setter windows, its upstream cards
 * and their channels, the polled modem list with per-status counts, and the statistics it writes
 * to a database. The constructor creates the collectors and LoadSettings hands them the address
 * and communities through SetSnmpParams. StartStatus then builds each hidden window's controls and
 * session, but a collector with an empty community is skipped, so the settings must come first.
 * Poll results come back as list rows that UpdateCards turns into CLQBObject cards, and modems
 * arrive through AddCm. LogAndRearm writes the counts and modems in one transaction and restarts
 * the log interval.
 */
#include "shell/ctvobj.h"

#include "platform/controls.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "platform/wndclass.h"
#include "shell/datacollectionmgr.h"
#include "shell/statsdb.h"
#include "snmpui/snmpcmb.h"
#include "snmpui/snmpedit.h"
#include "snmpui/snmplsb.h"

#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QSet>

namespace {

// Matched against the second field of a card row: the master row carries the version text, and
// only upstream rows become cards.
const QString kMasterType = QStringLiteral("masterCableTovrinhubline");
const QString kUpstreamType = QStringLiteral("upstreamManagementCard");

// Slot, type and ident (or slot, channel and state): the third field is all after the second TAB.
struct RowFields
{
    QString first;
    QString second;
    QString third;
};

// Missing tabs leave later fields empty, and later tabs stay in the third field. "7" gives first
// "7"; "7\tconnect" gives second "connect"; "3\tup\tid\tx" gives third "id\tx".
RowFields splitRow(const QString &row)
{
    RowFields f;
    const qsizetype tab1 = row.indexOf(QLatin1Char('\t'));
    if (tab1 < 0) {
        f.first = row;
        return f;
    }
    f.first = row.left(tab1);
    const qsizetype tab2 = row.indexOf(QLatin1Char('\t'), tab1 + 1);
    if (tab2 < 0) {
        f.second = row.mid(tab1 + 1);
        return f;
    }
    f.second = row.mid(tab1 + 1, tab2 - tab1 - 1);
    f.third = row.mid(tab2 + 1);
    return f;
}

} // namespace

// No settings are loaded here, so the communities stay empty and StartStatus creates nothing until
// SetSnmpParams or SetCommunity gives them a value.
CCtvObject::CCtvObject(QObject *parent) : QObject(parent)
{
    CreateCollectors();
}

CCtvObject::CCtvObject(const QString &cvwFile, const QString &name, const QString &chassisName,
                       QObject *parent)
    : QObject(parent), m_cvwFile(cvwFile), m_chassisName(chassisName), m_name(name)
{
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
    // Removes the cards this object owns only after the collectors are gone, then drops the record
    // sets.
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
}

// The section is the chassis name and device name joined by an underscore. Each string is cut to
// 2047 characters. A LogTimer below 1, such as a missing key read as 0, keeps the current
// m_logTimer.
void CCtvObject::LoadSettings()
{
    const QString section = m_chassisName + QLatin1Char('_') + m_name;
    auto text = [&](const char *key) {
        return profile::readString(m_cvwFile, section, QLatin1String(key)).left(2047);
    };
    const QString ip = text("IPADDRESS");
    const QString read = text("RCOMMUNITY");
    const QString rw = text("RWCOMMUNITY");
    m_devType = profile::readInt(m_cvwFile, section, QStringLiteral("DEV_TYPE"), 0);
    const int logTimer = profile::readInt(m_cvwFile, section, QStringLiteral("LogTimer"), 0);
    if (logTimer >= 1)
        m_logTimer = logTimer;
    SetSnmpParams(ip, read, rw);
}

void CCtvObject::SetSnmpParams(const QString &ip, const QString &readCommunity,
                               const QString &rwCommunity)
{
    // The same address and device name go to all four windows; only the community differs between
    // polls and SETs.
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

// Only the first timeout is reported while m_silenceReported stays set, so a silent device does
// not raise one report per poll.
void CCtvObject::PollTimedOut()
{
    if (m_silenceReported)
        return;
    m_silenceReported = true;
    CDataCollectionMgr::ReportBackgroundError(m_name, m_ip, loadString(8));
}

// Uses one community for both reading and writing.
void CCtvObject::SetCommunity(const QString &community)
{
    SetSnmpParams(m_ip, community, community);
}

namespace {

// Every hidden window gets control id 100 and a caption.
void prepareWindow(CDataCollectionMgr *window, const QString &caption)
{
    window->setWindowTitle(caption);
    setControlId(window, 100);
}

// The list stays hidden: it only holds the rows the collector fills, which UpdateCards reads back.
CSnmpListBox *addList(CDataCollectionMgr *window, int id)
{
    auto *list = new CSnmpListBox(window, id);
    list->hide();
    window->AddControl(list);
    return list;
}

QComboBox *addCombo(CDataCollectionMgr *window, int id)
{
    auto *combo = new QComboBox(window);
    setWindowClassName(combo, "ComboBox");
    setControlId(combo, id);
    combo->hide();
    window->AddControl(combo);
    return combo;
}

} // namespace

// Each step returns early when its manager has no community. A repeated call reuses existing
// sessions, and the two status windows collect again.
void CCtvObject::StartStatus()
{
    CreateCmStatusWindow();
    CreateCardStatusWindow();
    CreateLqbResetWindow();
    CreateRebootWindow();
}

// The modem rows go into list 5000. Collect runs on every call, even when the session already
// exists.
void CCtvObject::CreateCmStatusWindow()
{
    CCmtsCmDataCollectionMgr *mgr = m_cmCollector.get();
    if (mgr->GetCommunity().isEmpty())
        return;
    if (!mgr->HasSession()) {
        prepareWindow(mgr, QStringLiteral("CMTS Cm Connection Status"));
        m_cmList = addList(mgr, 5000);
        mgr->CreateSession();
    }
    mgr->Collect();
    // The statistics log runs with the modem polls, at the device's interval.
    if (!mgr->IsLogTimerRunning())
        mgr->SetLogInterval(m_logTimer);
}

// Channel rows go to list 100 and card rows to list 101, which is the pair UpdateCards reads.
void CCtvObject::CreateCardStatusWindow()
{
    CCmtsDataCollectionMgr *mgr = m_cardCollector.get();
    if (mgr->GetCommunity().isEmpty())
        return;
    if (!mgr->HasSession()) {
        prepareWindow(mgr, QStringLiteral("Lqb Connection Status"));
        m_channelList = addList(mgr, 100);
        m_cardList = addList(mgr, 101);
        mgr->CreateSession();
    }
    mgr->Collect();
}

// The session is made once. Edit 100 takes the slot and combo 101 the command, and ResetLqb fills
// both before its SET.
void CCtvObject::CreateLqbResetWindow()
{
    CDeviceRebootMgr *mgr = m_lqbResetMgr.get();
    if (mgr->GetCommunity().isEmpty() || mgr->HasSession())
        return;
    prepareWindow(mgr, QStringLiteral("Reboot"));
    auto *edit = new QLineEdit(mgr);
    setWindowClassName(edit, "Edit");
    setControlId(edit, 100);
    edit->hide();
    mgr->AddControl(edit);
    m_slotEdit = edit;
    m_lqbResetCombo = addCombo(mgr, 101);
    mgr->CreateSession();
}

// Only a command combo, id 102, is needed; Reboot and ResetConfiguration choose its text.
void CCtvObject::CreateRebootWindow()
{
    CDeviceRebootMgr *mgr = m_rebootMgr.get();
    if (mgr->GetCommunity().isEmpty() || mgr->HasSession())
        return;
    prepareWindow(mgr, QStringLiteral("Reboot"));
    m_rebootCombo = addCombo(mgr, 102);
    mgr->CreateSession();
}

// Both pollers are asked to collect now, whereas RefreshCms only starts an ordinary modem
// collection.
void CCtvObject::Refresh()
{
    m_cmCollector->CollectNow();
    m_cardCollector->CollectNow();
}

void CCtvObject::RefreshCms()
{
    m_cmCollector->Collect();
}

void CCtvObject::AddCmListener(QObject *window)
{
    m_cmCollector->AddListener(window);
}

void CCtvObject::RemoveCmListener(QObject *window)
{
    m_cmCollector->RemoveListener(window);
}

void CCtvObject::AddStatusListener(QObject *window)
{
    m_cardCollector->AddListener(window);
}

void CCtvObject::RemoveStatusListener(QObject *window)
{
    m_cardCollector->RemoveListener(window);
}

void CCtvObject::SetLqbResetNotify(QObject *window, LPARAM context)
{
    m_lqbResetMgr->SetNotify(window, context);
}

void CCtvObject::SetRebootNotify(QObject *window, LPARAM context)
{
    m_rebootMgr->SetNotify(window, context);
}

// Selects the command label in a bound combo and marks it for the next SET.
bool CCtvObject::SelectCommand(QComboBox *combo, const QString &label)
{
    // A combo that is not bound as a CSnmpComboBox returns false without selecting or marking
    // anything.
    auto *bound = dynamic_cast<CSnmpComboBox *>(CSnmpControl::FromWindow(combo));
    if (!bound)
        return false;
    bound->SelectText(label);
    bound->SetModify(true);
    return true;
}

// The slot is written and marked only when the session, the edit's binding and the combo's binding
// all exist. SendDeviceSet runs either way and its result is returned.
bool CCtvObject::ResetLqb(const QString &slot)
{
    auto *edit = dynamic_cast<CSnmpEdit *>(CSnmpControl::FromWindow(m_slotEdit.data()));
    if (m_lqbResetMgr->HasSession() && edit && SelectCommand(m_lqbResetCombo, QStringLiteral("resetLQB"))) {
        m_slotEdit->setText(slot);
        edit->SetModify(true);
    }
    return m_lqbResetMgr->SendDeviceSet();
}

// Without a session no command is selected, yet SendDeviceSet is still called and its result
// returned.
bool CCtvObject::Reboot()
{
    if (m_rebootMgr->HasSession())
        SelectCommand(m_rebootCombo, QStringLiteral("reboot"));
    return m_rebootMgr->SendDeviceSet();
}

bool CCtvObject::ResetConfiguration()
{
    if (m_rebootMgr->HasSession())
        SelectCommand(m_rebootCombo, QStringLiteral("resetConfiguration"));
    return m_rebootMgr->SendDeviceSet();
}

// A missing list yields no rows. Rows are read in list order, which UpdateCardsFromRows depends on
// for channel order.
void CCtvObject::UpdateCards()
{
    auto rows = [](const CSnmpListBox *list) {
        QStringList out;
        for (int i = 0; list && i < list->GetCount(); ++i)
            out << list->GetText(i);
        return out;
    };
    UpdateCardsFromRows(rows(m_cardList.data()), rows(m_channelList.data()));
}

// Splits on '/' into three fields, for example "a/b/c" gives the CTV, NIC and modulator versions
// in that order.
void CCtvObject::SetVersionText(const QString &text)
{
    m_versionText = text;
    SplitThree(text, QLatin1Char('/'), m_ctvVersion, m_nicVersion, m_modulatorVersion);
}

// True only when the last UpdateCardsFromRows saw a master row, since ClearCardInfo empties the
// type first.
bool CCtvObject::IsMaster() const
{
    return m_masterCardType == kMasterType;
}

// The signal fires only on a real change, so listeners are not told twice.
void CCtvObject::SetSlotInfoKnown(bool known)
{
    if (m_slotInfoKnown == known)
        return;
    m_slotInfoKnown = known;
    emit slotInfoKnownChanged(known);
}

CLQBObject *CCtvObject::FindLqb(const QString &name) const
{
    for (CLQBObject *card : m_cards) {
        if (card->GetName() == name)
            return card;
    }
    return nullptr;
}

void CCtvObject::ClearChannelFlags()
{
    for (CLQBObject *card : m_cards)
        card->ClearChannelFlags();
}

// Cards are matched by name. Absent ones are marked, not deleted, and stay in m_cards.
void CCtvObject::MarkRemovedLqbs(const QList<CLQBObject *> &reported)
{
    QSet<QString> seen;
    for (const CLQBObject *r : reported)
        seen.insert(r->GetName());
    for (CLQBObject *card : m_cards) {
        if (!seen.contains(card->GetName()))
            card->MarkRemoved();
    }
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

// Example: channel rows "3\t1\tconnect" and "3\t2\tconnect" give connected["3"] = ["1","2"]. Card
// row "3\tupstreamManagementCard\tX" then finds or creates card "3", activates channels 1 and 2,
// and adds it to reported twice. An upstream card with no connected channel is neither created nor
// reported, so an existing card of its slot is marked removed.
void CCtvObject::UpdateCardsFromRows(const QStringList &cardRows, const QStringList &channelRows)
{
    ClearCardInfo();
    ClearChannelFlags();
    // A device may report any number of rows: each list is read once, and the channels and cards
    // of a slot are found by their slot text, not by a search per card.
    QHash<QString, QStringList> connected; // slot -> its connected channels, in row order
    for (const QString &channelRow : channelRows) {
        const RowFields channel = splitRow(channelRow);
        if (channel.third == QLatin1String("connect"))
            connected[channel.first].append(channel.second);
    }
    QHash<QString, CLQBObject *> bySlot;
    // The list is walked backwards so that an earlier card overwrites a later one of the same
    // name.
    for (qsizetype i = m_cards.size() - 1; i >= 0; --i)
        bySlot.insert(m_cards[i]->GetName(), m_cards[i]); // the first card of a name wins
    QList<CLQBObject *> reported;
    for (const QString &cardRow : cardRows) {
        const RowFields card = splitRow(cardRow);
        if (card.second == QLatin1String("empty"))
            continue;
        if (card.second == kMasterType) {
            SetVersionText(card.third);
            m_masterSlot = card.first;
            m_masterCardType = card.second;
            continue;
        }
        if (card.second != kUpstreamType)
            continue; // a type this console does not know
        for (const QString &channelNumber : connected.value(card.first)) {
            CLQBObject *lqb = bySlot.value(card.first);
            if (lqb) {
                lqb->SetName(card.first);
            } else {
                // A new card is also put into bySlot, so a second connected channel of the same
                // slot finds it instead of making a duplicate.
                lqb = new CLQBObject(card.first, card.third);
                m_cards.append(lqb);
                bySlot.insert(card.first, lqb);
            }
            lqb->ActivateChannel(channelNumber);
            lqb->SetIdent(card.third);
            reported.append(lqb);
        }
    }
    MarkRemovedLqbs(reported);
}

// A status outside 0 to kStatusCount-1 still adds the modem to the list but changes no count.
void CCtvObject::AddCm(const CCmEntry &entry)
{
    m_cms.append(entry);
    const int status = entry.GetStatus();
    if (status >= 0 && status < kStatusCount)
        ++m_counts[status];
}

void CCtvObject::SnapshotCms()
{
    m_snapshot = m_cms;
    m_snapshotCounts = m_counts;
}

// The snapshot is taken before clearing, so LogCounts during a poll still has the last complete
// list and counts.
void CCtvObject::ClearCms()
{
    SnapshotCms();
    m_cms.clear();
    m_counts.fill(0);
    m_cmPosition = 0;
}

void CCtvObject::GetFirstCmPosition()
{
    m_cmPosition = 0;
}

// Walks m_cms from the position set by GetFirstCmPosition or ClearCms, and returns false past the
// end.
bool CCtvObject::GetNextCm(CCmEntry &entry)
{
    if (m_cmPosition < 0 || m_cmPosition >= m_cms.size())
        return false;
    entry = m_cms.at(m_cmPosition++);
    return true;
}

// A status out of range gives kInvalidCount rather than indexing past the array.
int CCtvObject::GetCmCount(int status) const
{
    return status >= 0 && status < kStatusCount ? m_counts[status] : kInvalidCount;
}

int CCtvObject::GetSnapshotCount(int status) const
{
    return status >= 0 && status < kStatusCount ? m_snapshotCounts[status] : kInvalidCount;
}

// The value is always stored, but it takes effect at once only when the log timer runs; otherwise
// it is used at the next start or rearm.
void CCtvObject::SetLogTimer(int minutes)
{
    m_logTimer = minutes;
    if (m_cmCollector && m_cmCollector->IsLogTimerRunning())
        m_cmCollector->SetLogInterval(minutes);
}

// The old sets are dropped first. A null or closed database returns true with no sets, which makes
// LogCounts skip. The first table that fails to open stops the call with "text: error" in error.
bool CCtvObject::OpenTables(CDatabase *database, QString *error)
{
    m_database = database;
    m_countSet.reset();
    m_modemSet.reset();
    if (!database || !database->IsOpen())
        return true;
    m_countSet = std::make_unique<CCmCountRecSet>(database);
    m_modemSet = std::make_unique<CCmtsCmStatRSet>(database);
    const struct
    {
        CRecordset *set;
        const char *text;
    } tables[] = {{m_countSet.get(), "Database Error while opening the CM Count Table"},
                  {m_modemSet.get(), "Database Error while opening the CMTS CM Statistic Table"}};
    for (const auto &t : tables) {
        if (!t.set->Open()) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(QLatin1String(t.text), t.set->LastError());
            return false;
        }
    }
    return true;
}

// Writes nothing, and reports success, when the database or either set is missing.
bool CCtvObject::LogCounts(QString *error)
{
    if (!m_database || !m_database->IsOpen() || !m_countSet || !m_modemSet)
        return true;
    m_lastLogTime = QDateTime::currentDateTime();
    // The last finished poll: while one runs, the list holds only its first rows.
    const bool polling = m_cmCollector && m_cmCollector->IsPolling();
    const QList<CCmEntry> &modems = polling ? m_snapshot : m_cms;
    const std::array<int, kStatusCount> &counts = polling ? m_snapshotCounts : m_counts;
    auto fail = [&](const QString &reason) {
        m_database->Rollback();
        if (error)
            *error = QStringLiteral("Statistics not logged: %1").arg(reason);
        return false;
    };
    // Everything is written in one transaction: a failure at the count row, any modem row or the
    // commit rolls it all back and returns false with the reason.
    if (!m_database->BeginTrans())
        return fail(m_database->LastError());
    CCmCountRecSet &c = *m_countSet;
    c.AddNew();
    c.SetField(CCmCountRecSet::CMTSIP, m_ip);
    c.SetField(CCmCountRecSet::CmCount_Rec_Time, m_lastLogTime);
    // The count columns take fixed entries of the status counts chosen for this table.
    c.SetField(CCmCountRecSet::RegCmCount, counts[6]);
    c.SetField(CCmCountRecSet::RngAbortCmCount, counts[3]);
    c.SetField(CCmCountRecSet::RngCmCount, counts[2]);
    if (!c.Update())
        return fail(c.LastError());
    CCmtsCmStatRSet &m = *m_modemSet;
    for (const CCmEntry &e : modems) {
        // The modems' communities are never written.
        m.AddNew();
        m.SetField(CCmtsCmStatRSet::CCmST_IP, m_ip);
        m.SetField(CCmtsCmStatRSet::CCmST_Rec_Time, m_lastLogTime);
        m.SetField(CCmtsCmStatRSet::CCmST_CmIP, e.GetIPAddress());
        m.SetField(CCmtsCmStatRSet::CCmST_CmMAC, e.GetMacAddress());
        m.SetField(CCmtsCmStatRSet::CCmST_CmRType, e.GetModemType());
        m.SetField(CCmtsCmStatRSet::CCmST_CmRegState, e.GetStatus());
        m.SetField(CCmtsCmStatRSet::CCmST_DwnIdx, e.GetDownIndex());
        m.SetField(CCmtsCmStatRSet::CCmST_UpIdx, e.GetUpIndex());
        m.SetField(CCmtsCmStatRSet::CCmST_SlotNum, e.GetSlot());
        m.SetField(CCmtsCmStatRSet::CCmST_ChanNum, e.GetChannel());
        m.SetField(CCmtsCmStatRSet::CCmST_RngCount, e.GetRangingCount());
        m.SetField(CCmtsCmStatRSet::CCmST_RegCount, e.GetRegistrationCount());
        m.SetField(CCmtsCmStatRSet::CCmST_DropOffs, e.GetDropOffs());
        m.SetField(CCmtsCmStatRSet::CCmST_RegStateText, RegistrationStatusText(e.GetStatus()));
        // Types 0, 2 and 4 get the telco text. Any other type names its slot and channel, for
        // example slot 3 channel 1 gives "2 Way - Slot Number: 3 Channel: 1".
        const int type = e.GetModemType();
        m.SetField(CCmtsCmStatRSet::CCmST_CmTypeText,
                   type == 0 || type == 2 || type == 4
                       ? QStringLiteral(" Telco Return Modem ")
                       : QStringLiteral("2 Way - Slot Number: %1 Channel: %2").arg(e.GetSlot()).arg(e.GetChannel()));
        if (!m.Update())
            return fail(m.LastError());
    }
    if (!m_database->CommitTrans())
        return fail(m_database->LastError());
    return true;
}

// The interval is re-armed only for a collector with a community and a session, so logging alone
// never starts a timer for an unconfigured device.
void CCtvObject::LogAndRearm()
{
    LogStatistics();
    if (m_cmCollector && !m_cmCollector->GetCommunity().isEmpty() && m_cmCollector->HasSession())
        m_cmCollector->SetLogInterval(m_logTimer);
}

void CCtvObject::LogStatistics()
{
    QString error;
    CDatabase *database = StatisticsDatabase(&error);
    // Tables are reopened when the database changed or a set is missing or closed. OpenTables
    // creates both sets together, so a present count set means the modem set exists.
    if (database && (database != m_database || !m_countSet || !m_countSet->IsOpen() || !m_modemSet->IsOpen()))
        OpenTables(database, &error);
    // Any earlier error, from finding the database or opening the tables, skips logging; every
    // error is then reported in the background.
    if (database && error.isEmpty())
        LogCounts(&error);
    if (!error.isEmpty())
        CDataCollectionMgr::ReportBackgroundError(m_name, m_ip, error);
}
