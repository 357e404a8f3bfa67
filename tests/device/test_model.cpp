// The device model's pure logic: cards from card-status rows, modem entries from modem-table rows,
// the modem counts over successive polls, and a device's settings.
#include "platform/appstate.h"
#include "device/cmentry.h"
#include "device/ctvobj.h"
#include "device/datacollectionmgr.h"
#include "device/lqbobject.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// "slot:channels active" for every card, in list order, with "!" for a card flagged removed.
QString describeCards(const CCtvObject &ctv)
{
    // Builds one part per card in list order: the card's name, a colon, then one character per
    // channel in the card's channel order, the channel's number when active and "-" when not, plus
    // "!" for a card flagged removed. Card 1 with channel 1 active and channel 2 inactive gives
    // "1:1-".
    QStringList parts;
    for (const CLQBObject *card : ctv.GetLqbList()) {
        QString s = card->GetName() + QLatin1Char(':');
        for (const CChannelObject *ch : card->GetChannelList())
            s += ch->IsActive() ? ch->GetChannelNumber() : QStringLiteral("-");
        if (card->IsRemoved())
            s += QLatin1Char('!');
        parts << s;
    }
    // Parts are joined by a single space, so a device with no card yields the empty string that
    // the cases below expect when no card is made.
    return parts.join(QLatin1Char(' '));
}

// One table row of UpdateCardsFromRows: TAB-separated card rows "slot, type, ident" and channel
// rows "slot, channel, status", with the expected describeCards text, master slot and version
// text. An empty expected master slot means no master.
struct CardCase
{
    const char *name;
    QStringList cards;
    QStringList channels;
    QString expectCards;
    QString expectMasterSlot;
    QString expectVersion;
};

TEST(DeviceCards, UpdateCardsFromRows)
{
    const QString up = QStringLiteral("upstreamManagementCard");
    const QString master = QStringLiteral("masterCableTovrinhubline");
    // Going by these cases, only the upstream management type makes a card, and only when one of
    // its slot's channels reads exactly "connect". The master type makes no card but records its
    // slot and ident. When several master rows come, the last one is kept.
    const QList<CardCase> cases = {
        {"one card, one channel connected",
         {"3\t" + up + "\t2.1 1.0 revB"},
         {"3\t1\tconnect", "3\t2\tdisconnect"},
         "3:1-", "", ""},
        {"trailing blank is not connected", {"3\t" + up + "\tx"}, {"3\t1\tconnect "}, "", "", ""},
        {"empty slot never makes a card", {"4\tempty\t"}, {"4\t1\tconnect"}, "", "", ""},
        {"unknown type skipped, not a master",
         {"5\tsomethingNew\tv/w/x"}, {"5\t1\tconnect"}, "", "", ""},
        {"two masters: the last wins",
         {"0\t" + master + "\ta/b/c", "7\t" + master + "\td/e/f"}, {}, "", "7", "d/e/f"},
        {"channel of another slot does not count",
         {"1\t" + up + "\tid"}, {"2\t1\tconnect", "1\t2\tconnect"}, "1:-2", "", ""},
        {"short rows read as empty fields", {"1", "\t"}, {"1"}, "", "", ""},
        {"ident keeps its TABs after the second",
         {"0\t" + master + "\tv1/n/m\textra"}, {}, "", "0", "v1/n/m\textra"},
    };
    // Each case gets a fresh device, so no card or master data carries over from the case before.
    for (const CardCase &c : cases) {
        SCOPED_TRACE(c.name);
        CCtvObject ctv;
        ctv.UpdateCardsFromRows(c.cards, c.channels);
        EXPECT_EQ(describeCards(ctv), c.expectCards);
        EXPECT_EQ(ctv.GetMasterSlot(), c.expectMasterSlot);
        EXPECT_EQ(ctv.GetVersionText(), c.expectVersion);
        // IsMaster must agree with the master slot: true exactly when a master row was read.
        EXPECT_EQ(ctv.IsMaster(), !c.expectMasterSlot.isEmpty());
    }
}

TEST(DeviceCards, DisappearingCardIsFlaggedNotDeletedAndIdentFollows)
{
    CCtvObject ctv;
    const QString up = QStringLiteral("upstreamManagementCard");
    // First poll: card 1 has channels 1 and 2 connected and card 2 only channel 1, giving "1:12
    // 2:1-". The ident "2.1 1.0 revB" is split on blanks into the software, boot code and hardware
    // versions.
    ctv.UpdateCardsFromRows({"1\t" + up + "\t2.1 1.0 revB", "2\t" + up + "\t1 2"},
                            {"1\t1\tconnect", "1\t2\tconnect", "2\t1\tconnect"});
    EXPECT_EQ(describeCards(ctv), "1:12 2:1-");
    // The pointer is kept to check that a later refresh updates this same object rather than
    // making a new one.
    CLQBObject *first = ctv.FindLqb("1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetSoftwareVersion(), "2.1");
    EXPECT_EQ(first->GetBootCodeVersion(), "1.0");
    EXPECT_EQ(first->GetHardwareVersion(), "revB");

    // Card 2 and its channel are missing from these rows, so card 2 stays in the list, dark and
    // flagged "!". Card 1 takes its new ident. Everything after the second blank goes to the
    // hardware version, so "rev C" keeps its space.
    ctv.UpdateCardsFromRows({"1\t" + up + "\t3 4 rev C"}, {"1\t2\tconnect"});
    EXPECT_EQ(describeCards(ctv), "1:-2 2:--!");
    EXPECT_EQ(ctv.FindLqb("1"), first);
    EXPECT_EQ(first->GetHardwareVersion(), "rev C");

    // A time-out leaves the list boxes empty: master data cleared, every card flagged.
    ctv.UpdateCardsFromRows({}, {});
    EXPECT_EQ(describeCards(ctv), "1:--! 2:--!");
}

// A refresh finds each card by its slot however the rows are ordered, keeps the first card of a
// name, and splits an ident it was never given through a refresh.
TEST(DeviceCards, RefreshFindsCardsBySlot)
{
    const QString up = QStringLiteral("upstreamManagementCard");
    CCtvObject ctv;
    // The channel rows are out of slot order, yet each channel is matched to its card by slot:
    // card 2 gets channels 1 and 2.
    ctv.UpdateCardsFromRows({"1\t" + up + "\ta", "2\t" + up + "\tb"},
                            {"2\t2\tconnect", "1\t2\tconnect", "2\t1\tconnect"});
    EXPECT_EQ(describeCards(ctv), "1:-2 2:12");
    CLQBObject *one = ctv.FindLqb("1");
    CLQBObject *two = ctv.FindLqb("2");

    // The same rows in another order change nothing; a slot's channel that is no longer
    // connected goes dark.
    ctv.UpdateCardsFromRows({"2\t" + up + "\tb", "1\t" + up + "\ta"}, {"1\t2\tconnect", "2\t1\tconnect"});
    // Channel 2 of card 2 is missing from these rows, so it goes inactive, while the card itself,
    // which still has channel 1, is not flagged.
    EXPECT_EQ(describeCards(ctv), "1:-2 2:1-");
    EXPECT_EQ(ctv.FindLqb("1"), one);
    EXPECT_EQ(ctv.FindLqb("2"), two);

    // Two cards of one name: the first gets the channels, the second is not taken for gone.
    auto *twin = new CLQBObject(QStringLiteral("1"), QString());
    // The list is edited directly, as windows do, adding a second card named "1" with an empty
    // ident behind the existing cards.
    ctv.GetLqbList().append(twin);
    ctv.UpdateCardsFromRows({"1\t" + up + "\ta"}, {"1\t1\tconnect"});
    // Only the first card named "1" takes channel 1. The twin gets no channel and no "!", and card
    // 2, absent from the rows, is flagged.
    EXPECT_EQ(describeCards(ctv), "1:1- 2:--! 1:--");

    // A card made with an ident but never refreshed gets its versions from the same ident.
    CCtvObject made;
    // The card is given its ident at construction. The refresh is what splits that ident into
    // versions.
    made.GetLqbList().append(new CLQBObject(QStringLiteral("4"), QStringLiteral("2.1 1.0 revB")));
    made.UpdateCardsFromRows({"4\t" + up + "\t2.1 1.0 revB"}, {"4\t1\tconnect"});
    EXPECT_EQ(describeCards(made), "4:1-");
    EXPECT_EQ(made.FindLqb("4")->GetHardwareVersion(), "revB");
}

// One device through successive refreshes, with the card list changed between them as the
// windows and tests change it: a refresh must leave unchanged cards as they are and bring changed,
// gone and new ones up to date, whatever it remembers of the last one.
TEST(DeviceCards, SuccessiveRefreshes)
{
    // "slot=hardware" cards (ident "1 0 hardware") and "slot/channel" connected channels.
    const auto refresh = [](CCtvObject &ctv, const QString &cards, const QString &channels) {
        // Builds CCardRow and CChannelRow values directly and calls UpdateCards, so these steps
        // skip text parsing. A missing "=" or "/" in a step string would index past the split.
        QList<CCardRow> cardRows;
        for (const QString &card : cards.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList f = card.split(QLatin1Char('='));
            // The ident is "1 0 " followed by the letter, so the split puts the letter into the
            // hardware version. "1=A" becomes slot 1 with hardware "A".
            cardRows.append({f[0], QStringLiteral("upstreamManagementCard"), QStringLiteral("1 0 ") + f[1]});
        }
        QList<CChannelRow> channelRows;
        for (const QString &channel : channels.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList f = channel.split(QLatin1Char('/'));
            channelRows.append({f[0], f[1], QStringLiteral("connect")});
        }
        ctv.UpdateCards(cardRows, channelRows);
    };
    // describeCards with each card's hardware version, which only a split ident gives.
    const auto describe = [](const CCtvObject &ctv) {
        QStringList parts;
        for (const CLQBObject *card : ctv.GetLqbList()) {
            QString s = card->GetName() + QLatin1Char(':');
            for (const CChannelObject *ch : card->GetChannelList())
                s += ch->IsActive() ? ch->GetChannelNumber() : QStringLiteral("-");
            // Appending the hardware version after the channels shows whether the ident was split
            // and taken up, as in "1:12A".
            s += card->GetHardwareVersion();
            if (card->IsRemoved())
                s += QLatin1Char('!');
            parts << s;
        }
        return parts.join(QLatin1Char(' '));
    };
    const auto purgeRemoved = [](CCtvObject &ctv) {
        QList<CLQBObject *> &cards = ctv.GetLqbList();
        // Walks backwards so that takeAt does not shift the entries still to be visited. Each card
        // taken out is deleted here.
        for (qsizetype i = cards.size() - 1; i >= 0; --i) {
            if (cards[i]->IsRemoved())
                delete cards.takeAt(i);
        }
    };
    // Two 3000-character idents that alternate over the last steps, checking that each change of a
    // long ident is taken up.
    const QString longA = QString(3000, QLatin1Char('a'));
    const QString longB = QString(3000, QLatin1Char('b'));
    // A step optionally edits the card list first, then refreshes with its rows and compares the
    // described result.
    struct Step
    {
        const char *name;
        std::function<void(CCtvObject &)> edit;
        QString cards;
        QString channels;
        QString expect;
    };
    // The steps share one device, so each expectation depends on those before it. In "a card loses
    // its channels", card 2 still has its card row but no channel, and it ends "2:--B!", flagged.
    // In "and reports again, still flagged", card 5 reports channel 1 and becomes active yet keeps
    // its "!".
    const QList<Step> steps = {
        {"first poll", {}, "1=A 2=B", "1/1 1/2 2/1", "1:12A 2:1-B"},
        {"the same rows", {}, "1=A 2=B", "1/1 1/2 2/1", "1:12A 2:1-B"},
        {"an ident changes", {}, "1=A 2=C", "1/1 1/2 2/1", "1:12A 2:1-C"},
        {"and comes back", {}, "1=A 2=B", "1/1 1/2 2/1", "1:12A 2:1-B"},
        {"channels move", {}, "1=A 2=B", "2/2 1/1 2/1", "1:1-A 2:12B"},
        {"a channel of no card", {}, "1=A 2=B", "1/1 2/1 2/2 9/1", "1:1-A 2:12B"},
        {"a card loses its channels", {}, "1=A 2=B", "1/1", "1:1-A 2:--B!"},
        {"the gone card taken out", purgeRemoved, "1=A", "1/1", "1:1-A"},
        {"a new card", {}, "1=A 3=D", "1/1 3/2", "1:1-A 3:-2D"},
        {"rows in another order", {}, "3=D 1=A", "3/2 1/1", "1:1-A 3:-2D"},
        {"a second card of a name",
         [](CCtvObject &ctv) { ctv.GetLqbList().append(new CLQBObject(QStringLiteral("1"), QString())); },
         "3=D 1=A", "3/2 1/1", "1:1-A 3:-2D 1:--"},
        {"taken out again", [](CCtvObject &ctv) { delete ctv.GetLqbList().takeAt(2); }, "1=A 3=D", "1/1 3/2",
         "1:1-A 3:-2D"},
        {"a card added to the list, never refreshed",
         [](CCtvObject &ctv) { ctv.GetLqbList().append(new CLQBObject(QStringLiteral("5"), QStringLiteral("1 0 E"))); },
         "1=A 3=D 5=E", "1/1 3/2 5/1 5/2", "1:1-A 3:-2D 5:12E"},
        {"the list reordered",
         [](CCtvObject &ctv) { ctv.GetLqbList().swapItemsAt(0, 2); },
         "1=A 3=D 5=E", "1/1 3/2 5/2", "5:-2E 3:-2D 1:1-A"},
        {"a card deleted that was not gone",
         [](CCtvObject &ctv) { delete ctv.GetLqbList().takeAt(1); },
         "1=A 3=D 5=E", "1/1 3/1 5/2", "5:-2E 1:1-A 3:1-D"},
        {"a gone card comes back", {}, "1=F", "1/1 1/2", "5:--E! 1:12F 3:--D!"},
        {"and reports again, still flagged", {}, "1=F 5=G", "1/1 5/1", "5:1-G! 1:1-F 3:--D!"},
        {"every card deleted", [](CCtvObject &ctv) { ctv.DeleteLqbs(); }, "2=B", "2/1", "2:1-B"},
        {"long idents", {}, "2=" + longA, "2/1", "2:1-" + longA},
        {"changing often", {}, "2=" + longB, "2/1", "2:1-" + longB},
        {"and again", {}, "2=" + longA, "2/1", "2:1-" + longA},
        {"and back", {}, "2=" + longB, "2/2", "2:-2" + longB},
        {"once more", {}, "2=" + longA, "2/2", "2:-2" + longA},
        {"a time-out", {}, "", "", "2:--" + longA + "!"},
    };
    CCtvObject ctv;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // The edit runs before the list is copied, so cards added or removed by an edit count as
        // already present.
        if (step.edit)
            step.edit(ctv);
        // A copy of the pointers as they stood before the refresh.
        const QList<CLQBObject *> before = ctv.GetLqbList();
        refresh(ctv, step.cards, step.channels);
        // Compared as std::string so that a failure prints both descriptions readably.
        EXPECT_EQ(describe(ctv).toStdString(), step.expect.toStdString());
        // A card stays the same object from refresh to refresh.
        if (!before.isEmpty()) {
            // The refresh may only append cards. The first entries must be the same objects in the
            // same order; in "a new card" the list goes from [1] to [1, 3].
            EXPECT_EQ(ctv.GetLqbList().mid(0, before.size()), before);
        }
    }
}

TEST(DeviceCards, SplittingVersionsAndIdents)
{
    struct Split
    {
        QString text;
        QChar sep;
        QString a, b, c;
    };
    // SplitThree fills a, b and c. A single part goes to c, two parts to a and c, and anything
    // after the second separator stays in c, as "rev B" shows. Empty text gives three empty
    // strings.
    const QList<Split> cases = {
        {"1.2/3.4/5.6", '/', "1.2", "3.4", "5.6"},
        {"1.2", '/', "", "", "1.2"},
        {"a/b", '/', "a", "", "b"},
        {"2.1 1.0 rev B", ' ', "2.1", "1.0", "rev B"},
        {"a b", ' ', "a", "", "b"},
        {"", ' ', "", "", ""},
    };
    for (const Split &s : cases) {
        QString a, b, c;
        SplitThree(s.text, s.sep, a, b, c);
        EXPECT_EQ(QStringList({a, b, c}), QStringList({s.a, s.b, s.c})) << s.text.toStdString();
    }
    // Going by this test, an ident given at construction sets no version by itself, and a new card
    // has channels "1" and "2", each carrying the card's name.
    CLQBObject card("3", "ignored until set");
    EXPECT_EQ(card.GetSoftwareVersion(), "");
    ASSERT_EQ(card.GetChannelList().size(), 2);
    EXPECT_EQ(card.GetChannelList()[0]->GetChannelNumber(), "1");
    EXPECT_EQ(card.GetChannelList()[1]->GetChannelNumber(), "2");
    EXPECT_EQ(card.GetChannelList()[1]->GetCardName(), "3");
    // Activating a channel number the card does not have changes none of its channels.
    card.ActivateChannel("3");
    EXPECT_FALSE(card.GetChannelList()[0]->IsActive() || card.GetChannelList()[1]->IsActive());
}

TEST(ModemEntry, RowsAndDefaults)
{
    TempDir dir;
    // Default-constructed modem entries take their communities from the [SNMP] section of this
    // profile file.
    appState().profilePath = dir.write("TOVAPP.INI", "[SNMP]\nCmReadCommunity=rc\nCmWriteCommunity=wc\n");
    const CCmEntry plain;
    EXPECT_EQ(plain.GetReadCommunity(), "rc");
    EXPECT_EQ(plain.GetWriteCommunity(), "wc");
    EXPECT_EQ(plain.GetTimeout(), 2000);
    EXPECT_EQ(plain.GetRetries(), 3);

    // Built with "0" as its fourth argument, the entry reads as modem type 0. With "6" it reads as
    // type 1 with slot 1 and channel 1, the pairing that the device tests expect for up index 6.
    const CCmEntry telco("10.0.0.1", "00-11-22-33-44-55", "2", "0", 6);
    EXPECT_EQ(telco.GetModemType(), 0);
    EXPECT_EQ(telco.GetMacAddress(), "00-11-22-33-44-55");
    const CCmEntry twoWay("10.0.0.2", "00:11:22:33:44:66", "2", "6", 6);
    EXPECT_EQ(twoWay.GetModemType(), 1);
    EXPECT_EQ(twoWay.GetSlot(), 1);
    EXPECT_EQ(twoWay.GetChannel(), 1);
    // Empty index strings read as 0.
    const CCmEntry empty("", "", "", "", 0);
    EXPECT_EQ(empty.GetUpIndex(), 0);
    EXPECT_EQ(empty.GetDownIndex(), 0);

    CCmEntry copy = twoWay;
    CCmEntry &same = copy;
    // Assigning an entry to itself through a reference must leave it intact, including the
    // community it took from the profile.
    copy = same;
    EXPECT_TRUE(copy.IsSameState(twoWay));
    EXPECT_EQ(copy.GetWriteCommunity(), "wc");
    const CCmEntry otherMac("10.0.0.2", "aa:bb:cc:dd:ee:ff", "2", "6", 6);
    // IsSameState ignores the MAC address but tells the two modem types apart.
    EXPECT_TRUE(otherMac.IsSameState(twoWay));
    EXPECT_FALSE(telco.IsSameState(twoWay));

    // With a profile that has no [SNMP] keys, the entries fall back to fixed default communities.
    appState().profilePath = dir.write("EMPTY.INI", "");
    EXPECT_EQ(CCmEntry().GetReadCommunity(), "qorvex");
    EXPECT_EQ(CCmEntry().GetWriteCommunity(), "mintark");
}

TEST(ModemList, CountsAndSnapshotOverTwoPolls)
{
    CCtvObject ctv;
    // One status value is counted per entry. Going by the asserts, statuses 8 and -1 have no count
    // and report kInvalidCount.
    for (int status : {6, 6, 2, 8, -1})
        ctv.AddCm(CCmEntry("ip", "mac", "1", "5", status));
    EXPECT_EQ(ctv.CmList().size(), 5);
    EXPECT_EQ(ctv.GetCmCount(6), 2);
    EXPECT_EQ(ctv.GetCmCount(2), 1);
    EXPECT_EQ(ctv.GetCmCount(8), CCtvObject::kInvalidCount);
    EXPECT_EQ(ctv.GetCmCount(-1), CCtvObject::kInvalidCount);

    // ClearCms starts a new poll: the finished list becomes the snapshot, with its counts, and the
    // current list is emptied.
    ctv.ClearCms(); // second poll starts
    EXPECT_EQ(ctv.GetSnapshotCount(6), 2);
    EXPECT_EQ(ctv.SnapshotList().size(), 5);
    EXPECT_EQ(ctv.GetCmCount(6), 0);
    ctv.AddCm(CCmEntry("ip2", "mac2", "1", "5", 7));

    // GetFirstCmPosition must come before GetNextCm. Iteration covers only the current list, so
    // after the single new entry it returns false.
    ctv.GetFirstCmPosition();
    CCmEntry e;
    ASSERT_TRUE(ctv.GetNextCm(e));
    EXPECT_EQ(e.GetIPAddress(), "ip2");
    EXPECT_FALSE(ctv.GetNextCm(e));
}

TEST(DeviceSettings, SectionOfTheChassisViewFile)
{
    TempDir dir;
    const QString cvw = dir.write("north.cvw", "[Ch_A]\nIPADDRESS=127.0.0.2:1161\nRCOMMUNITY=r\n"
                                               "RWCOMMUNITY=w\nDEV_TYPE=2\nLogTimer=7\n"
                                               "[Ch_B]\nLogTimer=0\n[Ch_C]\nLogTimer=-3\n");
    // Settings are read from the section named chassis, underscore, device, here "Ch_A".
    CCtvObject a(cvw, "A", "Ch");
    EXPECT_EQ(a.GetIPAddress(), "127.0.0.2:1161");
    EXPECT_EQ(a.GetReadCommunity(), "r");
    EXPECT_EQ(a.GetRwCommunity(), "w");
    EXPECT_EQ(a.GetDevType(), 2);
    EXPECT_EQ(a.GetLogTimer(), 7);
    EXPECT_EQ(a.GetIniFile(), cvw);
    // A LogTimer of 0, a negative one, or a missing section all give 15 minutes, and a missing
    // DEV_TYPE gives 0.
    for (const char *name : {"B", "C", "missing"}) {
        CCtvObject d(cvw, name, "Ch");
        EXPECT_EQ(d.GetLogTimer(), 15) << name;
        EXPECT_EQ(d.GetDevType(), 0) << name;
    }
    // SetCommunity sets both the read and the read-write community.
    a.SetCommunity("x");
    EXPECT_EQ(a.GetReadCommunity(), "x");
    EXPECT_EQ(a.GetRwCommunity(), "x");

    int changes = 0;
    QObject::connect(&a, &CCtvObject::slotInfoKnownChanged, [&changes] { ++changes; });
    EXPECT_TRUE(a.IsSlotInfoKnown());
    a.SetSlotInfoKnown(true);
    a.SetSlotInfoKnown(false);
    // The signal fires only on a real change. The info is already known, so setting true emits
    // nothing and only the change to false is counted.
    EXPECT_EQ(changes, 1);
}

} // namespace
