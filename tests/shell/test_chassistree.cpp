// The chassis-tree dialog base and the check-box tree, fed by hand-made card reports: what the tree
// shows after a fill, late, removed and renumbered cards, a time-out, the walks at their ends and
// while reports take items away, and the upstream index of a channel.
#include "comm/utility.h"
#include "platform/winmsg.h"
#include "shell/chassisviewbasedlg.h"
#include "device/cmtsobject.h"
#include "shell/cmtstreectrl.h"
#include "device/ctvobj.h"
#include "device/lqbobject.h"
#include "device/profileobject.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kUp = QStringLiteral("upstreamManagementCard");

QStringList cardRows(const QList<int> &cardSlots)
{
    QStringList rows;
    for (int s : cardSlots)
        rows << QStringLiteral("%1\t%2\tid").arg(s).arg(kUp);
    return rows;
}

QStringList channelRows(const QList<int> &cardSlots)
{
    QStringList rows;
    for (int s : cardSlots)
        rows << QStringLiteral("%1\t1\tconnect").arg(s);
    return rows;
}

// A chassis view made in memory: chassis name, then its CTVs.
std::unique_ptr<CProfileObject> makeView(const QList<QPair<QString, QStringList>> &chassis)
{
    auto view = std::make_unique<CProfileObject>(QStringLiteral("/nonexistent/none.cvw"));
    for (const auto &[name, devices] : chassis) {
        auto *c = new CCMTSObject;
        c->SetName(name);
        for (const QString &d : devices) {
            auto *device = new CCtvObject;
            device->SetName(d);
            c->AddDevice(device);
        }
        view->GetCmtsList().append(c);
    }
    return view;
}

// "text:picture:box" of an item and its subtree, depth first.
QStringList describe(const CChassisTreeItem *item)
{
    QStringList out{QStringLiteral("%1:%2:%3").arg(item->Text()).arg(item->Picture()).arg(item->Box())};
    for (int i = 0; i < item->ChildCount(); ++i)
        out += describe(item->Child(i));
    return out;
}

QStringList describe(const QTreeWidgetItem *item)
{
    QStringList out{item->text(0)};
    for (int i = 0; i < item->childCount(); ++i)
        out += describe(item->child(i));
    return out;
}

// A dialog of the base with a tree control; the RF dialogs' channel items when asked.
class Dialog : public CChassisViewBaseDlg
{
public:
    explicit Dialog(CProfileObject *view, bool channels = false)
        : CChassisViewBaseDlg(nullptr, view, 0), control(new QTreeWidget(this)), m_channels(channels)
    {
    }
    void Open()
    {
        ASSERT_TRUE(OnInitDialog());
        AttachTree(control);
        InitTree();
    }
    void OnCardItemInserted(HTREEITEM item, CLQBObject *card, CTreeInsert insert) override
    {
        CChassisViewBaseDlg::OnCardItemInserted(item, card, insert);
        if (!m_channels)
            return;
        for (CChannelObject *channel : card->GetChannelList())
            Tree().InsertItem(item, QStringLiteral("Channel:") + channel->GetChannelNumber(),
                              CChassisTree::YellowClosed, CChassisTree::EmptyBox, channel);
    }
    using CChassisViewBaseDlg::OnInitDialog;
    QTreeWidget *control;

private:
    bool m_channels;
};

class ChassisTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = makeView({{"North", {"a", "b"}}, {"South", {"c"}}});
        device(0, 0)->UpdateCardsFromRows(cardRows({3, 7}), channelRows({3, 7}));
        device(0, 0)->SetSelected(true);
        dialog = std::make_unique<Dialog>(view.get());
        dialog->Open();
    }
    CCtvObject *device(int chassis, int n) const { return view->GetCmtsList()[chassis]->GetCtvList()[n]; }
    CChassisTreeItem *item(const QObject *object) const { return dialog->FindItemOfObject(object); }
    // The card-status collector's report, then what the device tree does after it: the cards
    // flagged removed are deleted.
    void report(CCtvObject *d, const QList<int> &cardSlots, bool answered = true)
    {
        d->UpdateCardsFromRows(cardRows(cardSlots), channelRows(cardSlots));
        if (answered)
            emit d->statusUpdated(d);
        else
            emit d->statusTimedOut(d);
        purge(d);
    }
    static void purge(CCtvObject *d)
    {
        QList<CLQBObject *> &cards = d->GetLqbList();
        for (qsizetype i = cards.size() - 1; i >= 0; --i) {
            if (cards[i]->IsRemoved())
                delete cards.takeAt(i);
        }
    }
    std::unique_ptr<CProfileObject> view;
    std::unique_ptr<Dialog> dialog;
};

TEST_F(ChassisTree, FillFromAChassisView)
{
    CChassisTree &tree = dialog->Tree();
    ASSERT_EQ(tree.TopLevelCount(), 1);
    EXPECT_EQ(describe(tree.GetFirstItem()),
              QStringList({"Cable Networks:8:0", "North:7:0", "a:3:1", "KVT1 - Slot 3:3:1", "KVT2 - Slot 7:3:1",
                           "b:3:1", "South:7:0", "c:3:1"}));
    // Nothing starts ticked; every item with children is expanded; the first CTV is the caret.
    EXPECT_FALSE(device(0, 0)->IsSelected());
    for (CChassisTreeItem *i = tree.GetFirstItem(); i; i = tree.GetNextItem(i))
        EXPECT_EQ(i->IsExpanded(), i->ChildCount() > 0) << i->Text().toStdString();
    EXPECT_EQ(tree.GetSelectedItem(), item(device(0, 0)));
    // The control shows the same items.
    ASSERT_EQ(dialog->control->topLevelItemCount(), 1);
    EXPECT_EQ(describe(dialog->control->topLevelItem(0)),
              QStringList({"Cable Networks", "North", "a", "KVT1 - Slot 3", "KVT2 - Slot 7", "b", "South", "c"}));
    EXPECT_EQ(dialog->control->currentItem(), item(device(0, 0))->ViewItem());
    // With no current device the session is aimed at the placeholders; the current device stays
    // as it was.
    ASSERT_NE(dialog->GetSocket(), nullptr);
    EXPECT_EQ(dialog->GetSocket()->GetTargetAddress(), "0.0.0.0");
    EXPECT_EQ(dialog->GetSocket()->GetTargetCommunity(), "QORVEX");
    EXPECT_TRUE(GetCurrentDeviceIp().isEmpty());
    EXPECT_TRUE(GetCurrentCommunity().isEmpty());
    // Restoring factory defaults: cards carry no box.
    dialog->SetCardBoxes(false);
    dialog->InitTree();
    EXPECT_EQ(describe(item(device(0, 0))), QStringList({"a:3:1", "KVT1 - Slot 3:3:0", "KVT2 - Slot 7:3:0"}));
    EXPECT_EQ(dialog->control->topLevelItemCount(), 1);

    auto empty = makeView({});
    Dialog bare(empty.get());
    ASSERT_NO_FATAL_FAILURE(bare.Open());
    EXPECT_EQ(describe(bare.Tree().GetFirstItem()), QStringList({"Cable Networks:8:0"}));
    EXPECT_EQ(bare.Tree().GetSelectedItem(), nullptr);
    EXPECT_FALSE(bare.FindFirstDevice(false));
}

// A CTV without cards gets them all at its first report; a card that shows up later is added last
// in the "LQB" form until the next report; a removed card loses its item and the numbers close up.
TEST_F(ChassisTree, LateRemovedAndRenumberedCards)
{
    CCtvObject *b = device(0, 1);
    struct Step
    {
        QList<int> cardSlots;
        QStringList shown;
        QList<bool> ticked;
    };
    const QList<Step> steps = {
        {{3, 7}, {"b:3:1", "KVT1 - Slot 3:3:1", "KVT2 - Slot 7:3:1"}, {false, false}},
        {{3, 7, 9}, {"b:3:1", "KVT1 - Slot 3:3:1", "KVT2 - Slot 7:3:1", "LQB3 - Slot 9:3:1"}, {true, true, false}},
        {{3, 7, 9}, {"b:3:1", "KVT1 - Slot 3:3:1", "KVT2 - Slot 7:3:1", "KVT3 - Slot 9:3:1"}, {true, true, true}},
        {{7, 9}, {"b:3:1", "KVT1 - Slot 7:3:1", "KVT2 - Slot 9:3:1"}, {true, true}},
        {{2, 9}, {"b:3:1", "KVT1 - Slot 9:3:1", "LQB2 - Slot 2:3:1"}, {true, false}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.shown.join(QLatin1Char(',')).toStdString());
        // What was ticked before the report stays ticked where its item stays.
        for (CLQBObject *card : b->GetLqbList())
            card->SetSelected(true);
        report(b, step.cardSlots);
        EXPECT_EQ(describe(item(b)), step.shown);
        QList<bool> ticked;
        for (int i = 0; i < item(b)->ChildCount(); ++i)
            ticked << qobject_cast<CLQBObject *>(item(b)->Child(i)->Data())->IsSelected();
        EXPECT_EQ(ticked, step.ticked);
    }
    EXPECT_EQ(describe(dialog->control->topLevelItem(0)->child(0)->child(1)),
              QStringList({"b", "KVT1 - Slot 9", "LQB2 - Slot 2"}));

    // A card deleted before its report reached the dialog leaves no item behind.
    b->UpdateCardsFromRows(cardRows({9}), channelRows({9}));
    purge(b);
    emit b->statusUpdated(b);
    EXPECT_EQ(describe(item(b)), QStringList({"b:3:1", "KVT1 - Slot 9:3:1"}));

    // Reports of a CTV the tree does not show, or of no CTV, change nothing.
    CCtvObject stranger;
    dialog->OnStatusUpdated(&stranger);
    dialog->OnStatusTimedOut(&stranger);
    dialog->OnStatusUpdated(nullptr);
    EXPECT_EQ(describe(item(b)), QStringList({"b:3:1", "KVT1 - Slot 9:3:1"}));
}

// A time-out turns the CTV red and keeps its cards; its box shows the flag, so what is ticked is
// what is shown and what the device walk finds. A later report leaves the red picture.
TEST_F(ChassisTree, TimeOutDisplay)
{
    CCtvObject *a = device(0, 0);
    a->SetSelected(true);
    report(a, {7}, false);
    EXPECT_EQ(describe(item(a)), QStringList({"a:0:2", "KVT2 - Slot 7:3:1"}));
    EXPECT_TRUE(dialog->FindFirstDevice(true));
    EXPECT_EQ(dialog->GetCurrentDeviceItem(), item(a));
    a->SetSelected(false);
    report(a, {}, false);
    EXPECT_EQ(describe(item(a)), QStringList({"a:0:1"}));
    EXPECT_FALSE(dialog->FindFirstDevice(true));

    // Without cards the next report rewrites the item, clears the flag and adds the cards.
    a->SetSelected(true);
    report(a, {5});
    EXPECT_EQ(describe(item(a)), QStringList({"a:3:1", "KVT1 - Slot 5:3:1"}));
    EXPECT_FALSE(a->IsSelected());
    report(a, {5, 6}, false);
    report(a, {5, 6});
    EXPECT_EQ(describe(item(a)), QStringList({"a:0:1", "KVT1 - Slot 5:3:1", "LQB2 - Slot 6:3:1"}));
}

TEST_F(ChassisTree, CursorWalksAtTheEnds)
{
    EXPECT_TRUE(dialog->FindFirstDevice(false));
    EXPECT_EQ(dialog->GetCurrentDeviceItem(), item(device(0, 0)));
    EXPECT_FALSE(dialog->FindFirstDevice(true));
    EXPECT_FALSE(dialog->FindNextDevice());
    EXPECT_EQ(dialog->GetCurrentDeviceItem(), item(device(0, 0)));

    device(0, 1)->SetSelected(true);
    device(1, 0)->SetSelected(true);
    EXPECT_TRUE(dialog->FindFirstDevice(true));
    EXPECT_EQ(dialog->GetCurrentDeviceItem(), item(device(0, 1)));
    EXPECT_TRUE(dialog->FindNextDevice());
    EXPECT_EQ(dialog->GetCurrentDeviceItem(), item(device(1, 0)));
    EXPECT_FALSE(dialog->FindNextDevice());
    EXPECT_EQ(dialog->GetCurrentDeviceItem(), item(device(1, 0)));

    // Cards: the walk reads the flags only.
    CCtvObject *a = device(0, 0);
    EXPECT_FALSE(dialog->HasSelectedCard());
    EXPECT_FALSE(dialog->FindFirstSelectedCard());
    report(a, {3, 7, 9});
    report(a, {3, 7, 9});
    for (CLQBObject *card : a->GetLqbList())
        card->SetSelected(true);
    EXPECT_TRUE(dialog->HasSelectedCard());
    ASSERT_TRUE(dialog->FindFirstSelectedCard());
    EXPECT_EQ(dialog->GetCurrentCardItem()->Text(), "KVT1 - Slot 3");

    // A report during the work on slot 3 takes its item away: the cursor holds none, and the walk
    // goes on with the card after it.
    report(a, {7, 9});
    EXPECT_EQ(dialog->GetCurrentCardItem(), nullptr);
    ASSERT_TRUE(dialog->FindNextSelectedCard());
    EXPECT_EQ(dialog->GetCurrentCardItem()->Text(), "KVT1 - Slot 7");
    // The CTV's whole branch goes with its chassis' items: so does a device cursor in it.
    ASSERT_TRUE(dialog->FindFirstDevice(false));
    dialog->Tree().DeleteItem(item(device(0, 0))->Parent());
    EXPECT_EQ(dialog->GetCurrentDeviceItem(), nullptr);
    EXPECT_EQ(dialog->GetCurrentCardItem(), nullptr);
    EXPECT_TRUE(dialog->FindNextDevice());
    EXPECT_EQ(dialog->GetCurrentDeviceItem(), item(device(1, 0)));
    EXPECT_FALSE(dialog->FindNextSelectedCard());
    EXPECT_EQ(dialog->control->topLevelItem(0)->childCount(), 1);
}

TEST(ChannelIndex, FromSlotAndChannelText)
{
    struct Case
    {
        const char *slot;
        const char *channel;
        int index;
    };
    for (const Case &c : {Case{"1", "0", 5}, Case{"2", "3", 12}, Case{"0", "-1", 5}, Case{"3", "1", 14},
                          Case{"x", "2", 7}, Case{"4 ", "2a", 19}}) {
        CChannelObject channel(QString::fromLatin1(c.slot), QString::fromLatin1(c.channel));
        EXPECT_EQ(CChassisViewBaseDlg::UpstreamIndex(&channel), c.index) << c.slot << "/" << c.channel;
    }
}

// The channel items of the RF dialogs are found by upstream index in the first chassis only.
TEST(ChannelIndex, FoundUnderTheFirstChassisCtvs)
{
    auto view = makeView({{"North", {"a", "b"}}, {"South", {"c"}}});
    CCtvObject *b = view->GetCmtsList()[0]->GetCtvList()[1];
    CCtvObject *c = view->GetCmtsList()[1]->GetCtvList()[0];
    b->UpdateCardsFromRows(cardRows({2}), channelRows({2}));
    c->UpdateCardsFromRows(cardRows({3}), channelRows({3}));
    Dialog dialog(view.get(), true);
    ASSERT_NO_FATAL_FAILURE(dialog.Open());
    CChassisTreeItem *found = dialog.FindChannelByIfIndex(11); // slot 2, channel 2
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Text(), "Channel:2");
    EXPECT_EQ(found->Parent()->Parent()->Text(), "b");
    EXPECT_EQ(dialog.FindChannelByIfIndex(14), nullptr); // slot 3 is c's, in the second chassis
    // 0 and below search no channel, but the device cursor is on the first CTV.
    for (int index : {0, -1}) {
        b->SetSelected(true);
        ASSERT_TRUE(dialog.FindFirstDevice(true));
        EXPECT_EQ(dialog.FindChannelByIfIndex(index), nullptr);
        EXPECT_EQ(dialog.GetCurrentDeviceItem()->Text(), "a");
    }
}

// The check-box tree: boxes show the flags as they were, the first CTV is reported to the owner.
class Owner : public QObject, public MessageTarget
{
public:
    LRESULT windowProc(UINT msg, WPARAM, LPARAM lParam) override
    {
        if (msg == WM_TREE_CTV_SELECTED)
            selected << reinterpret_cast<QObject *>(lParam);
        return 0;
    }
    QList<QObject *> selected;
};

TEST(CmtsTreeCtrl, ShowsTheFlagsAndReportsTheSelectedCtv)
{
    auto view = makeView({{"North", {"a", "b", "c"}}, {"Empty", {}}, {"South", {"d"}}});
    CCtvObject *b = view->GetCmtsList()[0]->GetCtvList()[1];
    b->SetSelected(true);
    Owner owner;
    QTreeWidget control;
    CCmtsTreeCtrl tree(view.get(), &owner);
    tree.Attach(&control);
    tree.SetupTree();
    tree.FillTree();
    EXPECT_EQ(describe(tree.Tree().GetFirstItem()),
              QStringList({"Cable Networks:8:0", "North:7:0", "a:3:1", "b:3:2", "c:3:1", "Empty:7:0", "South:7:0",
                           "d:3:1"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.selected, QList<QObject *>({view->GetCmtsList()[0]->GetCtvList()[0]}));
    // The operator selects a chassis, then another CTV.
    control.setCurrentItem(control.topLevelItem(0)->child(2));
    control.setCurrentItem(control.topLevelItem(0)->child(2)->child(0));
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.selected.size(), 2);
    EXPECT_EQ(owner.selected.value(1), view->GetCmtsList()[2]->GetCtvList()[0]);
    EXPECT_TRUE(b->IsSelected());

    auto none = makeView({{"Empty", {}}});
    CCmtsTreeCtrl bare(none.get(), &owner);
    bare.FillTree();
    QCoreApplication::processEvents();
    EXPECT_EQ(describe(bare.Tree().GetFirstItem()), QStringList({"Cable Networks:8:0", "Empty:7:0"}));
    EXPECT_EQ(owner.selected.size(), 2);
}

} // namespace
