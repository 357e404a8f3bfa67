// The headend model against simulated CTVs, without a main frame: a CTV built from its chassis-view
// entry polls its modems and cards and holds them; it tells its listeners how each poll ended, and a
// silent or faulty CTV why; a refresh during a poll restarts nothing; the statistics tick writes the
// last finished poll. The tests read what the model holds and what it tells, never a widget.
#include "comm/sessionfixture.h"
#include "device/modelfixture.h"
#include "device/pollear.h"
#include "peers/peers.h"
#include "platform/winmsg.h"
#include "support/sqlitecli.h"

#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kWaitMs = 60000;
const QString kCards = QStringLiteral("1.3.6.1.4.1.32473.4");

// The statistics tick is WM_TIMER 1000 to the modem collector, as its log timer sends it; green
// and red are not held by the model: the device tree sets them from what it is told.
class DeviceModel : public ModelPeerTest
{
protected:
    // A CTV as a chassis view names it: chassis "Lab", the device "north" at target, read with
    // `community` (empty: never polled), its statistics every logTimer minutes (0: not given).
    std::unique_ptr<CCtvObject> ctvAt(const QString &target, const QString &community = QStringLiteral("public"),
                                      int logTimer = 0)
    {
        QByteArray text = "[DEPENDENCIES]\nNumberOfCMTS=1\nCMTS1=Lab\n[Lab]\nNumberOfCtvs=1\nCTV1=north\n"
                          "[Lab_north]\nIPADDRESS=" + target.toUtf8() + "\nRCOMMUNITY=" + community.toUtf8() +
                          "\nRWCOMMUNITY=private\nDEV_TYPE=2\n";
        if (logTimer > 0)
            text += "LogTimer=" + QByteArray::number(logTimer) + "\n";
        return std::make_unique<CCtvObject>(dir.write("lab.cvw", text), QStringLiteral("north"), QStringLiteral("Lab"));
    }
    // Starts the CTV's background polls, as opening its chassis view does.
    static void start(CCtvObject &ctv) { ctv.StartStatus(); }
    // Serves the event loop until the ear has heard each of `what` n times and the polls are over.
    static bool waitHeard(const Ear &ear, const CCtvObject &ctv, const QStringList &what, int n = 1)
    {
        return QTest::qWaitFor([&] {
            return idle(ctv) && std::all_of(what.begin(), what.end(), [&](const QString &w) { return ear.count(w) >= n; });
        }, kWaitMs);
    }
    // A tick of the statistics log, until its rows are in the file.
    static void statisticsTick(CCtvObject &ctv)
    {
        sendMessage(ctv.CmCollector(), WM_TIMER, 1000, 0);
        WaitForStatisticsWrites();
    }
    // The statistics log's period in milliseconds; 0 when it does not run.
    static int statisticsPeriod(const CCtvObject &ctv)
    {
        return ctv.CmCollector()->IsLogTimerRunning() ? ctv.CmCollector()->GetLogInterval() : 0;
    }
    QString statistics() const { return dir.file("CMTSSyslog.mdb"); }
};

// Each modem as "MAC address up=index slot/channel status".
QStringList describeModems(const QList<CCmEntry> &modems)
{
    QStringList out;
    for (const CCmEntry &m : modems)
        out << QStringLiteral("%1 %2 up=%3 %4/%5 %6")
                   .arg(m.GetMacAddress(), m.GetIPAddress())
                   .arg(m.GetUpIndex())
                   .arg(m.GetSlot())
                   .arg(m.GetChannel())
                   .arg(m.GetStatus());
    return out;
}

// The simulator's generated modems 1..n on the channels of two cards: every tenth one ranging.
QStringList generatedModems(int n)
{
    const char *channels[] = {"6 1/1", "7 1/2", "10 2/1", "11 2/2"};
    QStringList out;
    for (int row = 1; row <= n; ++row)
        out << QStringLiteral("02:00:00:00:00:%1 10.1.0.%2 up=%3 %4")
                   .arg(QString::number(row, 16).toUpper().rightJustified(2, u'0'))
                   .arg(row)
                   .arg(QString::fromLatin1(channels[(row - 1) % 4]))
                   .arg(row % 10 == 0 ? 2 : 6);
    return out;
}

// The master card as "slot type version".
QString describeMaster(const CCtvObject &ctv)
{
    return QStringLiteral("%1 %2 %3").arg(ctv.GetMasterSlot(), ctv.GetMasterCardType(), ctv.GetVersionText());
}

TEST_F(DeviceModel, ALiveCtvHoldsItsModemsAndCards)
{
    SimPeer sim(SimPeer::Options().cards(2).modems(12));
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    auto ctv = ctvAt(sim.target());
    Ear ear(*ctv);
    start(*ctv);
    ASSERT_TRUE(waitHeard(ear, *ctv, {"modems done", "cards updated"}));
    QTest::qWait(200); // nothing more comes

    QStringList heard = ear.heard;
    heard.sort();
    EXPECT_EQ(heard, (QStringList{"cards updated", "modems done"}));
    EXPECT_EQ(ear.state(), "green");
    EXPECT_EQ(describeModems(ctv->CmList()), generatedModems(12));
    EXPECT_EQ(ctv->GetCmCount(6), 11);
    EXPECT_EQ(ctv->GetCmCount(2), 1);
    // Slot 3 is empty: no card.
    EXPECT_EQ(describeCards(*ctv), "1:12 2.1|1.0|revB, 2:12 2.1|1.0|revB");
    EXPECT_EQ(describeMaster(*ctv), "0 masterCableTovrinhubline ctv/nic/mod");
    EXPECT_EQ(QStringList({ctv->GetCtvVersion(), ctv->GetNicVersion(), ctv->GetModulatorVersion()}),
              QStringList({"ctv", "nic", "mod"}));
    EXPECT_TRUE(ctv->IsMaster());
    EXPECT_EQ(reasons, QStringList());
}

// How a CTV's polls end, what the model holds then, and the reason it gives for a failure: a
// silent CTV is named once for both its polls; a refusal or a walk that does not advance is a
// failed poll with the device's own reason, one for each walk that failed (a card poll walks the
// channels, then the cards).
TEST_F(DeviceModel, EveryPollEndsGreenOrRedWithItsReason)
{
    struct Case
    {
        const char *name;
        SimPeer::Options options;
        QStringList heard; // sorted
        QString state;
        QStringList reasons; // each a part of one reason line, in any order
        int modems;
        QString cards;
    };
    const std::vector<Case> cases = {
        {"answers", SimPeer::Options().cards(1).modems(3), {"cards updated", "modems done"}, "green", {}, 3,
         "1:12 2.1|1.0|revB"},
        {"silent", SimPeer::Options().cards(1).modems(3).drop(), {"cards timeout", "modems timeout"}, "red",
         {"SNMP Request timed out"}, 0, ""},
        {"refuses its card table", SimPeer::Options().cards(1).modems(3).error(kCards + ".1", "genErr"),
         {"cards timeout", "modems done"}, "red", {"@" + kCards + ".1"}, 3, ""},
        {"does not advance", SimPeer::Options().cards(1).modems(3).repeatGetNext(),
         {"cards timeout", "modems timeout"}, "red",
         {"advance the walk @1.3.6.1.2.1.10.127.1.3.3.1.2.1", "advance the walk @" + kCards + ".2.1.3.1.1",
          "advance the walk @" + kCards + ".1.1.2.0"},
         1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reasons.clear();
        SimPeer sim(c.options);
        ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
        auto ctv = ctvAt(sim.target());
        Ear ear(*ctv);
        start(*ctv);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ear.heard.size() >= 2 && idle(*ctv); }, kWaitMs));
        QTest::qWait(300); // nothing more comes

        QStringList heard = ear.heard;
        heard.sort();
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(ear.state(), c.state);
        // The polls run side by side: their reasons come in either order.
        QStringList unmatched = reasons;
        for (const QString &part : c.reasons) {
            const auto it = std::find_if(unmatched.begin(), unmatched.end(), [&](const QString &line) {
                return line.startsWith("north (" + sim.target() + "): ") && line.contains(part);
            });
            if (it == unmatched.end())
                ADD_FAILURE() << "no reason with " << part.toStdString() << " in " << reasons.join(u'|').toStdString();
            else
                unmatched.erase(it);
        }
        EXPECT_EQ(unmatched, QStringList());
        EXPECT_EQ(ctv->CmList().size(), c.modems);
        EXPECT_EQ(describeCards(*ctv), c.cards);
    }
}

// A CTV that falls silent keeps nothing of the polls it did not answer: its modems are gone (the
// last answered poll stays as the snapshot), its cards are flagged removed, its master data
// cleared. It is named once however often it is polled, and again only after it has answered.
TEST_F(DeviceModel, ACtvThatFallsSilentIsNamedOnceUntilItAnswersAgain)
{
    SimPeer live(SimPeer::Options().cards(2).modems(4));
    SimPeer silent(SimPeer::Options().drop());
    ASSERT_TRUE(live.isReady() && silent.isReady());
    auto ctv = ctvAt(live.target());
    Ear ear(*ctv);
    start(*ctv);
    ASSERT_TRUE(waitHeard(ear, *ctv, {"modems done", "cards updated"}));
    ASSERT_EQ(describeCards(*ctv), "1:12 2.1|1.0|revB, 2:12 2.1|1.0|revB");

    const QString named = "north (" + silent.target() + "): SNMP Request timed out";
    ctv->SetSnmpParams(silent.target(), "public", "private");
    for (int poll = 1; poll <= 2; ++poll) {
        SCOPED_TRACE(poll);
        ctv->Refresh();
        ASSERT_TRUE(waitHeard(ear, *ctv, {"modems timeout", "cards timeout"}, poll));
        EXPECT_EQ(ear.state(), "red");
        EXPECT_EQ(reasons, QStringList{named});
        EXPECT_TRUE(ctv->CmList().isEmpty());
        EXPECT_EQ(ctv->GetSnapshotCount(6), poll == 1 ? 4 : 0);
        EXPECT_EQ(describeCards(*ctv), "1:-- 2.1|1.0|revB!, 2:-- 2.1|1.0|revB!");
        EXPECT_EQ(describeMaster(*ctv), "  ");
    }

    ctv->SetSnmpParams(live.target(), "public", "private");
    ctv->Refresh();
    ASSERT_TRUE(waitHeard(ear, *ctv, {"modems done", "cards updated"}, 2));
    EXPECT_EQ(ear.state(), "green");
    EXPECT_EQ(ctv->CmList().size(), 4);
    EXPECT_EQ(describeMaster(*ctv), "0 masterCableTovrinhubline ctv/nic/mod");
    ctv->SetSnmpParams(silent.target(), "public", "private");
    ctv->Refresh();
    ASSERT_TRUE(waitHeard(ear, *ctv, {"modems timeout", "cards timeout"}, 3));
    EXPECT_EQ(reasons, (QStringList{named, named}));
}

// A listener hears each poll once however often it registered, nothing once it has left, and a
// listener that went away without leaving is skipped.
TEST_F(DeviceModel, ListenersHearEachPollOnceUntilTheyLeave)
{
    SimPeer sim(SimPeer::Options().cards(1).modems(3));
    ASSERT_TRUE(sim.isReady());
    auto ctv = ctvAt(sim.target());
    Ear leaving(*ctv);
    Ear twice(*ctv);
    twice.listen();
    auto gone = std::make_unique<Ear>(*ctv);
    Ear modemsOnly(*ctv, Ear::Modems);
    Ear cardsOnly(*ctv, Ear::Cards);
    start(*ctv);
    ASSERT_TRUE(waitHeard(twice, *ctv, {"modems done", "cards updated"}));
    QTest::qWait(200);
    for (const Ear *ear : {&leaving, &twice, gone.get()}) {
        QStringList heard = ear->heard;
        heard.sort();
        EXPECT_EQ(heard, (QStringList{"cards updated", "modems done"}));
    }
    EXPECT_EQ(modemsOnly.heard, QStringList{"modems done"});
    EXPECT_EQ(cardsOnly.heard, QStringList{"cards updated"});

    leaving.stop();
    gone.reset();
    Ear late(*ctv);
    ctv->Refresh();
    ASSERT_TRUE(waitHeard(twice, *ctv, {"modems done", "cards updated"}, 2));
    QTest::qWait(200);
    EXPECT_EQ(leaving.heard.size(), 2);
    EXPECT_EQ(twice.heard.size(), 4);
    EXPECT_EQ(modemsOnly.heard, (QStringList{"modems done", "modems done"}));
    EXPECT_EQ(cardsOnly.heard, (QStringList{"cards updated", "cards updated"}));
    QStringList heard = late.heard;
    heard.sort();
    EXPECT_EQ(heard, (QStringList{"cards updated", "modems done"}));
}

// A refresh while the modem walk runs starts no second walk and clears nothing; the next poll
// starts from an empty list while the snapshot keeps the finished one.
TEST_F(DeviceModel, ARefreshDuringAPollRestartsNothing)
{
    SimPeer slow(SimPeer::Options().cards(1).modems(20).delay(100));
    ASSERT_TRUE(slow.isReady());
    auto ctv = ctvAt(slow.target());
    Ear ear(*ctv);
    start(*ctv);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctv->CmList().size() >= 3; }, kWaitMs));
    const qsizetype sofar = ctv->CmList().size();
    ASSERT_LT(sofar, 20);
    ctv->Refresh();
    ctv->RefreshCms();
    EXPECT_GE(ctv->CmList().size(), sofar);
    ASSERT_TRUE(waitHeard(ear, *ctv, {"modems done", "cards updated"}));
    QTest::qWait(500); // no second walk follows
    EXPECT_EQ(ear.count("modems done"), 1);
    EXPECT_EQ(ear.count("cards updated"), 1);
    EXPECT_EQ(ctv->CmList().size(), 20);
    EXPECT_EQ(ctv->GetCmCount(6), 18);

    ctv->RefreshCms();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ctv->CmList().isEmpty(); }, kWaitMs));
    EXPECT_LT(ctv->GetCmCount(6), 18);
    EXPECT_EQ(ctv->GetSnapshotCount(6), 18);
    EXPECT_EQ(ctv->GetSnapshotCount(2), 2);
    EXPECT_EQ(ctv->SnapshotList().size(), 20);
    ASSERT_TRUE(waitHeard(ear, *ctv, {"modems done"}, 2));
    EXPECT_EQ(ear.count("cards updated"), 1) << "a modem refresh polls no cards";
    EXPECT_EQ(ctv->CmList().size(), 20);
}

// The statistics log runs at the CTV's interval; a tick writes the last finished modem poll, also
// while the next poll is under way.
TEST_F(DeviceModel, TheStatisticsTickWritesTheLastFinishedPoll)
{
    SimPeer first(SimPeer::Options().cards(1).modems(12));
    SimPeer slow(SimPeer::Options().cards(1).modems(5).delay(150));
    ASSERT_TRUE(first.isReady() && slow.isReady());
    auto ctv = ctvAt(first.target(), QStringLiteral("public"), 7);
    EXPECT_EQ(statisticsPeriod(*ctv), 0);
    Ear ear(*ctv);
    start(*ctv);
    EXPECT_EQ(statisticsPeriod(*ctv), 7 * 60000);
    ASSERT_TRUE(waitHeard(ear, *ctv, {"modems done"}));

    ctv->SetSnmpParams(slow.target(), "public", "private");
    ctv->RefreshCms();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ctv->CmList().isEmpty(); }, kWaitMs));
    ASSERT_LT(ctv->CmList().size(), 5);
    statisticsTick(*ctv);
    EXPECT_EQ(sqliteRows(statistics(), "SELECT RngCmCount, RegCmCount, CMTSIP FROM cmcount"),
              QStringList{"1|11|" + slow.target()});
    EXPECT_EQ(sqliteRows(statistics(), "SELECT count(*), count(DISTINCT CCmST_CmMAC) FROM CmtsCmStat"),
              QStringList{"12|12"});

    ASSERT_TRUE(waitHeard(ear, *ctv, {"modems done"}, 2));
    statisticsTick(*ctv);
    EXPECT_EQ(sqliteRows(statistics(), "SELECT RngCmCount, RegCmCount FROM cmcount ORDER BY rowid"),
              (QStringList{"1|11", "0|5"}));
    EXPECT_EQ(sqliteRows(statistics(), "SELECT count(*) FROM CmtsCmStat"), QStringList{"17"});
    EXPECT_EQ(reasons, QStringList());
}

// A CTV without a read community is never polled: nothing reaches the device, nobody is told, and
// no statistics log runs.
TEST_F(DeviceModel, ACtvWithoutReadCommunityIsNeverPolled)
{
    SimPeer sim(SimPeer::Options().cards(1).modems(3));
    ASSERT_TRUE(sim.isReady());
    sessiontest::Relay relay(sim.address(), sim.port());
    auto ctv = ctvAt(relay.target(), QString());
    Ear ear(*ctv);
    start(*ctv);
    ctv->Refresh();
    ctv->RefreshCms();
    QTest::qWait(500);
    EXPECT_TRUE(relay.requests.isEmpty());
    EXPECT_TRUE(ear.heard.isEmpty());
    EXPECT_EQ(statisticsPeriod(*ctv), 0);
    EXPECT_TRUE(ctv->CmList().isEmpty());
    EXPECT_TRUE(reasons.isEmpty());
}

} // namespace
