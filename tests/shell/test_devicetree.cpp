// The device tree, the chassis-view bar and the main frame, fed by hand-made card reports: what
// the tree shows, what a double-click opens, which commands are enabled, and the order of the close.
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "device/datacollectionmgr.h"
#include "device/lqbobject.h"
#include "device/profileobject.h"
#include "platform/controls.h"
#include "shell/chassisdlgs.h"
#include "shell/chassisviewwizard.h"
#include "shell/cmtslistdockbar.h"
#include "shell/cmtstreeview.h"
#include "shell/conciseviewbar.h"
#include "shell/configmenuview.h"
#include "shell/ctvsnmpsettings.h"
#include "shell/mainfrm.h"
#include "shell/tvmdoc.h"
#include "support/consoletest.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kUp = QStringLiteral("upstreamManagementCard");
const QString kMaster = QStringLiteral("masterCableTovrinhubline");

// The status window's view: records what the tree tells it.
class UpstreamProbe : public QWidget, public MessageTarget
{
public:
    using QWidget::QWidget;
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_SELECT_UPSTREAM)
            selections << QPair<int, int>(int(wParam), int(lParam));
        return 1;
    }
    QList<QPair<int, int>> selections;
};

// A device window of two panes that records the commands it is given.
class CommandProbe : public CTVMFrame
{
public:
    CommandProbe()
    {
        auto *splitter = new QSplitter(this);
        left = new QLineEdit(splitter);
        right = new QLineEdit(splitter);
        setWidget(splitter);
    }
    void OnCommand(int id) override { commands << id; }
    QLineEdit *left;
    QLineEdit *right;
    QList<int> commands;
};

QList<DocTemplate> probeTemplates()
{
    QList<DocTemplate> templates = ConsoleTemplates();
    templates[3].newDocument = [] { return new CTVMDoc(); };
    templates[3].newFrame = [](Document *) { return new ChildFrame(); };
    templates[3].newView = [](Document *, ChildFrame *f) { return new UpstreamProbe(f); };
    return templates;
}

class DeviceTree : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startConsole(probeTemplates(), "[Trace]\nTraceLevel=0\n"));
        // No read community: nothing polls; the tests play the card-status collector.
        view = dir.write("north.cvw", "[DEPENDENCIES]\nNumberOfCMTS=2\nCMTS1=North\nCMTS2=South\n"
                                      "[North]\nNumberOfCtvs=2\nCTV1=a\nCTV2=b\n"
                                      "[North_a]\nIPADDRESS=10.0.0.1\nRWCOMMUNITY=rw-a\nDEV_TYPE=2\n"
                                      "[North_b]\nIPADDRESS=10.0.0.2\nRWCOMMUNITY=rw-b\nDEV_TYPE=1\n"
                                      "[South]\nNumberOfCtvs=1\nCTV1=c\n[South_c]\nIPADDRESS=10.0.0.3\n");
        ASSERT_TRUE(frame()->OpenChassisView(view));
        tree = bar()->GetActiveTree();
        ASSERT_NE(tree, nullptr);
    }
    CMainFrame *frame() const { return app->MainFrame(); }
    CCmtsListDockBar *bar() const { return frame()->ChassisViewBar(); }
    CCtvObject *device(int chassis, int n) const
    {
        return app->GetChassisViewList().first()->GetCmtsList()[chassis]->GetCtvList()[n];
    }
    void answer(CCtvObject *d, const QStringList &cards, const QStringList &channels)
    {
        d->UpdateCardsFromRows(cards, channels);
        emit d->statusUpdated(d);
    }
    void timeout(CCtvObject *d)
    {
        d->UpdateCardsFromRows({}, {});
        emit d->statusTimedOut(d);
    }
    // "text:picture" of an item and its subtree, depth first.
    static QStringList describe(QTreeWidgetItem *item)
    {
        QStringList out{QStringLiteral("%1:%2").arg(item->text(0)).arg(CCMTSTreeView::ItemPicture(item))};
        for (int i = 0; i < item->childCount(); ++i)
            out += describe(item->child(i));
        return out;
    }
    QList<QMdiSubWindow *> windows() const { return frame()->mdiArea()->subWindowList(); }
    // The platform's right click: the press, the popup's request at the same place, the release.
    void rightClick(QPoint at)
    {
        QTest::mousePress(tree->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &request);
        QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, at);
    }

    QString view;
    CCMTSTreeView *tree = nullptr;
};

TEST_F(DeviceTree, FillAnswerRelabelAndTimeout)
{
    QTreeWidgetItem *root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), "Cable Networks");
    EXPECT_TRUE(root->isExpanded());
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(describe(root->child(0)), QStringList({"North:7", "a:0", "b:0"}));
    EXPECT_EQ(CCMTSTreeView::ItemBox(root->child(0)->child(0)), CCMTSTreeView::EmptyBox);
    EXPECT_EQ(bar()->PaneLabel(0), "NORTH.CVW");

    CCtvObject *a = device(0, 0);
    answer(a, {"0\t" + kMaster + "\tv/n/m", "3\t" + kUp + "\tid", "7\t" + kUp + "\tid"},
           {"3\t1\tconnect", "3\t2\tconnect", "7\t1\tconnect"});
    EXPECT_EQ(a->GetState(), 1);
    EXPECT_EQ(describe(tree->ItemOf(a)),
              QStringList({"a:5", "Connected Modems:6", "KVT1 - Slot 3:5", "Channel ID :1:5", "Channel ID :2:5",
                           "KVT2 - Slot 7:5", "Channel ID :1:5", "Channel ID :2:0"}));

    // Slot 3 gone, slot 9 new; slot 7's channel 2 connects but keeps its picture.
    answer(a, {"7\t" + kUp + "\tid", "9\t" + kUp + "\tid"}, {"7\t1\tconnect", "7\t2\tconnect", "9\t2\tconnect"});
    EXPECT_EQ(describe(tree->ItemOf(a)),
              QStringList({"a:5", "Connected Modems:6", "KVT1 - Slot 7:5", "Channel ID :1:5", "Channel ID :2:0",
                           "KVT2 - Slot 9:5", "Channel ID :1:0", "Channel ID :2:5"}));
    EXPECT_EQ(a->GetLqbList().size(), 2);

    // A time-out that leaves no card turns the CTV red and empty; the next answer rebuilds it.
    timeout(a);
    EXPECT_EQ(a->GetState(), 0);
    EXPECT_EQ(describe(tree->ItemOf(a)), QStringList({"a:0"}));
    EXPECT_TRUE(a->GetLqbList().isEmpty());
    answer(a, {"7\t" + kUp + "\tid"}, {"7\t1\tconnect"});
    EXPECT_EQ(describe(tree->ItemOf(a)),
              QStringList({"a:5", "Connected Modems:6", "KVT1 - Slot 7:5", "Channel ID :1:5", "Channel ID :2:0"}));

    // Expanding an answered CTV opens its folder; a red one stays red.
    tree->ItemOf(a)->setExpanded(true);
    EXPECT_EQ(CCMTSTreeView::ItemPicture(tree->ItemOf(a)), CCMTSTreeView::GreenOpen);
    tree->ItemOf(device(0, 1))->setExpanded(true);
    EXPECT_EQ(CCMTSTreeView::ItemPicture(tree->ItemOf(device(0, 1))), CCMTSTreeView::RedClosed);
}

// Reports one after another: the card items follow each change to the list, and a report that
// changes no card's place leaves every item as it was.
TEST_F(DeviceTree, SuccessiveReportsChangeOnlyWhatChanged)
{
    CCtvObject *a = device(0, 0);
    // "slot" or "slot=ident" cards and "slot/channel" connected channels; "!" ends in a time-out.
    const auto report = [&](const QString &cards, const QString &channels) {
        QStringList cardRows, channelRows;
        for (const QString &card : cards.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList f = card.split(QLatin1Char('='));
            cardRows << f[0] + "\t" + kUp + "\t" + f.value(1, QStringLiteral("id"));
        }
        for (const QString &channel : channels.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            channelRows << channel.section(QLatin1Char('/'), 0, 0) + "\t" + channel.section(QLatin1Char('/'), 1) +
                               "\tconnect";
        answer(a, cardRows, channelRows);
    };
    // The card items' labels, with "+" for each item made since the last step. Each item read is
    // marked: a new one lacks the mark even when it takes a freed item's address.
    constexpr int seenRole = Qt::UserRole + 100;
    const auto cardItems = [&] {
        QStringList out;
        QTreeWidgetItem *item = tree->ItemOf(a);
        for (int i = 1; item && i < item->childCount(); ++i) {
            QTreeWidgetItem *card = item->child(i);
            out << card->text(0) + (card->data(0, seenRole).toBool() ? "" : "+");
            card->setData(0, seenRole, true);
        }
        return out.join(QLatin1String(", "));
    };
    struct Step
    {
        const char *name;
        std::function<void()> edit;
        QString cards;
        QString channels;
        QString expect;
    };
    const QList<Step> steps = {
        {"first answer", {}, "3 7", "3/1 7/1", "KVT1 - Slot 3+, KVT2 - Slot 7+"},
        {"the same answer", {}, "3 7", "3/1 7/1", "KVT1 - Slot 3, KVT2 - Slot 7"},
        {"idents and channels change", {}, "3=x 7=y", "3/2 7/1 7/2", "KVT1 - Slot 3, KVT2 - Slot 7"},
        {"a card gone, none new", {}, "7", "7/1", "KVT1 - Slot 7"},
        {"a card new", {}, "7 9", "7/1 9/1", "KVT1 - Slot 7, KVT2 - Slot 9+"},
        {"one gone and one new", {}, "9 11", "9/1 11/2", "KVT1 - Slot 9, KVT2 - Slot 11+"},
        {"a card added to the list by hand",
         [&] { a->GetLqbList().append(new CLQBObject(QStringLiteral("5"), QStringLiteral("id"))); }, "9 11 5",
         "9/1 11/2 5/1", "KVT1 - Slot 9, KVT2 - Slot 11, KVT3 - Slot 5+"},
        {"and the same again", {}, "9 11 5", "9/1 11/2 5/1", "KVT1 - Slot 9, KVT2 - Slot 11, KVT3 - Slot 5"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        if (step.edit)
            step.edit();
        report(step.cards, step.channels);
        EXPECT_EQ(cardItems().toStdString(), step.expect.toStdString());
    }
}

// A card poll that times out after some of its rows: the CTV turns red and keeps nothing of the
// unfinished poll; the next answered poll shows it green with its whole subtree.
TEST_F(DeviceTree, ATimeOutMidPollLeavesARedCtvThatTheNextAnswerTurnsGreen)
{
    CCtvObject *a = device(0, 0);
    const QStringList cards = {"0\t" + kMaster + "\tv/n/m", "3\t" + kUp + "\tid", "7\t" + kUp + "\tid"};
    const QStringList channels = {"3\t1\tconnect", "7\t1\tconnect"};
    const QStringList green = {"a:5", "Connected Modems:6", "KVT1 - Slot 3:5", "Channel ID :1:5", "Channel ID :2:0",
                               "KVT2 - Slot 7:5", "Channel ID :1:5", "Channel ID :2:0"};
    answer(a, cards, channels);
    ASSERT_EQ(describe(tree->ItemOf(a)), green);
    a->UpdateCardsFromRows(cards.mid(0, 2), channels.mid(0, 1));
    emit a->statusTimedOut(a);
    EXPECT_EQ(a->GetState(), 0);
    EXPECT_EQ(describe(tree->ItemOf(a)), QStringList({"a:0"}));
    for (int poll = 0; poll < 3; ++poll) {
        SCOPED_TRACE(poll);
        answer(a, cards, channels);
        EXPECT_EQ(a->GetState(), 1);
        EXPECT_EQ(describe(tree->ItemOf(a)), green);
    }
}

TEST_F(DeviceTree, CheckBoxFollowsTheDeviceFlag)
{
    tree->topLevelItem(0)->child(0)->setExpanded(true);
    tree->resize(300, 400);
    tree->show();
    CCtvObject *a = device(0, 0);
    QTreeWidgetItem *item = tree->ItemOf(a);
    const QRect rect = tree->visualItemRect(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 6, rect.center().y()));
    EXPECT_TRUE(a->IsSelected());
    EXPECT_EQ(CCMTSTreeView::ItemBox(item), CCMTSTreeView::TickedBox);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 2, rect.center().y()));
    EXPECT_TRUE(a->IsSelected()); // on the text: nothing toggles
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 6, rect.center().y()));
    EXPECT_FALSE(a->IsSelected());

    // A rewritten CTV item shows the flag the operations dialogs read.
    a->SetSelected(true);
    answer(a, {}, {});
    EXPECT_EQ(CCMTSTreeView::ItemBox(item), CCMTSTreeView::TickedBox);
}

TEST_F(DeviceTree, DoubleClickOpensByLevel)
{
    CCtvObject *a = device(0, 0);
    CCtvObject *b = device(0, 1);
    answer(a, {"0\t" + kMaster + "\tv/n/m", "7\t" + kUp + "\tid"}, {"7\t2\tconnect"});
    QTreeWidgetItem *card = tree->ItemOf(a)->child(1);
    struct Case
    {
        const char *name;
        QTreeWidgetItem *item;
        const char *address; // current device afterwards; "" unchanged
        int windows;         // MDI windows afterwards
        QPair<int, int> upstream;
    };
    const QList<Case> cases = {
        {"chassis", tree->topLevelItem(0)->child(0), "", 0, {}},
        {"unanswered CTV: current, nothing opens", tree->ItemOf(b), "10.0.0.2", 0, {}},
        {"inactive channel", card->child(0), "10.0.0.2", 0, {}},
        {"active channel", card->child(1), "10.0.0.1", 1, {7, 2}},
        {"card", card, "10.0.0.1", 1, {7, -1}},
        {"Connected Modems", tree->ItemOf(a)->child(0), "10.0.0.1", 1, {-1, -1}},
        {"answered CTV", tree->ItemOf(a), "10.0.0.1", 2, {}},
        {"answered CTV again", tree->ItemOf(a), "10.0.0.1", 2, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tree->setCurrentItem(c.item);
        UpstreamProbe *probe = nullptr;
        for (QMdiSubWindow *w : windows())
            probe = probe ? probe : dynamic_cast<UpstreamProbe *>(w->widget());
        const qsizetype before = probe ? probe->selections.size() : 0;
        tree->OpenItem(c.item);
        if (*c.address) {
            EXPECT_EQ(app->GetCurrentDeviceIp(), c.address);
        }
        EXPECT_EQ(windows().size(), c.windows);
        if (c.upstream != QPair<int, int>()) {
            probe = dynamic_cast<UpstreamProbe *>(
                CCMTSTreeView::FindCmWatchFrame(QStringLiteral("10.0.0.1"), QStringLiteral("rw-a")));
            ASSERT_NE(probe, nullptr);
            ASSERT_EQ(probe->selections.size(), before + 1);
            EXPECT_EQ(probe->selections.last(), c.upstream);
        }
    }
    EXPECT_EQ(app->GetCurrentCommunity(), "rw-a");
    EXPECT_EQ(app->GetCurrentCtv(), a);
    EXPECT_TRUE(a->IsSlotInfoKnown());
    EXPECT_NE(CCMTSTreeView::FindConfigFrame(QStringLiteral("10.0.0.1"), QStringLiteral("rw-a")), nullptr);
}

// A window the tree brings forward again comes back restored when the operator had minimized it:
// the configuration window of an answered CTV, and its status window from its Connected Modems.
TEST_F(DeviceTree, AWindowOpenedAgainFromTheTreeComesBackRestoredAndInView)
{
    frame()->showNormal();
    frame()->resize(1024, 740);
    QTest::qWait(0);
    QMdiArea *area = frame()->mdiArea();
    CCtvObject *a = device(0, 0);
    answer(a, {"0\t" + kMaster + "\tv/n/m"}, {});
    // A window far past the area's corner, for the area to scroll to.
    auto *far = new ChildFrame;
    far->setWidget(new QWidget);
    area->addSubWindow(far);
    far->show();
    QTest::qWait(0);
    far->move(area->viewport()->width() + 300, area->viewport()->height() + 300);
    const struct
    {
        const char *situation;
        std::function<void(QMdiSubWindow *)> away;
    } situations[] = {
        {"minimized", [](QMdiSubWindow *w) { w->showMinimized(); }},
        {"the area scrolled away from it",
         [&](QMdiSubWindow *w) {
             area->setActiveSubWindow(far);
             for (QScrollBar *bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
                 bar->setValue(bar->maximum());
             // A window opened while the area was scrolled there shows at that end.
             if (area->viewport()->rect().contains(w->geometry()))
                 for (QScrollBar *bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
                     bar->setValue(bar->minimum());
             ASSERT_FALSE(area->viewport()->rect().contains(w->geometry())) << "out of view";
         }},
    };
    QTreeWidgetItem *items[] = {tree->ItemOf(a), tree->ItemOf(a)->child(0)};
    for (QTreeWidgetItem *item : items) {
        SCOPED_TRACE(item->text(0).toStdString());
        tree->setCurrentItem(item);
        tree->OpenItem(item);
        QMdiSubWindow *window = area->activeSubWindow();
        ASSERT_NE(window, nullptr);
        window->resize(500, 300); // to fit beside the scroll bars
        for (const auto &s : situations) {
            SCOPED_TRACE(s.situation);
            s.away(window);
            QTest::qWait(0);
            tree->OpenItem(item);
            QTest::qWait(0);
            EXPECT_FALSE(window->isMinimized());
            EXPECT_EQ(area->activeSubWindow(), window);
            EXPECT_TRUE(area->viewport()->rect().contains(window->geometry()))
                << window->x() << "," << window->y() << " " << window->width() << "x"
                << window->height();
        }
    }
    EXPECT_EQ(windows().size(), 3);
}

// A window the tree opens lies inside the area that the details bar, shown with it, leaves.
TEST_F(DeviceTree, AWindowOpenedFromTheTreeLiesInsideTheAreaItsDetailsLeave)
{
    frame()->showNormal();
    frame()->resize(1024, 740);
    QTest::qWait(0);
    ASSERT_FALSE(frame()->ConciseBar()->isVisible());
    CCtvObject *a = device(0, 0);
    answer(a, {"0\t" + kMaster + "\tv/n/m"}, {});
    tree->setCurrentItem(tree->ItemOf(a));
    tree->OpenItem(tree->ItemOf(a));
    QTest::qWait(0);
    EXPECT_TRUE(frame()->ConciseBar()->isVisible());
    QMdiArea *area = frame()->mdiArea();
    ASSERT_EQ(windows().size(), 1);
    const QRect window = windows().first()->geometry();
    EXPECT_TRUE(area->viewport()->rect().contains(window))
        << window.x() << "," << window.y() << " " << window.width() << "x" << window.height()
        << " in " << area->viewport()->width() << "x" << area->viewport()->height();
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
}

TEST_F(DeviceTree, EnablingRule)
{
    CCtvObject *a = device(0, 0);
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QList<int> enabled;
        QList<int> disabled;
    };
    const QList<Case> cases = {
        {"chassis selected", [&] { tree->setCurrentItem(tree->topLevelItem(0)->child(0)); },
         {32812, 32813, 40222, 32824, 32826, 32827, 32909, 32911, 40189, 40199, 40208, 40137, 40151},
         {40158, 40228, 40225, 40231, 40232, 32811}},
        {"unanswered CTV: it could not become current", [&] { tree->setCurrentItem(tree->ItemOf(a)); },
         {40228}, {40158}},
        {"answered CTV", [&] {
             answer(a, {"0\t" + kMaster + "\tv/n/m"}, {});
             tree->setCurrentItem(tree->ItemOf(a));
         },
         {40158, 40228}, {}},
        {"no view open", [&] { sendMessage(frame(), WM_COMMAND, 32813, 0); },
         {32812, 40222, 32909}, {32813, 32824, 32826, 32827, 40137, 40151, 40158, 40228}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        for (int id : c.enabled)
            EXPECT_TRUE(frame()->IsCommandEnabled(id)) << id;
        for (int id : c.disabled)
            EXPECT_FALSE(frame()->IsCommandEnabled(id)) << id;
    }
    EXPECT_TRUE(app->GetChassisViewList().isEmpty());
    EXPECT_EQ(bar()->PaneCount(), 0);
}

TEST_F(DeviceTree, ToolbarPicturesAndDeviceWindowKeys)
{
    // The buttons in order, each with its own picture, shown beside its menu item too.
    auto *toolBar = frame()->findChild<QToolBar *>(QStringLiteral("MainToolBar"));
    ASSERT_NE(toolBar, nullptr);
    QList<int> buttons;
    QList<QImage> pictures;
    for (QAction *action : toolBar->actions()) {
        buttons << (action->isSeparator() ? 0 : action->data().toInt());
        if (action->isSeparator())
            continue;
        SCOPED_TRACE(action->data().toInt());
        const QImage picture = action->icon().pixmap(24, 24).toImage();
        ASSERT_FALSE(picture.isNull());
        EXPECT_FALSE(pictures.contains(picture));
        pictures << picture;
        EXPECT_TRUE(action->isIconVisibleInMenu());
        bool inMenu = false;
        for (QObject *o : action->associatedObjects())
            inMenu = inMenu || qobject_cast<QMenu *>(o);
        EXPECT_TRUE(inMenu);
    }
    EXPECT_EQ(buttons, (QList<int>{32812, 32813, 0, 32824, 32826, 40189, 0, 40199, 40208}));
    // A command with a string shows its prompt in the status bar and its tip on the button.
    struct Prompt
    {
        int id;
        const char *status;
        const char *tip;
    };
    for (const Prompt &p :
         {Prompt{32824, "Software download", "Software Download"},
          Prompt{32826, "Reboot the CMTS", "Reboot the CMTS"},
          Prompt{40199, "Edit a cable-modem configuration file", "Config File Editor"},
          Prompt{32812, "Open a chassis view file in the Chassis View bar", "Open Chassis View"}}) {
        SCOPED_TRACE(p.id);
        EXPECT_EQ(frame()->CommandAction(p.id)->statusTip(), QString::fromLatin1(p.status));
        EXPECT_EQ(frame()->CommandAction(p.id)->toolTip(), QString::fromLatin1(p.tip));
    }
    auto *panes = bar()->findChild<QToolBox *>();
    ASSERT_NE(panes, nullptr);
    EXPECT_FALSE(panes->itemIcon(0).isNull());

    // A button runs its command: Open Chassis View asks for a file.
    int asked = 0;
    setFileDialogResponder([&](const FileDialogCall &) {
        ++asked;
        return QString();
    });
    frame()->show();
    QTest::mouseClick(toolBar->widgetForAction(frame()->CommandAction(32812)), Qt::LeftButton);
    setFileDialogResponder({});
    EXPECT_EQ(asked, 1);

    // The device windows' keys act on the active window.
    frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame()));
    QTest::keyClick(tree, Qt::Key_S, Qt::AltModifier); // no window open: nothing to do
    auto *probe = new CommandProbe;
    frame()->mdiArea()->addSubWindow(probe);
    probe->show();
    frame()->mdiArea()->setActiveSubWindow(probe);
    probe->left->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe->left->hasFocus(); }));
    QTest::keyClick(probe->left, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(probe->commands, QList<int>{102});
    QTest::keyClick(probe->left, Qt::Key_F6);
    EXPECT_TRUE(probe->right->hasFocus());
    QTest::keyClick(probe->right, Qt::Key_F6);
    EXPECT_TRUE(probe->left->hasFocus());
    QTest::keyClick(probe->left, Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(probe->right->hasFocus());
    // The editing keys stay with the edit that has the focus.
    probe->right->setText(QStringLiteral("abc"));
    probe->right->selectAll();
    QTest::keyClick(probe->right, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(probe->right->text(), QString());
    EXPECT_EQ(probe->commands, QList<int>{102});
}

// The popup acts on the CTV right-clicked: the click selects it before the menu opens, whichever
// was selected before; a right click on empty space opens no menu.
TEST_F(DeviceTree, ThePopupActsOnTheCtvRightClicked)
{
    frame()->show();
    tree->topLevelItem(0)->child(0)->setExpanded(true);
    CCtvObject *a = device(0, 0);
    CCtvObject *b = device(0, 1);
    for (CCtvObject *d : {a, b})
        answer(d, {"0\t" + kMaster + "\tv/n/m"}, {});
    const QString aRead = a->GetReadCommunity();
    const QString aReadWrite = a->GetRwCommunity();
    tree->setCurrentItem(tree->ItemOf(a));

    QList<QStringList> menus; // the entries of each popup that opened
    QTimer popups;
    popups.setInterval(10);
    QObject::connect(&popups, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QStringList entries;
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            entries << action->text() + (action->isEnabled() ? "" : " (greyed)");
            if (action->text() == "Change SNMP Settings")
                chosen = action;
        }
        menus << entries;
        // As a click on the entry does: the menu closes, then its command runs.
        menu->close();
        if (chosen && chosen->isEnabled())
            chosen->trigger();
    });
    popups.start();
    setDialogResponder([](QDialog *d) {
        qobject_cast<QLineEdit *>(childById(d, 1224))->setText(QStringLiteral("pubNEW"));
        qobject_cast<QPushButton *>(childById(d, IDOK))->click();
        return d->result();
    });
    rightClick(tree->visualItemRect(tree->ItemOf(b)).center());
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0], QStringList({"Refresh View", "Change SNMP Settings"}));
    EXPECT_EQ(bar()->GetSelectedCtv(), b);
    EXPECT_EQ(b->GetReadCommunity().toStdString(), "pubNEW");
    EXPECT_EQ(b->CardCollector()->GetCommunity().toStdString(), "pubNEW");
    EXPECT_EQ(a->GetReadCommunity(), aRead) << a->GetReadCommunity().toStdString();
    EXPECT_EQ(a->GetRwCommunity(), aReadWrite) << a->GetRwCommunity().toStdString();
    EXPECT_EQ(a->CardCollector()->GetCommunity(), aRead);

    const QPoint empty(tree->viewport()->width() / 2, tree->viewport()->height() - 4);
    ASSERT_EQ(tree->itemAt(empty), nullptr);
    rightClick(empty);
    EXPECT_EQ(menus.size(), 1) << "a right click on empty space opens no menu";
    EXPECT_EQ(bar()->GetSelectedCtv(), b);
}

// While an entry of the popup is highlighted, greyed or not, the main status line shows its prompt;
// the prompt goes with the popup.
TEST_F(DeviceTree, ThePopupPromptsInTheMainStatusLine)
{
    frame()->show();
    QTreeWidgetItem *north = tree->topLevelItem(0)->child(0);
    north->setExpanded(true);
    answer(device(0, 0), {"0\t" + kMaster + "\tv/n/m"}, {});
    QStatusBar *line = frame()->statusBar();
    QStringList seen; // "entry: prompt" of each entry highlighted
    QTimer popups;
    popups.setInterval(10);
    QObject::connect(&popups, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        popups.stop();
        for (QAction *action : menu->actions()) {
            QTest::mouseMove(menu, menu->actionGeometry(action).center());
            QTest::qWait(0);
            seen << action->text() + (action->isEnabled() ? "" : " (greyed)") + ": "
                        + line->currentMessage();
        }
        menu->close();
    });
    const struct
    {
        const char *item;
        QTreeWidgetItem *at;
        QStringList shown;
    } cases[] = {
        {"a CTV",
         tree->ItemOf(device(0, 0)),
         {"Refresh View: Poll the CTVs of the chassis view again",
          "Change SNMP Settings: Change the SNMP communities of the CTV"}},
        {"a chassis",
         north,
         {"Refresh View: Poll the CTVs of the chassis view again",
          "Change SNMP Settings (greyed): Change the SNMP communities of the CTV"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        seen.clear();
        popups.start();
        rightClick(tree->visualItemRect(c.at).center());
        EXPECT_EQ(seen, c.shown);
        EXPECT_EQ(line->currentMessage(), QString()) << "gone with the popup";
    }
}

TEST_F(DeviceTree, AViewOpensWithItsNamesWhole)
{
    frame()->showNormal();
    frame()->resize(1600, 1000);
    QTest::qWait(0);
    const QString wide = dir.write("wide.cvw", "[DEPENDENCIES]\nNumberOfCMTS=1\nCMTS1=Headend North East\n"
                                               "[Headend North East]\nNumberOfCtvs=1\nCTV1=ctv-riverside-2\n"
                                               "[Headend North East_ctv-riverside-2]\nIPADDRESS=10.0.0.9\n");
    ASSERT_TRUE(frame()->OpenChassisView(wide));
    QTest::qWait(0);
    CCMTSTreeView *pane = bar()->GetActiveTree();
    ASSERT_NE(pane, tree);
    pane->expandAll();
    QTest::qWait(0);
    EXPECT_LE(static_cast<QAbstractItemView *>(pane)->sizeHintForColumn(0), pane->viewport()->width());
}

// A view opens a slice at a time: between the slices the console serves its timers and tells how
// far the open is; once open, the view is whole and hears its CTVs, and the status line is free.
TEST_F(DeviceTree, AViewOpensInSlicesWhileTheConsoleIsServed)
{
    struct SliceAfterEveryStep
    {
        SliceAfterEveryStep() { CCmtsListDockBar::SetOpenSliceForTesting(0); }
        ~SliceAfterEveryStep() { CCmtsListDockBar::SetOpenSliceForTesting(15); }
    } slices;
    QByteArray text = "[DEPENDENCIES]\nNumberOfCMTS=3\nCMTS1=A\nCMTS2=B\nCMTS3=C\n";
    QStringList expected{"Cable Networks:8"};
    for (const char *chassis : {"A", "B", "C"}) {
        text += QByteArray("[") + chassis + "]\nNumberOfCtvs=4\n";
        expected << QStringLiteral("%1:7").arg(chassis);
        for (int d = 1; d <= 4; ++d) {
            text += "CTV" + QByteArray::number(d) + "=" + QByteArray(chassis).toLower()
                    + QByteArray::number(d) + "\n";
            expected << QStringLiteral("%1%2:0").arg(QString(chassis).toLower()).arg(d);
        }
    }
    const QString path = dir.write("slices.cvw", text);

    QStringList seen; // what a timer saw while the open ran
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        seen << QStringLiteral("%1 panes, %2")
                    .arg(bar()->PaneCount())
                    .arg(frame()->statusBar()->currentMessage());
    });
    ticker.start(0);
    ASSERT_TRUE(frame()->OpenChassisView(path));
    ticker.stop();
    ASSERT_GE(seen.size(), 2);
    for (const QString &s : seen)
        EXPECT_TRUE(s.startsWith("1 panes, Opening the chassis view SLICES.CVW: "))
            << s.toStdString();
    EXPECT_EQ(seen.first(), "1 panes, Opening the chassis view SLICES.CVW: 0%");

    EXPECT_EQ(bar()->PaneCount(), 2);
    CCMTSTreeView *pane = bar()->GetActiveTree();
    ASSERT_NE(pane, tree);
    EXPECT_EQ(describe(pane->topLevelItem(0)), expected);
    EXPECT_EQ(frame()->statusBar()->currentMessage(), "");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    CCtvObject *last = app->GetChassisViewList().last()->GetCmtsList()[2]->GetCtvList()[3];
    answer(last, {"0\t" + kMaster + "\tv/n/m"}, {});
    EXPECT_EQ(describe(pane->ItemOf(last)).first(), "c4:5");
}

// The bar widens to the names of a CTV's cards and channels when the CTV is opened in the tree, as
// it does when a view opens, and keeps the width the operator left it at for the next start.
TEST_F(DeviceTree, TheBarWidensToAnOpenedCtvAndKeepsItsWidth)
{
    // The bar reads the names a turn of the event loop after the tree changes (a marker queued
    // behind that turn tells when it has run), and takes its width at a later one.
    const auto namesFit = [this] {
        QObject marker;
        bool ran = false;
        QTimer::singleShot(0, &marker, [&ran] { ran = true; });
        return QTest::qWaitFor([&] { return ran && ReadableTreeWidth(tree) <= tree->width(); });
    };
    frame()->showNormal();
    frame()->resize(1600, 1000);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->isVisible() && frame()->width() == 1600; }));
    // The chassis is open and its CTVs' names read before the CTV has any card.
    tree->topLevelItem(0)->child(0)->setExpanded(true);
    ASSERT_TRUE(namesFit());
    CCtvObject *a = device(0, 0);
    answer(a, {"0\t" + kMaster + "\tv/n/m", "3\t" + kUp + "\tid", "7\t" + kUp + "\tid"},
           {"3\t1\tconnect", "7\t2\tconnect"});
    const int before = bar()->width();
    ASSERT_GT(ReadableTreeWidth(tree), tree->width()) << "the cards' names are wider than the bar";
    QTreeWidgetItem *item = tree->ItemOf(a);
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i)
        item->child(i)->setExpanded(true);
    EXPECT_TRUE(namesFit());
    EXPECT_GT(bar()->width(), before);
    EXPECT_LE(static_cast<QAbstractItemView *>(tree)->sizeHintForColumn(0), tree->viewport()->width());

    frame()->resizeDocks({bar()}, {420}, Qt::Horizontal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar()->width() == 420; })) << bar()->width();
    EXPECT_TRUE(frame()->close());
    app->ExitInstance();
    app.reset();
    app = std::make_unique<CTVMApp>(probeTemplates(), dir.path());
    ASSERT_TRUE(app->InitInstance(QString()));
    frame()->showNormal();
    frame()->resize(1600, 1000);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar()->width() == 420; })) << bar()->width();
}

TEST_F(DeviceTree, AKeptBarWidthThatIsNoWidthGivesTheDefault)
{
    const struct
    {
        const char *kept;
        int width;
    } cases[] = {{"", 150}, {"wide", 150}, {"-40", 150}, {"0", 150}, {"99999999999", 150}, {"260", 260}, {" 270 ", 270}};
    for (const auto &c : cases) {
        dir.write("TOVAPP.INI", QByteArray("[Trace]\nTraceLevel=0\n[Chassis View]\nWidth=") + c.kept + "\n");
        EXPECT_EQ(CCmtsListDockBar::SavedWidth(), c.width) << c.kept;
    }
}

TEST_F(DeviceTree, TheSelectedCtvReadsWithoutTheFocus)
{
    GreyInactiveSelection desktop;
    frame()->show();
    tree->topLevelItem(0)->child(0)->setExpanded(true);
    expectSelectionReadableWithoutFocus(tree, tree->ItemOf(device(0, 1)));
}

TEST_F(DeviceTree, MenusFollowTheOpenWindows)
{
    frame()->show();
    auto titles = [&] {
        QStringList out;
        for (QAction *a : frame()->menuBar()->actions()) {
            if (a->isVisible())
                out << a->text();
        }
        return out;
    };
    auto items = [&](const QString &title) {
        QStringList out;
        for (QAction *a : frame()->menuBar()->actions()) {
            if (a->text() != title)
                continue;
            for (QAction *item : a->menu()->actions())
                out << (item->isSeparator() ? QStringLiteral("-") : item->text());
        }
        return out;
    };
    const QStringList withoutWindow = {"&File", "&Configuration", "Co&mmands", "&Tools", "&View", "&Help"};
    EXPECT_EQ(titles(), withoutWindow);
    EXPECT_EQ(items("&View"), (QStringList{"&Toolbar", "&Status Bar", "&Chassis View", "C&oncise Details"}));
    EXPECT_EQ(items("&Help"), (QStringList{"&Contents\tF1", "&Search for Help on ...", "Web site", "-",
                                           "&About Pelagon..."}));

    // Toolbar and Status Bar hide and show the frame's bars, their check marks following.
    auto *toolBar = frame()->findChild<QToolBar *>(QStringLiteral("MainToolBar"));
    ASSERT_NE(toolBar, nullptr);
    for (int id : {CMainFrame::kToolBarCommand, CMainFrame::kStatusBarCommand}) {
        SCOPED_TRACE(id);
        QWidget *bar = id == CMainFrame::kToolBarCommand ? static_cast<QWidget *>(toolBar) : frame()->statusBar();
        QAction *item = frame()->FrameAction(id);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isChecked());
        item->trigger();
        EXPECT_TRUE(bar->isHidden());
        EXPECT_FALSE(item->isChecked());
        item->trigger();
        EXPECT_FALSE(bar->isHidden());
        EXPECT_TRUE(item->isChecked());
    }

    // The Window menu stands before Help while a window is open, and lists it.
    auto *window = frame()->mdiArea()->addSubWindow(new QWidget);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Probe"));
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return titles().contains(QStringLiteral("&Window")); }));
    EXPECT_EQ(titles(), (QStringList{"&File", "&Configuration", "Co&mmands", "&Tools", "&View", "&Window", "&Help"}));
    EXPECT_EQ(items("&Window"), (QStringList{"&Cascade", "Close Al&l", "-", "&1 Probe"}));
    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return titles() == withoutWindow; }));
}

TEST_F(DeviceTree, ViewsOpenOnceRefusedOnesNeverAndTheCloseWritesInOrder)
{
    // The same file again activates its pane; a second file gets the next one.
    const QString south = dir.write("South.cvw", "[DEPENDENCIES]\nNumberOfCMTS=0\n");
    ASSERT_TRUE(frame()->OpenChassisView(south));
    ASSERT_TRUE(frame()->OpenChassisView(dir.path() + "/NORTH.CVW"));
    EXPECT_EQ(bar()->PaneCount(), 2);
    EXPECT_EQ(bar()->ActivePane(), 0);
    const QString bad = dir.write("bad.cvw", "[DEPENDENCIES]\nNumberOfCMTS=x\n");
    clearRecordedMessageBoxes();
    EXPECT_FALSE(frame()->OpenChassisView(bad));
    ASSERT_EQ(recordedMessageBoxes().size(), 1);
    EXPECT_TRUE(recordedMessageBoxes()[0].text.contains(bad));
    EXPECT_EQ(bar()->PaneCount(), 2);

    // A device window of a CTV, then the close.
    CCtvObject *a = device(0, 0);
    answer(a, {"0\t" + kMaster + "\tv/n/m"}, {});
    tree->setCurrentItem(tree->ItemOf(a));
    tree->OpenItem(tree->ItemOf(a));
    ASSERT_EQ(windows().size(), 1);
    a->SetIPAddress("10.0.0.9"); // the model's change reaches the file at the close
    dir.write("north.cvw", "[DEPENDENCIES]\nNumberOfCMTS=0\n"); // overwritten at the close
    EXPECT_TRUE(frame()->close());
    EXPECT_FALSE(frame()->IsRefreshTimerActive());
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_EQ(dir.read("LASTCVW.DAT"), ("[Hosts]\nChassis00=" + view + "\nChassis01=" + south + "\n").toUtf8());
    EXPECT_TRUE(dir.read("north.cvw").contains("IPADDRESS=10.0.0.9\n"));
    EXPECT_EQ(dir.read("bad.cvw"), "[DEPENDENCIES]\nNumberOfCMTS=x\n");
    // The model goes with the exit, before the frame.
    app->ExitInstance();
    EXPECT_TRUE(app->GetChassisViewList().isEmpty());
}

TEST_F(DeviceTree, LastViewsReopenInIndexOrder)
{
    const QString one = dir.write("one.cvw", "");
    const QString two = dir.write("two.cvw", "");
    dir.write("LASTCVW.DAT", ("[Hosts]\nChassis02=" + two + "\nChassis00=" + one + "\n").toUtf8());
    app->ReopenLastChassisViews();
    ASSERT_EQ(bar()->PaneCount(), 3);
    EXPECT_EQ(bar()->PaneLabel(1), "ONE.CVW");
    EXPECT_EQ(bar()->PaneLabel(2), "TWO.CVW");
}

// The frame's commands that wait for the chassis-view windows: Create Chassis View writes and opens
// the view the wizard describes; Close Chassis View with two open asks which; Change SNMP Settings
// gives the selected CTV the community applied and keeps the modems' for the next time.
TEST_F(DeviceTree, ChassisViewCommandsRunTheirWindows)
{
    const QString made = dir.file("made.cvw");
    QStringList shown;
    QString cmShown;
    setDialogResponder([&](QDialog *d) {
        auto press = [&](int id) { qobject_cast<QPushButton *>(childById(d, id))->click(); };
        auto type = [&](int id, const QString &text) { qobject_cast<QLineEdit *>(childById(d, id))->setText(text); };
        shown << d->metaObject()->className();
        if (qobject_cast<CChassisViewWizard *>(d)) {
            press(ID_WIZNEXT);
            press(ID_WIZNEXT);
            type(1131, "10.9.9.9");
            type(1032, "public");
            qobject_cast<QRadioButton *>(childById(d, 1001))->setChecked(true);
            type(1268, made);
            press(ID_WIZFINISH);
        } else if (auto *select = qobject_cast<CProfileSelectionDlg *>(d)) {
            select->List()->item(0)->setCheckState(Qt::Checked); // the last opened
            press(IDOK);
        } else if (qobject_cast<CCtvSnmpSettings *>(d)) {
            cmShown = qobject_cast<QLineEdit *>(childById(d, 1219))->text();
            type(1218, "fresh");
            type(1219, "cm-rw");
            press(IDOK);
        }
        return d->result();
    });
    sendMessage(frame(), WM_COMMAND, 40222, 0);
    ASSERT_EQ(app->GetChassisViewList().size(), 2);
    EXPECT_EQ(bar()->PaneLabel(1), "MADE.CVW");
    EXPECT_TRUE(dir.read("made.cvw").contains("IPADDRESS=10.9.9.9\n"));

    sendMessage(frame(), WM_COMMAND, 32813, 0);
    ASSERT_EQ(app->GetChassisViewList().size(), 1);
    EXPECT_EQ(app->GetChassisViewList()[0]->GetPath(), view);

    CCtvObject *a = device(0, 0);
    answer(a, {"0\t" + kMaster + "\tv/n/m"}, {});
    bar()->GetActiveTree()->setCurrentItem(bar()->GetActiveTree()->ItemOf(a));
    for (int run = 0; run < 2; ++run)
        sendMessage(frame(), WM_COMMAND, 40228, 0);
    EXPECT_EQ(a->GetRwCommunity(), "fresh");
    EXPECT_EQ(a->GetReadCommunity(), "") << "the read community was not typed: it stays as it was";
    EXPECT_EQ(cmShown, "cm-rw"); // the second time, what was applied the first
    EXPECT_EQ(frame()->CmReadWriteCommunity(), "cm-rw");
    EXPECT_EQ(shown, QStringList({"CChassisViewWizard", "CProfileSelectionDlg", "CCtvSnmpSettings", "CCtvSnmpSettings"}));
}

// Change SNMP Settings edits the CTV's two communities apart: each typed one goes under its own key
// of the chassis-view file at the exit, one left as it was stays as it was, and the polls read with
// the read community while the resets and reboots set with the read-write one.
TEST_F(DeviceTree, ChangeSnmpSettingsKeepsEachCtvCommunityInItsPlace)
{
    const QString path = dir.write("snmp.cvw", "[DEPENDENCIES]\nNumberOfCMTS=1\nCMTS1=Lab\n"
                                               "[Lab]\nNumberOfCtvs=4\nCTV1=a\nCTV2=b\nCTV3=c\nCTV4=d\n"
                                               "[Lab_a]\nIPADDRESS=10.0.0.1\nRCOMMUNITY=ro-a\nRWCOMMUNITY=rw-a\n"
                                               "[Lab_b]\nIPADDRESS=10.0.0.2\nRCOMMUNITY=ro-b\nRWCOMMUNITY=rw-b\n"
                                               "[Lab_c]\nIPADDRESS=10.0.0.3\nRCOMMUNITY=ro-c\nRWCOMMUNITY=rw-c\n"
                                               "[Lab_d]\nIPADDRESS=10.0.0.4\nRCOMMUNITY=ro-d\nRWCOMMUNITY=rw-d\n");
    ASSERT_TRUE(frame()->OpenChassisView(path));
    const struct
    {
        const char *what;
        const char *read; // typed into "Read Community" (null: left as shown)
        const char *readWrite;
        int button;
        const char *wantRead;
        const char *wantReadWrite;
    } cases[] = {
        {"a: the read community typed", "ro-new", nullptr, IDOK, "ro-new", "rw-a"},
        {"b: the read-write community typed", nullptr, "rw-new", IDOK, "ro-b", "rw-new"},
        {"c: both typed", "ro-2", "rw-2", IDOK, "ro-2", "rw-2"},
        {"d: both typed, then Cancel", "ro-x", "rw-x", IDCANCEL, "ro-d", "rw-d"},
    };
    CProfileObject *opened = app->GetChassisViewList().last();
    const QList<CCtvObject *> ctvs = opened->GetCmtsList()[0]->GetCtvList();
    ASSERT_EQ(ctvs.size(), 4);
    int at = 0;
    setDialogResponder([&](QDialog *d) {
        const auto &c = cases[at];
        if (c.read)
            qobject_cast<QLineEdit *>(childById(d, 1224))->setText(QString::fromLatin1(c.read));
        if (c.readWrite)
            qobject_cast<QLineEdit *>(childById(d, 1218))->setText(QString::fromLatin1(c.readWrite));
        qobject_cast<QPushButton *>(childById(d, c.button))->click();
        return d->result();
    });
    for (at = 0; at < int(std::size(cases)); ++at) {
        CCtvObject *ctv = ctvs[at];
        bar()->GetActiveTree()->setCurrentItem(bar()->GetActiveTree()->ItemOf(ctv));
        sendMessage(frame(), WM_COMMAND, 40228, 0);
        const auto &c = cases[at];
        EXPECT_EQ(ctv->GetReadCommunity(), c.wantRead) << c.what;
        EXPECT_EQ(ctv->GetRwCommunity(), c.wantReadWrite) << c.what;
        EXPECT_EQ(ctv->CmCollector()->GetCommunity(), c.wantRead) << c.what;
        EXPECT_EQ(ctv->CardCollector()->GetCommunity(), c.wantRead) << c.what;
        EXPECT_EQ(ctv->RebootCollector()->GetCommunity(), c.wantReadWrite) << c.what;
        EXPECT_EQ(ctv->LqbResetCollector()->GetCommunity(), c.wantReadWrite) << c.what;
    }
    EXPECT_TRUE(frame()->close());
    const QByteArray written = dir.read("snmp.cvw");
    for (const auto &c : cases) {
        const QByteArray section = QByteArray("[Lab_") + c.what[0] + "]\n";
        const QByteArray keys = QByteArray("RCOMMUNITY=") + c.wantRead + "\nRWCOMMUNITY=" + c.wantReadWrite + "\n";
        const qsizetype from = written.indexOf(section);
        ASSERT_GE(from, 0) << c.what << "\n" << written.constData();
        EXPECT_EQ(written.indexOf(keys, from), written.indexOf("RCOMMUNITY=", from)) << c.what << "\n" << written.constData();
    }
}

} // namespace
