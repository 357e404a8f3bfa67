// The collectors against simulated CTVs, without a window: a view of a thousand CTVs is polled
// within the usual limit of open files, a refresh during a walk restarts nothing, the reset and
// reboot SETs reach the device, a card poll with a refused walk is a time-out, modem rows keep
// their cells, and the collectors walk and set what the settings file binds.
#include "comm/pelmsnmp.h"
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "device/datacollectionmgr.h"
#include "device/labview.h"
#include "device/pollear.h"
#include "device/profileobject.h"
#include "peers/peers.h"
#include "platform/winmsg.h"
#include "support/programfoldercore.h"

#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kWaitMs = 60000;
const QString kCards = QStringLiteral("1.3.6.1.4.1.32473.4");

QString snmpValue(const SimPeer &sim, const QString &oid)
{
    const ToolResult r = runTool(QStringLiteral("snmpget"), {QStringLiteral("-v1"), QStringLiteral("-c"),
                                                               QStringLiteral("public"), QStringLiteral("-On"),
                                                               QStringLiteral("-Oqv"), sim.target(), oid});
    return QString::fromLatin1(r.out).trimmed();
}

class Collectors : public ProgramFolderCoreTest
{
protected:
    void SetUp() override { useInstallation(dataFile("TOVAPP.INI")); }
    // The settings given and the installation's dictionary in the program folder, as the console
    // starts with them.
    void useInstallation(const QByteArray &settings)
    {
        useProgramFolder(settings, dataFile("OID.INI"));
        CPelmSNMP::LoadWinSNMPDLL();
    }
    // What a test changed for the whole program is put back however it ended.
    void TearDown() override
    {
        CDataCollectionMgr::SetErrorReporter({});
        CPelmSNMP::SetTimeoutForTesting(0);
    }
    // The lines the collectors report from now on, kept in `reported`.
    void recordBackgroundErrors()
    {
        CDataCollectionMgr::SetErrorReporter([this](const QString &line) { reported << line; });
    }
    // A chassis view of one chassis with the given CTVs: name, then target ("" never polled).
    QString writeView(const QString &file, const QList<QPair<QString, QString>> &ctvs)
    {
        return dir.write(file, labView(ctvs));
    }
    static CCtvObject *device(const CProfileObject &view, int n)
    {
        return view.GetCmtsList()[0]->GetCtvList()[n];
    }

    QStringList reported;
};

// A chassis view of a thousand CTVs opens and is polled, twice, within the usual limit of 1024 open
// files: every CTV's polls reach the (silent) device and end in its time-out. The event loop runs
// while the polls start, at the open and at the refresh, before the last CTV's has started.
TEST_F(Collectors, AThousandCtvsArePolledWithinTheUsualLimitOfOpenFiles)
{
    SimPeer dropped(SimPeer::Options().drop());
    ASSERT_TRUE(dropped.isReady());
    constexpr int kCtvs = 1000;
    QList<QPair<QString, QString>> ctvs;
    for (int i = 1; i <= kCtvs; ++i)
        ctvs.append({QStringLiteral("ctv%1").arg(i), dropped.target()});
    const QString file = writeView("many.cvw", ctvs);
    recordBackgroundErrors();
    const QStringList &lines = reported;
    CPelmSNMP::SetTimeoutForTesting(1500);
    struct FileLimit
    {
        rlimit saved{};
        FileLimit()
        {
            getrlimit(RLIMIT_NOFILE, &saved);
            rlimit lowered = saved;
            lowered.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 1024);
            setrlimit(RLIMIT_NOFILE, &lowered);
        }
        ~FileLimit() { setrlimit(RLIMIT_NOFILE, &saved); }
    } limit;

    QString fault;
    const std::unique_ptr<CProfileObject> view = CProfileObject::Open(file, &fault);
    ASSERT_TRUE(view) << fault.toStdString();
    // Set before the polls start, a timer fires once the event loop runs again, after the first
    // slice of starts.
    const auto startsLeftAtNextEvent = [&view] {
        auto left = std::make_shared<int>(-1);
        QTimer::singleShot(0, [&view, left] { *left = view->PendingStarts(); });
        return left;
    };
    std::vector<std::unique_ptr<Ear>> status;
    for (int i = 0; i < kCtvs; ++i)
        status.push_back(std::make_unique<Ear>(*device(*view, i), Ear::Cards));
    const auto told = [&](const QString &what) {
        int n = 0;
        for (const auto &ear : status)
            n += ear->count(what);
        return n;
    };
    const auto allIdle = [&] {
        for (int i = 0; i < kCtvs; ++i) {
            if (device(*view, i)->CmCollector()->IsBusy()
                || device(*view, i)->CardCollector()->Session()->IsBusy())
                return false;
        }
        return true;
    };
    std::shared_ptr<int> left = startsLeftAtNextEvent();
    view->StartStatus();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return told("cards timeout") == round * kCtvs && allIdle(); }, kWaitMs));
        EXPECT_GT(*left, 0) << "every CTV's polls started before the event loop ran again";
        if (round == 1) {
            left = startsLeftAtNextEvent();
            view->Refresh();
        }
    }
    int heard = 0;
    for (const auto &ear : status)
        heard += int(ear->heard.size());
    EXPECT_EQ(heard, 2 * kCtvs);
    // Each CTV is named once, for its time-out; no poll failed for want of a socket.
    ASSERT_EQ(lines.size(), kCtvs);
    EXPECT_EQ(lines.first(), "ctv1 (" + dropped.target() + "): SNMP Request timed out");
    EXPECT_EQ(lines.filter(QStringLiteral("): SNMP Request timed out")).size(), kCtvs);
}

TEST_F(Collectors, RefreshDuringASlowWalkRestartsNothing)
{
    SimPeer slow(SimPeer::Options().cards(1).modems(20).delay(100));
    ASSERT_TRUE(slow.isReady());
    auto view = std::make_unique<CProfileObject>(writeView("slow.cvw", {{"slow", slow.target()}}));
    CCtvObject *ctv = device(*view, 0);
    Ear modems(*ctv, Ear::Modems);
    view->StartStatus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctv->CmList().size() >= 3; }, kWaitMs));
    ASSERT_TRUE(ctv->CmCollector()->IsBusy());
    const qsizetype sofar = ctv->CmList().size();
    ctv->Refresh();
    view->Refresh();
    EXPECT_GE(ctv->CmList().size(), sofar); // nothing cleared
    ASSERT_TRUE(QTest::qWaitFor([&] { return modems.count("modems done") == 1; }, kWaitMs));
    EXPECT_EQ(ctv->CmList().size(), 20);
    EXPECT_EQ(ctv->GetCmCount(6) + ctv->GetCmCount(2), 20);
    QTest::qWait(500);
    EXPECT_EQ(modems.heard.size(), 1);

    // A view closed in the middle of a walk: its answers are dropped.
    ctv->Refresh();
    ASSERT_TRUE(ctv->CmCollector()->IsBusy());
    view.reset();
    QTest::qWait(1000);
    EXPECT_EQ(modems.heard.size(), 1);
}

TEST_F(Collectors, ResetAndRebootReachTheDevice)
{
    SimPeer sim(SimPeer::Options().cards(2));
    SimPeer dropped(SimPeer::Options().drop());
    ASSERT_TRUE(sim.isReady() && dropped.isReady());
    CProfileObject view(writeView("ops.cvw", {{"live", sim.target()}, {"dead", dropped.target()}, {"none", ""}}));
    view.StartStatus();
    CCtvObject *live = view.GetCmtsList()[0]->GetCtvList()[0];
    CCtvObject *dead = view.GetCmtsList()[0]->GetCtvList()[1];
    CCtvObject *none = view.GetCmtsList()[0]->GetCtvList()[2];
    std::vector<std::unique_ptr<Ear>> ears;
    for (CCtvObject *d : {live, dead, none})
        ears.push_back(std::make_unique<Ear>(*d, Ear::Sets));
    // What the CTVs told since the last clear.
    const auto told = [&] {
        QStringList all;
        for (const auto &ear : ears)
            all += ear->heard;
        return all;
    };
    const auto clear = [&] {
        for (const auto &ear : ears)
            ear->heard.clear();
    };
    struct Op
    {
        const char *name;
        std::function<bool(CCtvObject *)> run;
        const char *told;
        const char *oid;
        const char *value;
    };
    const QList<Op> ops = {
        {"reboot", [](CCtvObject *d) { return d->Reboot(); }, "reboot done", ".5.0", "2"},
        {"factory defaults", [](CCtvObject *d) { return d->ResetConfiguration(); }, "reboot done",
         ".5.0", "3"},
        {"card reset", [](CCtvObject *d) { return d->ResetLqb("2"); }, "reset done", ".4.0", "2"},
    };
    for (const Op &op : ops) {
        SCOPED_TRACE(op.name);
        clear();
        ASSERT_TRUE(op.run(live));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !told().isEmpty(); }, kWaitMs));
        QTest::qWait(100); // nothing more comes
        EXPECT_EQ(told(), QStringList{op.told});
        EXPECT_EQ(snmpValue(sim, kCards + op.oid), op.value);
    }
    EXPECT_EQ(snmpValue(sim, kCards + ".3.0"), "2");

    // Dropped: the time-out; no session: a time-out after the call returned.
    for (CCtvObject *d : {dead, none}) {
        clear();
        EXPECT_EQ(d->Reboot(), d == dead);
        EXPECT_TRUE(told().isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !told().isEmpty(); }, kWaitMs));
        EXPECT_EQ(told(), QStringList{"reboot timeout"});
    }
}

// A card poll is two walks, channels first: whichever of them the device refuses, the poll failed
// and is told as a time-out, never as an update built from half the rows.
TEST_F(Collectors, CardPollWithARefusedWalkIsATimeOut)
{
    for (const char *table : {".2", ".1"}) {
        SCOPED_TRACE(table);
        SimPeer sim(SimPeer::Options().cards(2).error(kCards + table, "genErr"));
        ASSERT_TRUE(sim.isReady());
        CProfileObject view(writeView("refused.cvw", {{"refusing", sim.target()}}));
        CCtvObject *ctv = view.GetCmtsList()[0]->GetCtvList()[0];
        Ear status(*ctv, Ear::Cards);
        view.StartStatus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !status.heard.isEmpty(); }, kWaitMs));
        QTest::qWait(200); // nothing more comes
        EXPECT_EQ(status.heard, QStringList{"cards timeout"});
        status.stop();
    }
}

TEST_F(Collectors, CardTimerRunsOnlyWithASessionAndItsTickPollsNothing)
{
    SimPeer sim(SimPeer::Options().cards(1));
    ASSERT_TRUE(sim.isReady());
    CProfileObject view(writeView("timer.cvw", {{"live", sim.target()}, {"none", ""}}));
    view.StartStatus();
    CCtvObject *liveCtv = view.GetCmtsList()[0]->GetCtvList()[0];
    CCmtsDataCollectionMgr *live = liveCtv->CardCollector();
    CCmtsDataCollectionMgr *none = view.GetCmtsList()[0]->GetCtvList()[1]->CardCollector();
    ASSERT_TRUE(live && none);
    Ear status(*liveCtv, Ear::Cards);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status.count("cards updated") == 1; }, kWaitMs));

    none->StartTimer();
    EXPECT_FALSE(none->IsTimerRunning());
    live->StartTimer();
    EXPECT_TRUE(live->IsTimerRunning());
    sendMessage(live, WM_TIMER, CCmtsDataCollectionMgr::kTimerId, 0);
    EXPECT_FALSE(live->Session()->IsBusy());
    QTest::qWait(300);
    EXPECT_EQ(status.heard.size(), 1);
    live->StopTimer();
    EXPECT_FALSE(live->IsTimerRunning());
    status.stop();
}

// A modem table with cells missing in different columns, the first and the last row among them:
// each modem keeps its own cells, a missing cell leaves only itself empty, and a missing upstream
// is unknown rather than a telco-return modem's.
TEST_F(Collectors, ModemRowsAreJoinedByTheirIndexWhateverCellsAreMissing)
{
    const QString entry = QStringLiteral("1.3.6.1.2.1.10.127.1.3.3.1.");
    SimPeer sim(SimPeer::Options().modems(12).without(entry + "2.1").without(entry + "2.11").without(entry + "3.4")
                    .without(entry + "5.7").without(entry + "9.9").without(entry + "9.12"));
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    CProfileObject view(writeView("gaps.cvw", {{"gaps", sim.target()}}));
    CCtvObject *ctv = device(view, 0);
    Ear modems(*ctv, Ear::Modems);
    view.StartStatus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return modems.count("modems done") >= 1; }, kWaitMs));
    modems.stop();
    struct Modem
    {
        const char *mac;
        const char *ip;
        int status;
        int up; // -1: unknown
    };
    const Modem expected[] = {
        {"", "10.1.0.1", 6, 6},
        {"02:00:00:00:00:02", "10.1.0.2", 6, 7},
        {"02:00:00:00:00:03", "10.1.0.3", 6, 8},
        {"02:00:00:00:00:04", "", 6, 9},
        {"02:00:00:00:00:05", "10.1.0.5", 6, 10},
        {"02:00:00:00:00:06", "10.1.0.6", 6, 11},
        {"02:00:00:00:00:07", "10.1.0.7", 6, -1},
        {"02:00:00:00:00:08", "10.1.0.8", 6, 13},
        {"02:00:00:00:00:09", "10.1.0.9", 0, 14},
        {"02:00:00:00:00:0A", "10.1.0.10", 2, 15},
        {"", "10.1.0.11", 6, 16},
        {"02:00:00:00:00:0C", "10.1.0.12", 0, 17},
    };
    const QList<CCmEntry> &got = ctv->CmList();
    ASSERT_EQ(got.size(), int(std::size(expected)));
    for (int i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const Modem &m = expected[i];
        EXPECT_EQ(got[i].GetMacAddress(), m.mac);
        EXPECT_EQ(got[i].GetIPAddress(), m.ip);
        EXPECT_EQ(got[i].GetStatus(), m.status);
        EXPECT_EQ(got[i].IsUpstreamKnown(), m.up >= 0);
        EXPECT_EQ(got[i].GetUpIndex(), std::max(0, m.up));
        EXPECT_EQ(got[i].GetDownIndex(), 2);
    }
}

TEST(CmRows, EntriesAsTheModemTableDeliversThem)
{
    // Index, MAC, address, downstream and upstream index, power, timing, SNR, status, and the
    // ranging count, registration count and drop-offs when the list has them; a null text is a
    // cell the row did not have.
    struct Row
    {
        QStringList cells;
        QString mac;
        int status;
        int up;
        int ranging;
        int dropOffs;
    };
    const QList<Row> rows = {
        {{"1", "00-10-A4-01-02-03", "10.0.0.1", "2", "6", "-3", "1000", "300", " 6 "}, "00:10:A4:01:02:03", 6, 6, 0, 0},
        {{"2", "00:10:A4:01:02:04", "10.0.0.2", "2", "0", "0", "0", "0", "2", "5", "7", " 9"}, "00:10:A4:01:02:04", 2, 0, 5, 9},
        {{"3", "00-11", QString(), QString(), QString()}, "00:11", 0, -1, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.mac.toStdString());
        const CCmEntry e = CCmtsCmDataCollectionMgr::EntryOf(r.cells);
        EXPECT_EQ(e.GetMacAddress(), r.mac);
        EXPECT_EQ(e.GetStatus(), r.status);
        EXPECT_EQ(e.GetUpIndex(), std::max(0, r.up));
        EXPECT_EQ(e.GetModemType(), r.up > 0 ? 1 : 0);
        EXPECT_EQ(e.IsUpstreamKnown(), r.up >= 0);
        EXPECT_EQ(e.GetRangingCount(), r.ranging);
        EXPECT_EQ(e.GetDropOffs(), r.dropOffs);
    }
}

// The collectors walk what the settings file binds to their hidden lists and set what it binds
// to the reset controls: other columns reach the model in their places; a list or a control it
// does not bind is reported, polls or sends nothing, and the SET still ends in its outcome.
class BoundLists : public Collectors
{
protected:
    void SetUp() override {}
    // The settings with the key's line in the section replaced.
    static QByteArray rebind(QByteArray settings, const QByteArray &section, const QByteArray &key,
                             const QByteArray &value)
    {
        const qsizetype from = settings.indexOf("[" + section + "]");
        const qsizetype at = from < 0 ? -1 : settings.indexOf("\n" + key + "=", from);
        EXPECT_GE(at, 0) << section.constData() << " " << key.constData();
        if (at < 0)
            return settings;
        qsizetype end = at + 1;
        while (end < settings.size() && settings[end] != '\r' && settings[end] != '\n')
            ++end;
        return settings.replace(at + 1, end - at - 1, key + "=" + value);
    }
};

TEST_F(BoundLists, CollectorsWalkAndSetWhatTheSettingsFileBinds)
{
    QByteArray settings = dataFile("TOVAPP.INI");
    // Address and MAC swapped; the ranging count, registration count and drop-offs read the
    // upstream index, the downstream index and the status.
    settings = rebind(settings, "CMTS Cm Connection Status", "5000",
                      "{docsIfCmtsCmStatusIndex} docsIfCmtsCmStatusIpAddress docsIfCmtsCmStatusMacAddress "
                      "docsIfCmtsCmStatusDownChannelIfIndex docsIfCmtsCmStatusUpChannelIfIndex "
                      "docsIfCmtsCmStatusRxPower docsIfCmtsCmStatusTimingOffset docsIfCmtsCmStatusSignalNoise "
                      "docsIfCmtsCmStatusValue docsIfCmtsCmStatusUpChannelIfIndex "
                      "docsIfCmtsCmStatusDownChannelIfIndex docsIfCmtsCmStatusValue");
    settings = rebind(settings, "Lqb Connection Status", "101", "ctvCardType ctvCardIdent");
    settings = rebind(settings, "Reboot", "102", "");
    useInstallation(settings);
    recordBackgroundErrors();
    SimPeer sim(SimPeer::Options().modems(3).cards(2));
    ASSERT_TRUE(sim.isReady());
    CProfileObject view(writeView("bound.cvw", {{"live", sim.target()}}));
    CCtvObject *ctv = view.GetCmtsList()[0]->GetCtvList()[0];
    Ear heard(*ctv, Ear::Both | Ear::Sets);
    view.StartStatus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.count("modems done") == 1; }, kWaitMs));
    const QList<CCmEntry> &modems = ctv->CmList();
    ASSERT_EQ(modems.size(), 3);
    for (int i = 0; i < modems.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(modems[i].GetMacAddress(), QStringLiteral("10.1.0.%1").arg(i + 1));
        EXPECT_EQ(modems[i].GetRangingCount(), modems[i].GetUpIndex());
        EXPECT_EQ(modems[i].GetRegistrationCount(), 2);
        EXPECT_EQ(modems[i].GetDropOffs(), modems[i].GetStatus());
    }
    // No card poll ran: nothing is told of it, and the card list is named.
    EXPECT_FALSE(ctv->CardCollector()->Session()->IsBusy());
    EXPECT_EQ(heard.count("cards updated") + heard.count("cards timeout"), 0);
    EXPECT_TRUE(reported.contains("live (" + sim.target() + "): The settings file binds no table to list 101 of "
                                  "\"Lqb Connection Status\": \"ctvCardType ctvCardIdent\""))
        << reported.join('\n').toStdString();

    heard.heard.clear();
    reported.clear();
    const QString command = snmpValue(sim, kCards + ".5.0");
    EXPECT_FALSE(ctv->Reboot());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.heard.isEmpty(); }, kWaitMs));
    EXPECT_EQ(heard.heard, QStringList{"reboot timeout"});
    EXPECT_EQ(snmpValue(sim, kCards + ".5.0"), command);
    EXPECT_EQ(reported, QStringList{"live (" + sim.target() + "): The settings file binds no object to control 102 of \"Reboot\""});
    heard.stop();
}

} // namespace
