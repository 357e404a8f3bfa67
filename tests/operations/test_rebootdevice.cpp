// Commands > Reboot and Restore Factory Defaults against three simulated CTVs (a master with cards,
// one without master card, one that never answers): what each device took, in which order, and
// what each row says.
#include "operations/rebootdevice.h"
#include "peers/peers.h"
#include "platform/controls.h"
#include "shell/cmtslistdockbar.h"
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "device/lqbobject.h"
#include "shell/mainfrm.h"
#include "device/profileobject.h"
#include "support/consoletest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QHeaderView>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Drives the Reboot and Restore Factory Defaults commands against simulated CTVs and checks what
// each simulator logged, the order in which rows were told of a send, and each row's final status.
// The fixture writes a chassis-view file naming the simulators, opens it and waits for the first
// two devices to reach state 1. runDialog queues a zero-delay timer before sending the command, so
// its lambda runs inside the dialog's modal loop: it ticks boxes, starts the run, waits for the
// sequence to stop, reads the rows and closes. A RowLog observer is attached to the tree only for
// the length of that lambda.
constexpr int kWaitMs = 60000;
// Each SET a simulator logs reads as one of these prefixes followed by the value set, which is how
// the expected lists below are built.
const QString kResetSlot = QStringLiteral("set 1.3.6.1.4.1.32473.4.3.0 ");
const QString kCardCommand = QStringLiteral("set 1.3.6.1.4.1.32473.4.4.0 ");
const QString kDeviceCommand = QStringLiteral("set 1.3.6.1.4.1.32473.4.5.0 ");

// Returns an empty list when the events file cannot be opened, so a simulator that logged nothing
// compares equal to {}; blank lines are dropped.
QStringList events(const SimPeer &sim)
{
    QFile f(sim.eventsFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The order in which rows were told what was sent to their item.
class RowLog : public CChassisTreeObserver
{
public:
    // A name is added only when column 3 starts with "Sending" and the name differs from the last
    // one added, so repeated notices during one send count once; notices A, A, B, A give A, B, A.
    void OnItemChanged(CChassisTreeItem *item) override
    {
        const QString status = item->Text(3);
        if (status.startsWith(QLatin1String("Sending")) && (sent.isEmpty() || sent.last() != item->Text()))
            sent << item->Text();
    }
    QStringList sent;
};

class RebootDialog : public ConsoleTest
{
protected:
    // The engine's own time-out, which a loaded machine meets: the CTV that never answers costs
    // one time-out of the run.
    void SetUp() override { startConsole(); }
    // A chassis view of the three CTVs, open and polled.
    void openView(const QList<const SimPeer *> &sims)
    {
        // With three simulators this gives NumberOfCtvs=3, CTV1=master, CTV2=plain, CTV3=dead,
        // then a [Lab_<name>] section for each; names has three entries, so at most three
        // simulators fit.
        QByteArray text = "[DEPENDENCIES]\nNumberOfCMTS=1\nCMTS1=Lab\n[Lab]\nNumberOfCtvs=" +
                          QByteArray::number(sims.size()) + "\n";
        for (int i = 0; i < sims.size(); ++i)
            text += "CTV" + QByteArray::number(i + 1) + "=" + names[i] + "\n";
        for (int i = 0; i < sims.size(); ++i)
            text += "[Lab_" + names[i] + "]\nIPADDRESS=" + sims[i]->target().toUtf8() +
                    "\nRCOMMUNITY=public\nRWCOMMUNITY=private\nDEV_TYPE=2\n";
        ASSERT_TRUE(app->MainFrame()->OpenChassisView(dir.write("lab.cvw", text)));
        // Only the first two devices are awaited, because the third in startThree never answers;
        // openView therefore needs at least two simulators.
        ASSERT_TRUE(QTest::qWaitFor([&] { return device(0)->GetState() == 1 && device(1)->GetState() == 1; }, kWaitMs));
    }
    CCtvObject *device(int n) const
    {
        // The nth CTV of the first CMTS in the active view, in the order the file lists them.
        return app->MainFrame()->ChassisViewBar()->GetActiveChassisView()->GetCmtsList()[0]->GetCtvList()[n];
    }
    // Runs the command; inside the dialog: the boxes clicked, the sequence started and waited for,
    // then the rows read and the dialog closed.
    void runDialog(int command, const QList<int> &boxes, const std::function<void(CRebootDeviceDlg *)> &more = {})
    {
        bool ran = false;
        // sendMessage blocks in the dialog's modal loop, so the work must be queued beforehand to
        // run inside that loop.
        QTimer::singleShot(0, [&] {
            auto *dialog = dynamic_cast<CRebootDeviceDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->Tree().AddObserver(&rows);
            for (int id : boxes)
                qobject_cast<QAbstractButton *>(childById(dialog, id))->click();
            if (more)
                more(dialog);
            auto *tree = qobject_cast<QTreeWidget *>(childById(dialog, 1172));
            expectWhole(tree, "opened");
            // 32826 (the reboot command in these tests) starts with 1290; any other command uses
            // 1291.
            start = qobject_cast<QAbstractButton *>(childById(dialog, command == 32826 ? 1290 : 1291));
            start->click();
            EXPECT_FALSE(start->isEnabled());
            // Waits until a sequence exists and has stopped, which is when every ticked row holds
            // its outcome.
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->Sequence() && !dialog->Sequence()->IsRunning(); }, kWaitMs));
            expectWhole(tree, "after the run");
            // Only items carrying data are recorded, as name=status in tree order.
            for (CChassisTreeItem *i = dialog->Tree().GetFirstItem(); i; i = dialog->Tree().GetNextItem(i))
                if (i->Data())
                    shown << i->Text() + QLatin1Char('=') + i->Text(3);
            dialog->Tree().RemoveObserver(&rows);
            ran = true;
            // Button 2 closes the dialog, which lets sendMessage return.
            qobject_cast<QAbstractButton *>(childById(dialog, 2))->click();
        });
        sendMessage(app->MainFrame(), WM_COMMAND, WPARAM(command), 0);
        ASSERT_TRUE(ran);
    }

    // Every heading and every cell's text (the outcomes the run wrote too) shows whole, the
    // columns side by side within the tree.
    static void expectWhole(QTreeWidget *tree, const char *when)
    {
        ASSERT_NE(tree, nullptr);
        int total = 0;
        for (int c = 0; c < tree->columnCount(); ++c) {
            EXPECT_LE(tree->header()->sectionSizeHint(c), tree->columnWidth(c)) << when << ": heading " << c;
            // The cast reaches the public declaration of sizeHintForColumn; the virtual call still
            // runs the tree's own version.
            EXPECT_LE(static_cast<QAbstractItemView *>(tree)->sizeHintForColumn(c), tree->columnWidth(c)) << when << ": column " << c;
            total += tree->columnWidth(c);
        }
        // The columns together must fit the viewport, so no cell needs scrolling to read.
        EXPECT_LE(total, tree->viewport()->width()) << when;
    }
    // A master CTV with two cards, one without master card with one card, one that never answers.
    void startThree()
    {
        sims.push_back(std::make_unique<SimPeer>(SimPeer::Options().cards(2).events()));
        sims.push_back(std::make_unique<SimPeer>(SimPeer::Options().cards(1).noMaster().events()));
        // drop() gives the simulator that never answers; events() turns on the log read by
        // events().
        sims.push_back(std::make_unique<SimPeer>(SimPeer::Options().drop().events()));
        for (const auto &sim : sims)
            ASSERT_TRUE(sim->isReady());
        openView({sims[0].get(), sims[1].get(), sims[2].get()});
    }

    std::vector<std::unique_ptr<SimPeer>> sims;
    const QList<QByteArray> names = {"master", "plain", "dead"};
    RowLog rows;
    QStringList shown;
    QAbstractButton *start = nullptr;
};

TEST_F(RebootDialog, CardsThenPlainCtvsThenMasters)
{
    ASSERT_NO_FATAL_FAILURE(startThree());
    const SimPeer &master = *sims[0], &plain = *sims[1], &dead = *sims[2];
    ASSERT_TRUE(device(0)->IsMaster());
    ASSERT_FALSE(device(1)->IsMaster());

    ASSERT_NO_FATAL_FAILURE(runDialog(32826, {1169, 1090}));
    // "KVT1 - Slot 1" appears twice: the master's first card and the plain CTV's only card. Cards
    // go first, then the non-master CTVs, then the master.
    EXPECT_EQ(rows.sent, (QStringList{"KVT1 - Slot 1", "KVT2 - Slot 2", "KVT1 - Slot 1", "plain", "dead", "master"}));
    // Unlike rows.sent, shown follows tree order: each CTV followed by its cards.
    EXPECT_EQ(shown, (QStringList{"master=Issued", "KVT1 - Slot 1=Issued", "KVT2 - Slot 2=Issued", "plain=Issued",
                                  "KVT1 - Slot 1=Issued", "dead=No Response received"}));
    // Each card reboot shows as a slot SET followed by a card-command SET, and the master's own
    // SET comes last; the dead CTV logs nothing.
    EXPECT_EQ(events(master), (QStringList{kResetSlot + "1", kCardCommand + "2", kResetSlot + "2", kCardCommand + "2",
                                           kDeviceCommand + "2"}));
    EXPECT_EQ(events(plain), (QStringList{kResetSlot + "1", kCardCommand + "2", kDeviceCommand + "2"}));
    EXPECT_TRUE(events(dead).isEmpty());
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

TEST_F(RebootDialog, FactoryDefaultsResetTheCtvsOnly)
{
    ASSERT_NO_FATAL_FAILURE(startThree());
    const SimPeer &master = *sims[0], &plain = *sims[1];

    // Only box 1090 is clicked here; under this command box 1169 is disabled and button 1290
    // hidden, so only the CTVs can be ticked.
    ASSERT_NO_FATAL_FAILURE(runDialog(32827, {1090}, [&](CRebootDeviceDlg *dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Restore to factory default");
        EXPECT_FALSE(childById(dialog, 1169)->isEnabled());
        EXPECT_FALSE(childById(dialog, 1290)->isVisible());
        // A card's item carries no box: clicking it ticks nothing.
        CLQBObject *card = device(0)->GetLqbList().first();
        CChassisTreeItem *item = dialog->FindItemOfObject(card);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Box(), CChassisTree::NoBox);
        emit dialog->TreeBinding().boxClicked(item);
        EXPECT_FALSE(card->IsSelected());
    }));
    // No card rows are sent, and the non-master CTVs still come before the master.
    EXPECT_EQ(rows.sent, (QStringList{"plain", "dead", "master"}));
    // Each CTV that answered gets only the device-command SET, with 3 where Reboot sent 2.
    EXPECT_EQ(events(master), QStringList{kDeviceCommand + "3"});
    EXPECT_EQ(events(plain), QStringList{kDeviceCommand + "3"});
    EXPECT_TRUE(shown.contains("dead=No Response received"));
    EXPECT_TRUE(shown.contains("master=Issued"));
}

TEST_F(RebootDialog, NothingTickedAsksAndKeepsTheButton)
{
    // Two simulators are enough here: openView waits on just the first two, and only the master
    // keeps an event log.
    SimPeer master(SimPeer::Options().cards(1).events());
    SimPeer plain(SimPeer::Options().cards(1).noMaster());
    ASSERT_TRUE(master.isReady() && plain.isReady());
    ASSERT_NO_FATAL_FAILURE(openView({&master, &plain}));
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = dynamic_cast<CRebootDeviceDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto *reboot = qobject_cast<QAbstractButton *>(childById(dialog, 1290));
        reboot->click();
        // With nothing ticked, clicking the button asks for a selection, leaves the button enabled
        // and sends nothing.
        EXPECT_TRUE(reboot->isEnabled());
        ran = true;
        qobject_cast<QAbstractButton *>(childById(dialog, 2))->click();
    });
    sendMessage(app->MainFrame(), WM_COMMAND, 32826, 0);
    ASSERT_TRUE(ran);
    EXPECT_EQ(boxTexts(), QStringList{"Please select the card that you want to reboot, and then click Reboot"});
    EXPECT_TRUE(events(master).isEmpty());
}

} // namespace
