// The connected-modems watch without a window: the merge of each poll by MAC, the rows it leaves
// (exact texts, pictures, counts, ticks), the device tree's channel choice, the filter and the sort.
#include "modems/modemwatchmodel.h"

#include "modems/customerdata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>

void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A row of the CTV's modem table: the upstream index gives slot and channel (6: slot 1 channel 1).
CCmEntry Modem(const QString &mac, const QString &ip, int up, int status, int down = 2)
{
    return CCmEntry(ip, mac, QString::number(down), QString::number(up), status);
}

QStringList RowTexts(const CModemWatchModel &model)
{
    QStringList out;
    for (int r = 0; r < model.RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << model.Cell(r, c);
        out << cells.join(QLatin1Char('|')) + QStringLiteral(" #%1").arg(model.RowAt(r).image);
    }
    return out;
}

// Counts what the adapter is told, and checks the rows only change between its paired calls.
class Recorder : public CModemWatchObserver
{
public:
    explicit Recorder(const CModemWatchModel &model) : m_model(model) {}
    void OnRowsAboutToBeInserted(int first, int) override { EXPECT_EQ(first, m_model.RowCount()); }
    void OnRowsInserted(int first, int last) override { inserted += last - first + 1; }
    void OnRowsAboutToBeRemoved(int, int last) override { EXPECT_LT(last, m_model.RowCount()); }
    void OnRowsRemoved(int first, int last) override { removed += last - first + 1; }
    void OnRowChanged(int row) override { changed << m_model.Cell(row, 0); }
    void OnRowsReset() override { ++resets; }
    int inserted = 0;
    int removed = 0;
    int resets = 0;
    QStringList changed;

private:
    const CModemWatchModel &m_model;
};

// Sorted by MAC so the rows read in a fixed order whatever the merge did.
void SortByMac(CModemWatchModel &model)
{
    model.ClickColumn(CModemWatchModel::MacColumn);
    if (!model.IsAscending(CModemWatchModel::MacColumn))
        model.ClickColumn(CModemWatchModel::MacColumn);
}

TEST(ModemWatchModel, MergeKeepsEachRowByMacWithTheTextsOfHowItWasWritten)
{
    CModemWatchModel model;
    Recorder told(model);
    model.SetObserver(&told);
    const QList<CCmEntry> first = {
        Modem("02:00:00:00:00:01", "10.1.0.1", 6, 6),  // stays as it is
        Modem("02:00:00:00:00:02", "10.1.0.2", 6, 6),  // goes to ranging
        Modem("02:00:00:00:00:03", "10.1.0.3", 7, 6),  // leaves the table
        Modem("02:00:00:00:00:04", "10.1.0.4", 11, 5), // gets another address only
        Modem("02:00:00:00:00:05", "10.1.0.5", 0, 6),  // telco return, moves downstream
    };
    model.Merge(first);
    for (const CCmEntry &e : model.Modems())
        EXPECT_EQ(e.GetWatchState(), CModemWatchModel::New) << e.GetMacAddress().toStdString();
    EXPECT_EQ(model.Fill().count, 5);
    EXPECT_EQ(told.inserted, 5);
    SortByMac(model);
    EXPECT_EQ(RowTexts(model), (QStringList{
                                   "02:00:00:00:00:01|10.1.0.1|Registration Complete|Slot Number : 1 Channel : 1   #4",
                                   "02:00:00:00:00:02|10.1.0.2|Registration Complete|Slot Number : 1 Channel : 1   #4",
                                   "02:00:00:00:00:03|10.1.0.3|Registration Complete|Slot Number : 1 Channel : 2   #4",
                                   "02:00:00:00:00:04|10.1.0.4|IP Complete|Slot Number : 2 Channel : 2   #5",
                                   "02:00:00:00:00:05|10.1.0.5|Registration Complete| Telco Return Modem  #7",
                               }));
    model.SetTicked(model.FindRow("02:00:00:00:00:02"), true);
    model.SetTicked(model.FindRow("02:00:00:00:00:03"), true);
    told.changed.clear();

    const QList<CCmEntry> second = {
        Modem("02:00:00:00:00:01", "10.1.0.1", 6, 6),
        Modem("02:00:00:00:00:02", "10.1.0.2", 6, 2),
        Modem("02:00:00:00:00:04", "10.9.9.4", 11, 5),
        Modem("02:00:00:00:00:05", "10.1.0.5", 0, 6, 3),
        Modem("02:00:00:00:00:06", "10.1.0.6", 8, 3),
    };
    model.Merge(second);
    struct Expected
    {
        const char *mac;
        int state;
    };
    for (const Expected &x : {Expected{"02:00:00:00:00:01", CModemWatchModel::Unchanged},
                              Expected{"02:00:00:00:00:02", CModemWatchModel::Changed},
                              Expected{"02:00:00:00:00:03", CModemWatchModel::Stale},
                              Expected{"02:00:00:00:00:04", CModemWatchModel::Unchanged},
                              Expected{"02:00:00:00:00:05", CModemWatchModel::Changed},
                              Expected{"02:00:00:00:00:06", CModemWatchModel::New}}) {
        CCmEntry e;
        ASSERT_TRUE(model.FindCmByMac(x.mac, e)) << x.mac;
        EXPECT_EQ(e.GetWatchState(), x.state) << x.mac;
    }
    const auto filled = model.Fill();
    EXPECT_EQ(filled.count, 5);
    EXPECT_FALSE(filled.empty);
    EXPECT_EQ(told.inserted, 6);
    EXPECT_EQ(told.removed, 1);
    EXPECT_EQ(model.ModemCount(), 5);
    CCmEntry gone;
    EXPECT_FALSE(model.FindCmByMac("02:00:00:00:00:03", gone));
    for (const CCmEntry &e : model.Modems())
        EXPECT_EQ(e.GetWatchState(), CModemWatchModel::Unchanged) << e.GetMacAddress().toStdString();
    // The unchanged row is not touched; rewritten rows use their own texts.
    EXPECT_FALSE(told.changed.contains("02:00:00:00:00:01"));
    SortByMac(model);
    EXPECT_EQ(RowTexts(model), (QStringList{
                                   "02:00:00:00:00:01|10.1.0.1|Registration Complete|Slot Number : 1 Channel : 1   #4",
                                   "02:00:00:00:00:02|10.1.0.2|Ranging|Slot Number: 1 Channel: 1   #3",
                                   "02:00:00:00:00:04|10.9.9.4|IP Complete|Slot Number : 2 Channel : 2   #5",
                                   "02:00:00:00:00:05|10.1.0.5|Registration Complete| Telco Return Cable Modem  #7",
                                   "02:00:00:00:00:06|10.1.0.6|Ranging Aborted|Slot Number : 1 Channel : 3   #2",
                               }));
    // The tick of the changed modem stays; the one of the modem that left goes with it.
    EXPECT_TRUE(model.IsTicked(model.FindRow("02:00:00:00:00:02")));
    ASSERT_EQ(model.TickedModems().size(), 1);
    EXPECT_EQ(model.TickedModems()[0].GetIPAddress(), "10.1.0.2");

    // A poll that reports nothing empties the rows; the next fill finds the map empty.
    model.Merge({});
    EXPECT_EQ(model.Fill().count, 0);
    EXPECT_EQ(model.RowCount(), 0);
    EXPECT_TRUE(model.Fill().empty);
}

// An address given in other characters is another text, even where it names the same number:
// the row shows the text of the last poll.
TEST(ModemWatchModel, ARowShowsTheAddressTextOfTheLastPoll)
{
    const struct
    {
        const char *before;
        const char *after;
    } cases[] = {
        {"10.0.0.1", "010.0.0.1"},
        {"010.0.0.1", "10.0.0.1"},
        {"10.0.0.1", "10.0.0.2"},
        {"10.0.0.1", "modem"},
        {"", "10.0.0.1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        CModemWatchModel model;
        for (const char *address : {c.before, c.after, c.after}) {
            model.Merge({Modem(QStringLiteral("00:10:95:00:00:01"), QString::fromLatin1(address), 6, 6)});
            model.Fill();
            ASSERT_EQ(model.RowCount(), 1);
            EXPECT_EQ(model.Cell(0, CModemWatchModel::IpColumn), QString::fromLatin1(address));
        }
    }
}

// A row the CTV gave without its upstream cell: the upstream reads unknown, not telco return,
// and a modem whose upstream comes or goes has changed.
TEST(ModemWatchModel, AMissingUpstreamCellIsUnknown)
{
    CModemWatchModel model;
    const CCmEntry unknown("10.1.0.1", "02:00:00:00:00:01", "2", "", 6);
    model.Merge({unknown, CCmEntry("10.1.0.2", "02:00:00:00:00:02", "2", "6", 6)});
    model.Fill();
    SortByMac(model);
    EXPECT_EQ(RowTexts(model), (QStringList{"02:00:00:00:00:01|10.1.0.1|Registration Complete|Unknown #7",
                                            "02:00:00:00:00:02|10.1.0.2|Registration Complete|Slot Number : 1 Channel : 1   #4"}));
    model.Merge({Modem("02:00:00:00:00:01", "10.1.0.1", 6, 6), CCmEntry("10.1.0.2", "02:00:00:00:00:02", "2", " ", 6)});
    model.Fill();
    SortByMac(model);
    EXPECT_EQ(RowTexts(model), (QStringList{"02:00:00:00:00:01|10.1.0.1|Registration Complete|Slot Number: 1 Channel: 1   #4",
                                            "02:00:00:00:00:02|10.1.0.2|Registration Complete|Unknown #7"}));
}

TEST(ModemWatchModel, AKnownModemKeepsWhatTheOperatorGaveItButTakesTheTablesType)
{
    CModemWatchModel model;
    model.Merge({Modem("02:00:00:00:00:01", "10.1.0.1", 6, 6)});
    model.Fill();
    CCmEntry e;
    ASSERT_TRUE(model.FindCmByMac("02:00:00:00:00:01", e));
    e.SetReadCommunity("r1");
    e.SetWriteCommunity("w1");
    e.SetRetries(-1);
    e.SetTimeout(-5);
    e.SetModemType(3);
    EXPECT_TRUE(model.UpdateCmEntry(e));
    EXPECT_FALSE(model.UpdateCmEntry(Modem("02:00:00:00:00:09", "10.1.0.9", 6, 6)));
    model.Merge({Modem("02:00:00:00:00:01", "10.1.0.1", 6, 6)});
    ASSERT_TRUE(model.FindCmByMac("02:00:00:00:00:01", e));
    EXPECT_EQ(e.GetReadCommunity(), "r1");
    EXPECT_EQ(e.GetWriteCommunity(), "w1");
    EXPECT_EQ(e.GetRetries(), 3);
    EXPECT_EQ(e.GetTimeout(), 2000);
    EXPECT_EQ(e.GetModemType(), 1);

    // The same when the table gives the modem as it was, and the counts of each poll are kept.
    e.SetRetries(-1);
    e.SetTimeout(-1);
    EXPECT_TRUE(model.UpdateCmEntry(e));
    model.Merge({Modem("02:00:00:00:00:01", "10.1.0.1", 6, 6)});
    ASSERT_TRUE(model.FindCmByMac("02:00:00:00:00:01", e));
    EXPECT_EQ(e.GetRetries(), 3);
    EXPECT_EQ(e.GetTimeout(), 2000);
    EXPECT_EQ(e.GetReadCommunity(), "r1");
    // One count more changed at each poll.
    CCmEntry polled = Modem("02:00:00:00:00:01", "10.1.0.1", 6, 6);
    for (const auto set : {&CCmEntry::SetRangingCount, &CCmEntry::SetRegistrationCount, &CCmEntry::SetDropOffs}) {
        (polled.*set)(41);
        model.Merge({polled});
        ASSERT_TRUE(model.FindCmByMac("02:00:00:00:00:01", e));
        EXPECT_EQ(e.GetRangingCount(), polled.GetRangingCount());
        EXPECT_EQ(e.GetRegistrationCount(), polled.GetRegistrationCount());
        EXPECT_EQ(e.GetDropOffs(), polled.GetDropOffs());
        EXPECT_EQ(e.GetWatchState(), CModemWatchModel::Unchanged);
        EXPECT_EQ(e.GetReadCommunity(), "r1");
    }
}

TEST(ModemWatchModel, RowPictureByTypeAndStatus)
{
    struct Case
    {
        int type, status, image;
    };
    for (const Case &c : {Case{1, 0, 1}, Case{3, 2, 3}, Case{5, 3, 2}, Case{1, 4, 9}, Case{3, 5, 5}, Case{5, 6, 4},
                          Case{1, 7, 10}, Case{1, 8, 0}, Case{0, 3, 6}, Case{2, 6, 7}, Case{4, 7, 6}, Case{0, 5, 0},
                          Case{6, 6, 0}, Case{-1, 6, 0}, Case{1, -1, 0}})
        EXPECT_EQ(CModemWatchModel::RowImage(c.type, c.status), c.image) << c.type << " " << c.status;
}

TEST(ModemWatchModel, ChannelChoiceOfTheDeviceTree)
{
    const QList<quint32> indices = {6, 7, 10, 11};
    struct Case
    {
        const char *what;
        bool ready;
        int slot, channel;
        CModemWatchModel::Selection::Outcome outcome;
        int filter, combo;
    };
    using S = CModemWatchModel::Selection;
    for (const Case &c : {Case{"not ready", false, 1, 0, S::Pending, 0, -1},
                          Case{"all", true, -1, -1, S::Applied, 0, 0},
                          Case{"card only", true, 2, -1, S::Ignored, 0, -1},
                          Case{"card and channel", true, 2, 1, S::Applied, 10, 3},
                          Case{"channel the combo lacks", true, 3, 0, S::Applied, 13, -1}}) {
        CModemWatchModel model;
        model.SetReady(c.ready);
        const S got = model.SelectUpstream(c.slot, c.channel, indices);
        EXPECT_EQ(got.outcome, c.outcome) << c.what;
        EXPECT_EQ(got.filter, c.filter) << c.what;
        EXPECT_EQ(got.comboIndex, c.combo) << c.what;
        int slot = 0, channel = 0;
        EXPECT_EQ(model.TakePendingSelection(slot, channel), !c.ready) << c.what;
        if (!c.ready) {
            EXPECT_EQ(slot, c.slot);
            EXPECT_EQ(channel, c.channel);
            EXPECT_FALSE(model.TakePendingSelection(slot, channel)) << "taken once";
        }
    }
}

TEST(ModemWatchModel, SortByAddressTakesTheAddressAsAnUnsignedNumber)
{
    CModemWatchModel model;
    model.Merge({Modem("02:00:00:00:00:01", "200.1.1.1", 6, 6), Modem("02:00:00:00:00:02", "128.0.0.1", 6, 6),
                 Modem("02:00:00:00:00:03", "127.255.255.255", 6, 6), Modem("02:00:00:00:00:04", "9.9.9.9", 6, 6),
                 Modem("02:00:00:00:00:05", "128.0.0.10", 6, 6), Modem("02:00:00:00:00:06", "", 6, 6)});
    model.Fill(); // sorted by address, ascending at first
    QStringList ips;
    for (int r = 0; r < model.RowCount(); ++r)
        ips << model.Cell(r, 1);
    EXPECT_EQ(ips, (QStringList{"", "9.9.9.9", "127.255.255.255", "128.0.0.1", "128.0.0.10", "200.1.1.1"}));
    model.ClickColumn(CModemWatchModel::IpColumn);
    ips.clear();
    for (int r = 0; r < model.RowCount(); ++r)
        ips << model.Cell(r, 1);
    EXPECT_EQ(ips, (QStringList{"200.1.1.1", "128.0.0.10", "128.0.0.1", "127.255.255.255", "9.9.9.9", ""}));
    struct Key
    {
        const char *text;
        quint32 key;
    };
    for (const Key &k : {Key{"255.255.255.255", 0xFFFFFFFFu}, Key{"128.0.0.1", 0x80000001u}, Key{"1.2.3", 0},
                         Key{"1.2.3.256", 0}, Key{"1.2.3.4.5", 0}, Key{"a.b.c.d", 0}, Key{"1..2.3", 0}})
        EXPECT_EQ(CModemWatchModel::AddressKey(k.text), k.key) << k.text;
}

TEST(ModemWatchModel, FilterRebuildsTheRowsAndOffBringsTheOthersBackKeepingTicks)
{
    CModemWatchModel model;
    Recorder told(model);
    model.SetObserver(&told);
    QList<CCmEntry> modems;
    for (int i = 1; i <= 8; ++i)
        modems << Modem(QStringLiteral("02:00:00:00:00:%1").arg(i, 2, 10, QLatin1Char('0')),
                        QStringLiteral("10.1.0.%1").arg(i), 6 + (i - 1) % 2, 6);
    model.Merge(modems);
    EXPECT_EQ(model.Fill().count, 8);
    model.SetTicked(model.FindRow("02:00:00:00:00:02"), true);
    model.SetTicked(model.FindRow("02:00:00:00:00:03"), true);

    model.SetFilter(7);
    EXPECT_EQ(model.Fill().count, 4);
    EXPECT_EQ(told.resets, 1);
    for (int r = 0; r < model.RowCount(); ++r)
        EXPECT_TRUE(model.Cell(r, 3).contains("Channel : 2")) << model.Cell(r, 3).toStdString();
    // Only the ticked modems shown are taken.
    ASSERT_EQ(model.TickedModems().size(), 1);
    EXPECT_EQ(model.TickedModems()[0].GetMacAddress(), "02:00:00:00:00:02");

    // A modem that changed while hidden shows its new texts once it is shown again.
    modems[2] = Modem("02:00:00:00:00:03", "10.1.0.3", 6, 2);
    model.Merge(modems);
    EXPECT_EQ(model.Fill().count, 4);
    model.SetFilter(0);
    EXPECT_EQ(model.Fill().count, 8);
    EXPECT_EQ(model.RowCount(), 8);
    const int r3 = model.FindRow("02:00:00:00:00:03");
    ASSERT_GE(r3, 0);
    EXPECT_EQ(model.Cell(r3, 2), "Ranging");
    EXPECT_TRUE(model.IsTicked(r3));
    EXPECT_EQ(model.TickedModems().size(), 2);
    // Rows are found by MAC without regard to letter case.
    EXPECT_EQ(model.FindRow("02:00:00:00:00:0A"), -1);
    modems << Modem("0A:BC:00:00:00:01", "10.1.0.9", 6, 6);
    model.Merge(modems);
    EXPECT_EQ(model.Fill().count, 9);
    EXPECT_GE(model.FindRow("0a:bc:00:00:00:01"), 0);
    EXPECT_EQ(model.FindRow("0a:bc:00:00:00:01"), model.FindRow("0A:BC:00:00:00:01"));

    model.SetFilter(99);
    EXPECT_EQ(model.Fill().count, 0);
    EXPECT_EQ(model.RowCount(), 0);
    EXPECT_FALSE(model.Fill().empty);
}

TEST(ModemWatchModel, CustomerColumnsAndColumnsThatDoNotSort)
{
    CModemWatchModel model;
    model.SetCustomerLookup([](const QString &mac, CCustomer &out) {
        if (mac != "020000000002")
            return false;
        out.Set(CCustomer::FirstName, "Ada");
        out.Set(CCustomer::LastName, "Brook");
        out.Set(CCustomer::Address1, "1 Main");
        out.Set(CCustomer::Address2, "Apt 2");
        out.Set(CCustomer::City, "Town");
        out.Set(CCustomer::State, "ST");
        out.Set(CCustomer::Zip, "12345");
        return true;
    });
    model.Merge({Modem("02:00:00:00:00:01", "10.0.0.2", 6, 6), Modem("02:00:00:00:00:02", "10.0.0.1", 6, 6)});
    model.Fill();
    const int r = model.FindRow("02:00:00:00:00:02");
    EXPECT_EQ(model.Cell(r, 4), "Ada  Brook");
    EXPECT_EQ(model.Cell(r, 5), "1 Main Apt 2  Town  ST  12345");
    EXPECT_EQ(model.Cell(model.FindRow("02:00:00:00:00:01"), 4), "");
    // After a click on a customer column later fills do not sort: a new row stays at the end.
    model.ClickColumn(CModemWatchModel::NameColumn);
    model.Merge({Modem("02:00:00:00:00:01", "10.0.0.2", 6, 6), Modem("02:00:00:00:00:02", "10.0.0.1", 6, 6),
                 Modem("02:00:00:00:00:00", "10.0.0.0", 6, 6)});
    model.Fill();
    EXPECT_EQ(model.Cell(2, 0), "02:00:00:00:00:00");
}

} // namespace

// ---- Work in slices -----------------------------------------------------------------------------

namespace {

// A list that follows the rows only through what the observer tells it, as the window's list does,
// and checks that each call matches the rows at that moment.
class Mirror : public CModemWatchObserver
{
public:
    explicit Mirror(const CModemWatchModel &model) : m_model(model) {}
    void OnRowsReset() override { macs = Macs(); }
    void OnRowsInserted(int first, int last) override
    {
        ASSERT_EQ(first, int(macs.size()));
        for (int r = first; r <= last; ++r)
            macs << m_model.Cell(r, 0);
    }
    void OnRowsAboutToBeRemoved(int first, int last) override
    {
        ASSERT_LE(0, first);
        ASSERT_LT(last, int(macs.size()));
        for (int r = first; r <= last; ++r)
            EXPECT_EQ(m_model.Cell(r, 0), macs[r]) << "row " << r << " is not the one told";
    }
    void OnRowsRemoved(int first, int last) override { macs.remove(first, last - first + 1); }
    void OnRowChanged(int row) override
    {
        ASSERT_LT(row, int(macs.size()));
        EXPECT_EQ(m_model.Cell(row, 0), macs[row]);
    }
    void OnRowsAboutToBeSorted() override { before = macs; }
    void OnRowsSorted() override
    {
        macs = Macs();
        QStringList a = before, b = macs;
        a.sort();
        b.sort();
        EXPECT_EQ(a, b) << "a sort moves rows, it adds or drops none";
    }
    QStringList Macs() const
    {
        QStringList out;
        for (int r = 0; r < m_model.RowCount(); ++r)
            out << m_model.Cell(r, 0);
        return out;
    }
    QStringList macs;
    QStringList before;

private:
    const CModemWatchModel &m_model;
};

// The first row where what the list was told and the rows differ; empty when none does.
std::string FirstDifference(const QStringList &told, const QStringList &rows)
{
    for (qsizetype r = 0; r < std::min(told.size(), rows.size()); ++r)
        if (told[r] != rows[r])
            return "row " + std::to_string(r) + ": told " + told[r].toStdString() + ", shows " + rows[r].toStdString();
    if (told.size() != rows.size())
        return "told " + std::to_string(told.size()) + " rows, shows " + std::to_string(rows.size());
    return {};
}

// Everything a look at the watch shows: each row's texts, picture and tick, and the modems known.
QStringList Shown(const CModemWatchModel &model)
{
    QStringList out = RowTexts(model);
    for (int r = 0; r < model.RowCount(); ++r)
        if (model.IsTicked(r))
            out << QStringLiteral("ticked %1").arg(model.Cell(r, 0));
    out << QStringLiteral("modems %1").arg(model.ModemCount());
    return out;
}

// Every row is found by its MAC in any letter case, and a modem that left is found nowhere.
void ExpectIndexRight(const CModemWatchModel &model, const QStringList &gone)
{
    for (int r = 0; r < model.RowCount(); ++r) {
        const QString mac = model.Cell(r, 0);
        EXPECT_EQ(model.FindRow(mac), r) << mac.toStdString();
        EXPECT_EQ(model.FindRow(mac.toLower()), r) << mac.toStdString();
        EXPECT_EQ(model.FindRow(mac.toUpper()), r) << mac.toStdString();
        CCmEntry e;
        EXPECT_TRUE(model.FindCmByMac(mac, e)) << mac.toStdString();
    }
    for (const QString &mac : gone) {
        EXPECT_EQ(model.FindRow(mac), -1) << mac.toStdString();
        CCmEntry e;
        EXPECT_FALSE(model.FindCmByMac(mac, e)) << mac.toStdString();
    }
}

QString MacOf(int i)
{
    // A few MACs are not six hex pairs: they are kept by their text.
    if (i % 250 == 7)
        return QStringLiteral("Odd-MAC-%1").arg(i);
    return QStringLiteral("02:0A:%1:%2:%3:%4")
        .arg((i >> 24) & 0xff, 2, 16, QLatin1Char('0'))
        .arg((i >> 16) & 0xff, 2, 16, QLatin1Char('0'))
        .arg((i >> 8) & 0xff, 2, 16, QLatin1Char('0'))
        .arg(i & 0xff, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Modems first..last, those from changedFrom on in another state; the addresses run against the
// MACs so that a sort by either moves every row.
QList<CCmEntry> Poll(int first, int last, int changedFrom = 0, int movedEvery = 0)
{
    QList<CCmEntry> out;
    for (int i = first; i <= last; ++i) {
        const int status = changedFrom > 0 && i >= changedFrom ? 2 : (i % 10 == 0 ? 5 : 6);
        const int ip = 5000 - i + (movedEvery > 0 && i % movedEvery == 0 ? 20000 : 0);
        out << Modem(MacOf(i), QStringLiteral("10.%1.%2.%3").arg(ip >> 16).arg((ip >> 8) & 0xff).arg(ip & 0xff),
                     (i % 4 < 2 ? 6 : 10) + i % 2, status);
    }
    return out;
}

} // namespace

// Each step is done in one go on one watch, and in the smallest slices on another whose list hears
// of each change only through the observer: after every slice that list holds the rows the watch
// shows and the index finds each of them; at the end of each step both watches show the same.
TEST(ModemWatchModel, WorkInSlicesLeavesTheRowsOfWorkInOneGo)
{
    CModemWatchModel whole;
    CModemWatchModel sliced;
    Mirror list(sliced);
    sliced.SetObserver(&list);
    int slices = 0;
    const auto workInSlices = [&] {
        // An expired deadline: each call does the least it can.
        for (int calls = 0; !sliced.Work(QDeadlineTimer(0)); ++calls) {
            ++slices;
            ASSERT_LT(calls, 1000000) << "the work does not come to an end";
            ASSERT_EQ(FirstDifference(list.macs, list.Macs()), "");
        }
        ASSERT_FALSE(sliced.IsBusy());
        ASSERT_EQ(FirstDifference(list.macs, list.Macs()), "");
    };
    const auto tick = [](CModemWatchModel &model, const QString &mac) { model.SetTicked(model.FindRow(mac), true); };

    struct Step
    {
        const char *what;
        std::function<void(CModemWatchModel &)> plain;
        std::function<void(CModemWatchModel &)> queued;
        QStringList gone;
    };
    const QList<CCmEntry> first = Poll(1, 3000);
    // 1 % gone (a run and scattered ones), 1 % new, 1 % in another state, some moved address.
    QList<CCmEntry> churned = Poll(31, 3030, 2971, 97);
    QStringList gone;
    for (int i = 1; i <= 30; ++i)
        gone << MacOf(i);
    for (int i = 100; i <= 3000; i += 300) {
        gone << MacOf(i);
        churned.removeIf([&](const CCmEntry &e) { return e.GetMacAddress() == MacOf(i); });
    }
    // The same modem in other letters is the same modem.
    churned[5].SetMacAddress(churned[5].GetMacAddress().toLower());
    const QList<CCmEntry> emptied;

    const std::vector<Step> steps = {
        {"first fill", [&](CModemWatchModel &m) { m.Merge(first); m.Fill(); },
         [&](CModemWatchModel &m) { m.QueueUpdate(first); }, {}},
        {"ticks", [&](CModemWatchModel &m) { tick(m, MacOf(2)); tick(m, MacOf(200)); tick(m, MacOf(2990)); },
         [&](CModemWatchModel &m) { tick(m, MacOf(2)); tick(m, MacOf(200)); tick(m, MacOf(2990)); }, {}},
        {"refresh, no change", [&](CModemWatchModel &m) { m.Merge(first); m.Fill(); },
         [&](CModemWatchModel &m) { m.QueueUpdate(first); }, {}},
        {"refresh with churn", [&](CModemWatchModel &m) { m.Merge(churned); m.Fill(); },
         [&](CModemWatchModel &m) { m.QueueUpdate(churned); }, gone},
        {"sort by MAC", [](CModemWatchModel &m) { m.ClickColumn(CModemWatchModel::MacColumn); },
         [](CModemWatchModel &m) { m.QueueClickColumn(CModemWatchModel::MacColumn); }, gone},
        {"filter on", [](CModemWatchModel &m) { m.SetFilter(7); m.Fill(); },
         [](CModemWatchModel &m) { m.SetFilter(7); m.QueueFill(); }, gone},
        {"refresh under the filter", [&](CModemWatchModel &m) { m.Merge(first); m.Fill(); },
         [&](CModemWatchModel &m) { m.QueueUpdate(first); }, {}},
        {"filter off", [](CModemWatchModel &m) { m.SetFilter(0); m.Fill(); },
         [](CModemWatchModel &m) { m.SetFilter(0); m.QueueFill(); }, {}},
        {"sort by state", [](CModemWatchModel &m) { m.ClickColumn(CModemWatchModel::StateColumn); },
         [](CModemWatchModel &m) { m.QueueClickColumn(CModemWatchModel::StateColumn); }, {}},
        {"sort by upstream", [](CModemWatchModel &m) { m.ClickColumn(CModemWatchModel::UpstreamColumn); },
         [](CModemWatchModel &m) { m.QueueClickColumn(CModemWatchModel::UpstreamColumn); }, {}},
        {"refresh with churn, sorted by upstream", [&](CModemWatchModel &m) { m.Merge(churned); m.Fill(); },
         [&](CModemWatchModel &m) { m.QueueUpdate(churned); }, gone},
        {"every modem gone", [&](CModemWatchModel &m) { m.Merge(emptied); m.Fill(); },
         [&](CModemWatchModel &m) { m.QueueUpdate(emptied); }, gone + QStringList{MacOf(31), MacOf(3030)}},
        {"back again", [&](CModemWatchModel &m) { m.Merge(churned); m.Fill(); },
         [&](CModemWatchModel &m) { m.QueueUpdate(churned); }, gone},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.plain(whole);
        step.queued(sliced);
        ASSERT_NO_FATAL_FAILURE(workInSlices());
        ASSERT_EQ(Shown(sliced), Shown(whole));
        ExpectIndexRight(sliced, step.gone);
        ExpectIndexRight(whole, step.gone);
    }
    EXPECT_GT(slices, 100) << "the work was not split";
}

// A refresh sorts again only the rows it appended or whose key it changed: after each refresh the
// rows are in the order of the sort column, as a whole sort would leave them (two header clicks sort
// all rows twice and must move none), for every sort column and direction.
TEST(ModemWatchModel, ARefreshPutsRowsOutOfPlaceWhereAWholeSortWould)
{
    const auto plain = [](QList<CCmEntry> poll) {
        poll.removeIf([](const CCmEntry &e) { return e.GetMacAddress().startsWith(QLatin1String("Odd")); });
        return poll;
    };
    const QList<CCmEntry> first = plain(Poll(1, 3000));
    // New modems, others in another state, at another address, on another channel, and gone.
    QList<CCmEntry> churned = plain(Poll(31, 3030, 2971, 97));
    for (qsizetype i = 50; i < churned.size(); i += 101) {
        const CCmEntry &e = churned[i];
        churned[i] = Modem(e.GetMacAddress(), e.GetIPAddress(), e.GetUpIndex() == 6 ? 11 : 6, e.GetStatus());
    }
    const struct
    {
        const char *what;
        int column;
        bool ascending;
        bool oddMacs;
    } cases[] = {
        {"MAC", CModemWatchModel::MacColumn, true, false},
        {"MAC, descending", CModemWatchModel::MacColumn, false, false},
        {"MAC, some not six hex pairs", CModemWatchModel::MacColumn, true, true},
        {"address", CModemWatchModel::IpColumn, true, false},
        {"address, descending", CModemWatchModel::IpColumn, false, false},
        {"state", CModemWatchModel::StateColumn, true, false},
        {"state, descending", CModemWatchModel::StateColumn, false, false},
        {"upstream", CModemWatchModel::UpstreamColumn, true, false},
        {"upstream, descending", CModemWatchModel::UpstreamColumn, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CModemWatchModel model;
        Mirror list(model);
        model.SetObserver(&list);
        model.Merge(c.oddMacs ? Poll(1, 3000) : first);
        model.Fill();
        model.ClickColumn(c.column);
        if (model.IsAscending(c.column) != c.ascending)
            model.ClickColumn(c.column);
        // Churn, churn back (the modems gone come back), churn again.
        for (const bool back : {false, true, false}) {
            model.Merge(c.oddMacs ? (back ? Poll(1, 3000) : Poll(31, 3030, 2971, 97)) : back ? first : churned);
            model.Fill();
            ASSERT_EQ(FirstDifference(list.macs, list.Macs()), "");
            ExpectIndexRight(model, {});
            const QStringList rows = Shown(model);
            model.ClickColumn(c.column);
            model.ClickColumn(c.column);
            ASSERT_EQ(FirstDifference(rows, Shown(model)), "");
        }
    }
}

// A modem leaves exactly when a poll leaves it out, whatever order the poll gives the others in
// against the order the modems were first seen in: in one go (and back again), in slices, and when
// two polls are merged before a fill.
TEST(ModemWatchModel, ModemsLeaveExactlyWhenThePollLeavesThemOut)
{
    constexpr int kCount = 3000;
    std::vector<int> all(kCount);
    for (int i = 0; i < kCount; ++i)
        all[std::size_t(i)] = i + 1;
    const auto without = [](std::vector<int> list, const std::vector<int> &gone) {
        std::erase_if(list, [&](int i) { return std::find(gone.begin(), gone.end(), i) != gone.end(); });
        return list;
    };
    std::vector<int> reversed(all.rbegin(), all.rend());
    std::vector<int> rotated(all.begin() + 1700, all.end());
    rotated.insert(rotated.end(), all.begin(), all.begin() + 1700);
    std::vector<int> shuffled = all;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    std::vector<int> interleaved;
    for (int i : all)
        interleaved.insert(interleaved.end(), i % 500 == 0 ? std::initializer_list<int>{kCount + i, i} : std::initializer_list<int>{i});
    std::vector<int> twice = all;
    twice.insert(twice.begin() + 10, 2999);

    const struct
    {
        const char *what;
        std::vector<int> next; // the second poll, by modem number
    } cases[] = {
        {"same order, the first gone", without(all, {1})},
        {"same order, the last gone", without(all, {kCount})},
        {"same order, a run and scattered ones gone", without(all, {40, 41, 42, 43, 44, 45, 777, 1500, 2998})},
        {"reversed, the ends gone", without(reversed, {1, 2, kCount})},
        {"from the middle round to it, gone at the turn", without(rotated, {1700, 1701, 1699, 2000})},
        {"new ones among them, some gone", without(interleaved, {501, 1499, 2500})},
        {"shuffled, some gone", without(shuffled, {3, 1000, 2001, 2999})},
        {"one modem twice, some gone", without(twice, {5, 2998})},
        {"all but one gone", {1234}},
        {"every modem gone", {}},
    };
    const auto poll = [](const std::vector<int> &numbers) {
        QList<CCmEntry> out;
        for (int i : numbers)
            out << Modem(QStringLiteral("00:10:95:%1:%2:%3")
                             .arg((i >> 16) & 0xff, 2, 16, QLatin1Char('0'))
                             .arg((i >> 8) & 0xff, 2, 16, QLatin1Char('0'))
                             .arg(i & 0xff, 2, 16, QLatin1Char('0')),
                         QStringLiteral("10.1.%1.%2").arg(i >> 8).arg(i & 0xff), 6, 6);
        return out;
    };
    const auto macs = [](const QList<CCmEntry> &modems) {
        QStringList out;
        for (const CCmEntry &e : modems)
            out << e.GetMacAddress();
        out.sort();
        out.removeDuplicates();
        return out;
    };
    const auto rowMacs = [](const CModemWatchModel &model) {
        QStringList out;
        for (int r = 0; r < model.RowCount(); ++r)
            out << model.Cell(r, 0);
        out.sort();
        return out;
    };
    const QList<CCmEntry> first = poll(all);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QList<CCmEntry> next = poll(c.next);
        const QStringList expected = macs(next);

        CModemWatchModel whole;
        whole.Merge(first);
        whole.Fill();
        whole.Merge(next);
        whole.Fill();
        EXPECT_EQ(macs(whole.Modems()), expected);
        EXPECT_EQ(rowMacs(whole), expected);
        // Back to the first poll, over the places of the modems that left.
        whole.Merge(first);
        whole.Fill();
        EXPECT_EQ(macs(whole.Modems()), macs(first));
        EXPECT_EQ(rowMacs(whole), macs(first));

        CModemWatchModel sliced;
        sliced.QueueUpdate(first);
        for (int calls = 0; !sliced.Work(QDeadlineTimer(0)); ++calls)
            ASSERT_LT(calls, 1000000);
        sliced.QueueUpdate(next);
        for (int calls = 0; !sliced.Work(QDeadlineTimer(0)); ++calls)
            ASSERT_LT(calls, 1000000);
        EXPECT_EQ(macs(sliced.Modems()), expected);
        EXPECT_EQ(rowMacs(sliced), expected);

        // The first poll again, then this one, before a fill: the modems left out of both leave.
        CModemWatchModel twoMerges;
        twoMerges.Merge(poll(without(all, {17, 2500})));
        twoMerges.Fill();
        twoMerges.Merge(first);
        twoMerges.Merge(next);
        twoMerges.Fill();
        EXPECT_EQ(macs(twoMerges.Modems()), expected);
        EXPECT_EQ(rowMacs(twoMerges), expected);
    }
}

// The index of MACs against a plain map, with keys that share their last bits, their first bits,
// or run one after the other as one maker's do; many removed, so that runs of probes close up.
TEST(MacIndex, FindsWhatWasPutAndOnlyThat)
{
    const struct
    {
        const char *what;
        std::function<quint64(quint64)> key;
    } families[] = {
        {"consecutive", [](quint64 i) { return i; }},
        {"same last bits", [](quint64 i) { return (i << 32) | 0x1234; }},
        {"one maker", [](quint64 i) { return 0x001095000000ull | i; }},
    };
    for (const auto &family : families) {
        SCOPED_TRACE(family.what);
        std::mt19937_64 random(1);
        MacIndex index;
        std::map<quint64, int> expected;
        for (int step = 0; step < 40000; ++step) {
            // Few keys at first, so that the table grows while keys come and go.
            const quint64 key = family.key(random() % (64 + quint64(step) / 8));
            switch (random() % 3) {
            case 0:
                index.Insert(key, step);
                expected[key] = step;
                break;
            case 1:
                index.Remove(key);
                expected.erase(key);
                break;
            default: {
                const auto it = expected.find(key);
                ASSERT_EQ(index.Find(key), it == expected.end() ? -1 : it->second) << "step " << step;
            }
            }
            ASSERT_EQ(index.size(), int(expected.size())) << "step " << step;
        }
        for (const auto &[key, place] : expected)
            ASSERT_EQ(index.Find(key), place);
        index.Clear();
        EXPECT_EQ(index.Find(family.key(1)), -1);
    }
}

// What comes while work is under way waits for it, or replaces the poll that has not begun.
TEST(ModemWatchModel, WorkQueuedWhileWorkIsUnderWay)
{
    const QList<CCmEntry> first = Poll(1, 2000);
    const QList<CCmEntry> second = Poll(21, 2020, 1981);
    const QList<CCmEntry> third = Poll(41, 2040);
    const auto oneSlice = [](CModemWatchModel &m) { m.Work(QDeadlineTimer(0)); };
    const auto toEnd = [](CModemWatchModel &m) {
        for (int calls = 0; !m.Work(QDeadlineTimer(0)); ++calls)
            ASSERT_LT(calls, 1000000);
    };

    // A poll that comes while the first is being merged follows it.
    CModemWatchModel whole, sliced;
    whole.Merge(first);
    whole.Fill();
    whole.Merge(second);
    whole.Fill();
    sliced.QueueUpdate(first);
    oneSlice(sliced);
    ASSERT_TRUE(sliced.IsBusy());
    sliced.QueueUpdate(second);
    ASSERT_NO_FATAL_FAILURE(toEnd(sliced));
    EXPECT_EQ(Shown(sliced), Shown(whole));

    // Of two polls queued behind the work, only the newer is merged.
    CModemWatchModel skipped, direct;
    direct.Merge(first);
    direct.Fill();
    direct.Merge(third);
    direct.Fill();
    skipped.QueueUpdate(first);
    oneSlice(skipped);
    skipped.QueueUpdate(second);
    skipped.QueueUpdate(third);
    ASSERT_NO_FATAL_FAILURE(toEnd(skipped));
    EXPECT_EQ(Shown(skipped), Shown(direct));

    // Two header clicks during a fill turn the direction twice, and sort once at the end.
    CModemWatchModel clicked;
    Mirror list(clicked);
    clicked.SetObserver(&list);
    clicked.QueueUpdate(first);
    oneSlice(clicked);
    clicked.QueueClickColumn(CModemWatchModel::MacColumn);
    clicked.QueueClickColumn(CModemWatchModel::MacColumn);
    ASSERT_NO_FATAL_FAILURE(toEnd(clicked));
    EXPECT_TRUE(clicked.IsAscending(CModemWatchModel::MacColumn));
    EXPECT_EQ(FirstDifference(list.macs, list.Macs()), "");
    QStringList sorted = list.Macs();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(list.Macs(), sorted);

    // Clear drops the work under way.
    clicked.QueueUpdate(second);
    oneSlice(clicked);
    clicked.Clear();
    EXPECT_FALSE(clicked.IsBusy());
    EXPECT_EQ(clicked.RowCount(), 0);
    EXPECT_EQ(clicked.ModemCount(), 0);
    EXPECT_TRUE(clicked.Work(QDeadlineTimer(0)));
}
