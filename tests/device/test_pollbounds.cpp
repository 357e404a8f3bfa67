// A CTV whose tables never end: each walk of its polls stops at the walk's bound, the poll ends
// there with the reason on the status line, and the model keeps none of the rows of a table cut
// off. The bounds are lowered through [SNMP] so that the agent's requests can be counted.
#include "comm/sessionfixture.h"
#include "device/labview.h"
#include "device/modelfixture.h"
#include "device/pollear.h"
#include "peers/peers.h"
#include "platform/profile.h"

#include <QTest>
#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

constexpr int kWaitMs = 60000;
// The entries of the three tables a CTV's polls walk: modems, channels, cards.
const std::array<QString, 3> kTables = {QStringLiteral("1.3.6.1.2.1.10.127.1.3.3.1"),
                                        QStringLiteral("1.3.6.1.4.1.32473.4.2.1"),
                                        QStringLiteral("1.3.6.1.4.1.32473.4.1.1")};
const std::array<QString, 3> kTableNames = {
    QStringLiteral("modem table"), QStringLiteral("channel table"), QStringLiteral("card table")};

class PollBounds : public ModelPeerTest
{
protected:
    std::unique_ptr<CCtvObject> ctvAt(const QString &target)
    {
        return std::make_unique<CCtvObject>(dir.write("lab.cvw", labView({{"north", target}})),
                                            QStringLiteral("north"), QStringLiteral("Lab"));
    }
    // The requests the agent was asked in each table.
    static std::array<int, 3> requestsByTable(const sessiontest::Relay &relay)
    {
        std::array<int, 3> n{};
        for (const sessiontest::SeenRequest &r : relay.requests) {
            for (size_t t = 0; t < kTables.size(); ++t)
                n[t] += r.oids.value(0).startsWith(kTables[t] + u'.') ? 1 : 0;
        }
        return n;
    }
};

// A poll ends at the first table cut off: the card poll reads no card table after a channel table
// cut off. The reason names the table and where it was cut; the modem list and the cards hold
// nothing of a table cut off (an endless table is no list a window could show), and once the polls
// have told their end the agent is asked nothing more.
TEST_F(PollBounds, EveryWalkOfAPollStopsAtItsBoundAndTheRowsAreDropped)
{
    struct Case
    {
        const char *name;
        std::vector<int> endless; // the tables that never end
        const char *bound;
        const char *value;
        std::array<int, 3> requests; // per table; -1: as many as its reason says, and one more
        QStringList heard;           // sorted
        std::vector<int> cut;        // the tables the reasons name
        int modems;
    };
    const std::vector<Case> cases = {
        {.name = "every table endless",
         .endless = {0, 1, 2},
         .bound = "MaxWalkRows",
         .value = "20",
         .requests = {21, 21, 0},
         .heard = {"cards timeout", "modems timeout"},
         .cut = {0, 1},
         .modems = 0},
        {.name = "the card table endless",
         .endless = {2},
         .bound = "MaxWalkRows",
         .value = "20",
         .requests = {4, 5, 21},
         .heard = {"cards timeout", "modems done"},
         .cut = {2},
         .modems = 3},
        {.name = "the modem table endless, bounded in bytes",
         .endless = {0},
         .bound = "MaxWalkBytes",
         .value = "6000",
         .requests = {-1, 5, 5},
         .heard = {"cards updated", "modems timeout"},
         .cut = {0},
         .modems = 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reasons.clear();
        ASSERT_TRUE(profile::writeString(dir.file("TOVAPP.INI"), "SNMP", c.bound,
                                         QString::fromLatin1(c.value)));
        SimPeer::Options options = SimPeer::Options().cards(2).modems(3);
        for (int t : c.endless)
            options.endless(kTables[t]);
        SimPeer sim(options);
        ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
        sessiontest::Relay relay(sim.address(), sim.port());
        auto ctv = ctvAt(relay.target());
        Ear ear(*ctv);
        ctv->StartStatus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ear.heard.size() >= 2 && idle(*ctv); }, kWaitMs));
        const qsizetype asked = relay.requests.size();
        QTest::qWait(300); // nothing more comes
        EXPECT_EQ(relay.requests.size(), asked) << "the agent is still asked after the polls ended";

        QStringList heard = ear.heard;
        heard.sort();
        EXPECT_EQ(heard, c.heard);
        const std::array<int, 3> requests = requestsByTable(relay);
        for (size_t t = 0; t < requests.size(); ++t) {
            if (c.requests[t] >= 0) {
                EXPECT_EQ(requests[t], c.requests[t]) << kTableNames[t].toStdString();
            }
        }
        EXPECT_GT(requests[0], 1);
        QStringList expected;
        for (int t : c.cut)
            expected << QStringLiteral("north (%1): The %2 was cut off at %3 rows ([SNMP] %4=%5): "
                                       "none of its rows are kept")
                            .arg(relay.target(), kTableNames[t])
                            .arg(requests[t] - 1)
                            .arg(QLatin1String(c.bound), QLatin1String(c.value));
        QStringList told = reasons;
        told.sort();
        expected.sort();
        EXPECT_EQ(told, expected);
        EXPECT_EQ(ctv->CmList().size(), c.modems);
        EXPECT_EQ(ctv->GetCmCount(6), c.modems);
        EXPECT_EQ(describeCards(*ctv), QLatin1String(c.heard.contains("cards updated")
                                                         ? "1:12 2.1|1.0|revB, 2:12 2.1|1.0|revB"
                                                         : ""));
        EXPECT_EQ(ctv->GetMasterSlot(), QLatin1String(c.heard.contains("cards updated") ? "0" : ""));
        ASSERT_TRUE(profile::writeString(dir.file("TOVAPP.INI"), "SNMP", c.bound, std::nullopt));
    }
}

} // namespace
