// The concise details bar and its detail tabs: one tab per Show with its class and caption, model
// values at once, polled values from the simulated CTV, counts that follow the modem list, the
// channel's instance, communities changed, a CTV that does not answer or is released.
#include "device/cmentry.h"
#include "shell/conciseviewbar.h"
#include "device/datacollectionmgr.h"
#include "support/snmptest.h"

#include <QTabWidget>
#include <gtest/gtest.h>

using sessiontest::waitFor;

namespace {

class Details : public SnmpPeerTest
{
protected:
    void SetUp() override
    {
        useProgramFolder(dataFile("TOVAPP.INI"), dataFile("OID.INI"));
        // Every CTV but the dead one answers, however loaded the machine.
        startEngine(0);
    }
    // A CTV of the type at the relay, with versions and the modem counts 3, 1, 0, 2.
    std::unique_ptr<CCtvObject> ctv(int type, const QString &community = QStringLiteral("private"))
    {
        auto device = std::make_unique<CCtvObject>();
        device->SetSnmpParams(relay ? relay->target() : QStringLiteral("127.0.0.1:9"), community, community);
        device->SetDevType(type);
        device->SetVersionText(QStringLiteral("4.2/1.7/0.9"));
        device->SetMasterSlot(QStringLiteral("0"));
        for (int status : {6, 6, 6, 2, 5, 5})
            device->AddCm(CCmEntry(QStringLiteral("10.1.0.1"), QStringLiteral("02:00:00:00:00:01"),
                                   QStringLiteral("2"), QStringLiteral("6"), status));
        return device;
    }
    QStringList counts(const CCmtsTabInfoDlg *tab) const
    {
        return {tab->ValueText(1263), tab->ValueText(1264), tab->ValueText(1265), tab->ValueText(1266)};
    }

    CCmtsConciseViewBar bar;
};

TEST_F(Details, EachShowLeavesOneTabOfItsKind)
{
    auto card = std::make_unique<CLQBObject>(QStringLiteral("3"), QString());
    card->SetIdent(QStringLiteral("2.1 1.0 revB"));
    struct Case
    {
        int type; // -1 card, -2 channel
        const char *className;
        int templateId;
        const char *caption;
    };
    const Case cases[] = {
        {1, "CCtvTelcoTabInfoDlg", 10148, "Cable Tovrinhubline - 127.0.0.1:9"},
        {2, "CCtvTabInfoDlg", 10145, "Cable Tovrinhubline - 127.0.0.1:9"},
        {3, "CCtvTabInfoDlg", 10145, "Cable Tovrinhubline - 127.0.0.1:9"},
        {0, "CCtvTabInfoDlg", 10145, "Cable Tovrinhubline - 127.0.0.1:9"},
        {-1, "CLqbTabInfoDlg", 10146, "LQB Details- 127.0.0.1:9"},
        {-2, "CLqbChannelTabInfoDlg", 10147, "LQB Channel Details - 127.0.0.1:9"},
        {-1, "CLqbTabInfoDlg", 10146, "LQB Details- 127.0.0.1:9"},
    };
    auto device = ctv(2);
    QPointer<CCmtsTabInfoDlg> previousCard;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.className);
        device->SetDevType(std::max(c.type, 0));
        if (c.type == -1)
            bar.ShowCardDetails(device.get(), card.get());
        else if (c.type == -2)
            bar.ShowChannelDetails(device.get(), card.get(), card->GetChannelList().value(1));
        else
            bar.ShowDeviceDetails(device.get());
        ASSERT_EQ(bar.GetTabWindow()->count(), 1);
        CCmtsTabInfoDlg *tab = bar.GetShownTab();
        ASSERT_NE(tab, nullptr);
        EXPECT_STREQ(tab->metaObject()->className(), c.className);
        EXPECT_EQ(tab->GetTemplateId(), c.templateId);
        EXPECT_EQ(bar.GetTabWindow()->tabText(0), QString::fromLatin1(c.caption));
        if (c.type == -1) {
            EXPECT_NE(tab, previousCard.data()); // a new card tab each time
            previousCard = tab;
            EXPECT_EQ(tab->ValueText(1251), "3");
            EXPECT_EQ(tab->ValueText(1252), "2.1");
            EXPECT_EQ(tab->ValueText(1256), "revB");
        }
    }
}

TEST_F(Details, CtvPageShowsModelAndPolledValues)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    auto device = ctv(2);
    bar.ShowDeviceDetails(device.get());
    CCmtsTabInfoDlg *tab = bar.GetShownTab();
    // The model values at once.
    EXPECT_EQ(tab->ValueText(1070), "RF Return");
    EXPECT_EQ(tab->ValueText(1076), "0");
    EXPECT_EQ(tab->ValueText(1075), "4.2");
    EXPECT_EQ(tab->ValueText(1248), "1.7");
    EXPECT_EQ(tab->ValueText(1249), "0.9");
    EXPECT_EQ(counts(tab), (QStringList{"3", "1", "0", "2"}));
    // The polled ones once the CTV answered.
    ASSERT_TRUE(waitFor([&] { return tab->ValueText(1246) != "NA" && tab->ValueText(1242) != "NA"; }));
    EXPECT_EQ(tab->ValueText(1242), "0 days, 01:00:00.00");
    EXPECT_EQ(tab->ValueText(1239), "1");
    EXPECT_EQ(tab->ValueText(1240), "qam256");
    EXPECT_EQ(tab->ValueText(1241), "555000000");
    EXPECT_EQ(tab->ValueText(1246), "taps32Increment4");
    EXPECT_TRUE(bar.IsShowingCtv(device.get()));
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());

    // The counts follow the next modem poll of the CTV; the telco page's do not.
    device->ClearCms();
    device->AddCm(CCmEntry(QStringLiteral("10.1.0.9"), QStringLiteral("02:00:00:00:00:09"), QStringLiteral("2"),
                           QStringLiteral("6"), 3));
    emit device->modemListChanged();
    EXPECT_EQ(counts(tab), (QStringList{"0", "0", "1", "0"}));

    auto telco = ctv(1);
    bar.ShowDeviceDetails(telco.get());
    CCmtsTabInfoDlg *telcoTab = bar.GetShownTab();
    telco->ClearCms();
    emit telco->modemListChanged();
    EXPECT_EQ(counts(telcoTab), (QStringList{"3", "1", "0", "2"}));
}

TEST_F(Details, CardPagePollsNothingAndChannelPageAsksAtItsInstance)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    auto device = ctv(2);
    auto card = std::make_unique<CLQBObject>(QStringLiteral("7"), QStringLiteral("2.1 1.0 revB"));
    bar.ShowCardDetails(device.get(), card.get());
    waitFor([] { return false; }, 300);
    EXPECT_TRUE(relay->requests.isEmpty());

    bar.ShowChannelDetails(device.get(), card.get(), card->GetChannelList().value(1));
    auto *channelTab = static_cast<CLqbChannelTabInfoDlg *>(bar.GetShownTab());
    EXPECT_EQ(channelTab->GetUpstreamIndex(), 31);
    EXPECT_EQ(channelTab->ValueText(1255), "2");
    ASSERT_TRUE(waitFor([&] { return !relay->requests.isEmpty(); }));
    EXPECT_EQ(relay->requests[0].pduTag, 0xA1);
    EXPECT_EQ(relay->requests[0].oids, (QStringList{"1.3.6.1.2.1.10.127.1.1.2.1.1.30", "1.3.6.1.2.1.10.127.1.1.2.1.2.30"}));

    // Channel 2 of slot 1 is upstream 7 of the device: its values arrive.
    auto first = std::make_unique<CLQBObject>(QStringLiteral("1"), QStringLiteral("2.1 1.0 revB"));
    bar.ShowChannelDetails(device.get(), first.get(), first->GetChannelList().value(1));
    CCmtsTabInfoDlg *tab = bar.GetShownTab();
    ASSERT_TRUE(waitFor([&] { return tab->ValueText(1074) != "NA"; }));
    EXPECT_EQ(tab->ValueText(1072), "2");
    EXPECT_EQ(tab->ValueText(1074), "11600000");
    EXPECT_EQ(tab->ValueText(1240), "NA"); // nothing maps to it on this page
    EXPECT_TRUE(bar.HideIfShowingCard(first.get()));
    EXPECT_EQ(bar.GetShownTab(), nullptr);
}

TEST_F(Details, NewCommunitiesPollAgain)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    auto device = ctv(1, QStringLiteral("wrong"));
    bar.ShowDeviceDetails(device.get());
    CCmtsTabInfoDlg *tab = bar.GetShownTab();
    ASSERT_TRUE(waitFor([&] { return tab->GetPollData()->IsReady(1); }, 8000));
    EXPECT_EQ(tab->ValueText(1242), "NA");
    bar.SetCommunities(QStringLiteral("public"), QStringLiteral("private"));
    ASSERT_TRUE(waitFor([&] { return tab->ValueText(1242) != "NA"; }));
    EXPECT_EQ(tab->ValueText(1242), "0 days, 01:00:00.00");
    EXPECT_TRUE(bar.HideIfShowingCtv(device.get()));
    EXPECT_FALSE(bar.IsShowingCtv(device.get()));
}

// New communities reach the shown page however the chassis-view file wrote the CTV's address.
TEST_F(Details, TheShownCtvIsKnownWhicheverWayItsAddressIsWritten)
{
    for (const char *written : {"127.0.0.1:9", "127.0.0.01:9", "127.000.0.1:9", " 127.0.0.1:09"}) {
        auto device = ctv(2);
        device->SetSnmpParams(QString::fromLatin1(written), QStringLiteral("private"), QStringLiteral("private"));
        bar.ShowDeviceDetails(device.get());
        EXPECT_TRUE(bar.IsShowingCtv(device.get())) << written;
        auto other = ctv(2);
        other->SetSnmpParams(QStringLiteral("127.0.0.10:9"), QStringLiteral("private"), QStringLiteral("private"));
        EXPECT_FALSE(bar.IsShowingCtv(other.get())) << written;
        EXPECT_TRUE(bar.HideIfShowingCtv(device.get())) << written;
    }
}

TEST_F(Details, ADeadOrReleasedCtvBlocksNothing)
{
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options().drop()));
    startEngine(600);
    auto device = ctv(3);
    bar.ShowDeviceDetails(device.get());
    CCmtsTabInfoDlg *tab = bar.GetShownTab();
    EXPECT_EQ(tab->ValueText(1070), "Three Way");
    EXPECT_EQ(counts(tab), (QStringList{"3", "1", "0", "2"}));
    ASSERT_TRUE(waitFor([&] { return tab->GetPollData()->IsReady(1) && tab->GetPollData()->IsReady(0); }));
    EXPECT_EQ(tab->ValueText(1242), "NA");
    EXPECT_EQ(tab->ValueText(1240), "NA");
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());

    // Released: the page neither reads it nor fails.
    device.reset();
    EXPECT_EQ(counts(tab), (QStringList{"3", "1", "0", "2"}));
    auto other = ctv(2);
    bar.ShowDeviceDetails(other.get());
    EXPECT_EQ(bar.GetTabWindow()->count(), 1);
}

// A CTV polled by its own modem collector from a slow simulated CTV: the page shows the last
// completed poll's counts while a poll runs, and each completed poll reaches the page it registered.
TEST_F(Details, CtvPageFollowsItsRealModemCollector)
{
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options().cards(1).modems(20).delay(100)));
    // Counts the connections to its modem polls.
    struct Ctv : CCtvObject
    {
        int ListenerCount() const { return receivers(SIGNAL(modemListChanged())); }
    };
    auto device = std::make_unique<Ctv>();
    device->SetSnmpParams(sim->target(), QStringLiteral("public"), QStringLiteral("private"));
    device->SetDevType(2);
    CCmtsCmDataCollectionMgr *collector = device->CmCollector();
    const int listeners = device->ListenerCount();
    auto modelCounts = [&] {
        QStringList out;
        for (int status : {6, 2, 3, 5})
            out << QString::number(device->GetCmCount(status));
        return out;
    };
    constexpr int kPollMs = 60000;

    // Shown in the middle of the first poll: no poll has completed yet.
    device->StartStatus();
    ASSERT_TRUE(waitFor([&] { return device->CmList().size() >= 3; }, kPollMs));
    ASSERT_TRUE(collector->IsPolling());
    bar.ShowDeviceDetails(device.get());
    CCmtsTabInfoDlg *tab = bar.GetShownTab();
    EXPECT_EQ(device->ListenerCount(), listeners + 1);
    EXPECT_EQ(counts(tab), (QStringList{"0", "0", "0", "0"}));
    ASSERT_TRUE(waitFor([&] { return !collector->IsPolling(); }, kPollMs));
    ASSERT_EQ(device->CmList().size(), 20);
    const QStringList full = modelCounts();
    EXPECT_EQ(counts(tab), full);

    // Shown again while the next poll has some rows: the completed poll's counts, then the new ones.
    device->RefreshCms();
    ASSERT_TRUE(waitFor([&] { return device->CmList().size() >= 3 && collector->IsPolling(); }, kPollMs));
    ASSERT_NE(modelCounts(), full);
    bar.ShowDeviceDetails(device.get());
    tab = bar.GetShownTab();
    EXPECT_EQ(counts(tab), full);
    EXPECT_EQ(device->ListenerCount(), listeners + 1); // the page it replaced let go
    ASSERT_TRUE(waitFor([&] { return !collector->IsPolling(); }, kPollMs));
    EXPECT_EQ(counts(tab), modelCounts());

    // Another CTV shown: this one's collector tells no page any more.
    auto other = ctv(3);
    bar.ShowDeviceDetails(other.get());
    EXPECT_EQ(device->ListenerCount(), listeners);

    // Released in the middle of a poll while its page is shown: nothing reaches the page.
    bar.ShowDeviceDetails(device.get());
    device->RefreshCms();
    ASSERT_TRUE(collector->IsPolling());
    device.reset();
    waitFor([] { return false; }, 500);
    bar.ShowDeviceDetails(other.get());
    EXPECT_EQ(bar.GetTabWindow()->count(), 1);
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

// A page aimed at a cable modem polls it with the modem's own communities.
TEST_F(Details, APageAimedAtAModemUsesItsCommunities)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    CCtvTelcoTabInfoDlg tab;
    CCmEntry modem(relay->target(), QStringLiteral("private"), QStringLiteral("02:00:00:00:00:07"), 2);
    modem.SetReadCommunity(QStringLiteral("wrong"));
    tab.SetTarget(&modem);
    QString address;
    tab.GetPollData()->GetTargetAddress(address);
    EXPECT_EQ(address, relay->target());
    tab.Poll();
    ASSERT_TRUE(waitFor([&] { return tab.GetPollData()->IsReady(1) && !relay->requests.isEmpty(); }));
    EXPECT_EQ(tab.ValueText(1242), "NA");
    modem.SetReadCommunity(QStringLiteral("public"));
    tab.SetTarget(&modem);
    tab.Poll();
    ASSERT_TRUE(waitFor([&] { return tab.ValueText(1242) != "NA"; }));
    EXPECT_EQ(tab.ValueText(1242), "0 days, 01:00:00.00");
}

} // namespace
