// The reboot order over a chassis tree: ticked cards, then CTVs that are not master devices, then
// master devices; one request at a time, each ticked item with one outcome in its row, and only
// the pending request's outcome moving on.
#include "operations/rebootsequence.h"
#include "operations/fakewalk.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QStringList g_requests;
QString g_silent = QStringLiteral("-"); // the device whose requests get no answer

// Records each request. The silent device sends it as the device object does: with no session
// behind it, a time-out comes after the call returned; the others answer, after the call too.
class RecordingCtv : public CCtvObject
{
public:
    bool ResetLqb(const QString &slot) override
    {
        g_requests << GetName() + QStringLiteral(" resetLQB ") + slot;
        return silent() ? CCtvObject::ResetLqb(slot) : answer(&CCtvObject::cardResetEnded);
    }
    bool Reboot() override
    {
        g_requests << GetName() + QStringLiteral(" reboot");
        return silent() ? CCtvObject::Reboot() : answer(&CCtvObject::rebootEnded);
    }
    bool ResetConfiguration() override
    {
        g_requests << GetName() + QStringLiteral(" resetConfiguration");
        return silent() ? CCtvObject::ResetConfiguration() : answer(&CCtvObject::rebootEnded);
    }

private:
    bool silent() const { return GetName() == g_silent; }
    bool answer(void (CCtvObject::*ended)(bool))
    {
        QTimer::singleShot(0, this, [this, ended] { (this->*ended)(true); });
        return true;
    }
};

struct RebootTree : FakeWalk<CTreeWalk>
{
    RebootTree()
    {
        masterA = addDevice<RecordingCtv>(QStringLiteral("A"), true, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        plainB = addDevice<RecordingCtv>(QStringLiteral("B"), false, {QStringLiteral("1")});
        masterC = addDevice<RecordingCtv>(QStringLiteral("C"), true);
        plainD = addDevice<RecordingCtv>(QStringLiteral("D"), false);
    }
    void tick(QObject *object)
    {
        if (auto *d = qobject_cast<CCtvObject *>(object))
            d->SetSelected(true);
        else
            qobject_cast<CLQBObject *>(object)->SetSelected(true);
    }
    CCtvObject *masterA, *plainB, *masterC, *plainD;
};

void settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

class RebootSequenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_requests.clear();
        g_silent = QStringLiteral("-");
    }
    RebootTree tree;
};

TEST_F(RebootSequenceTest, CardsThenPlainDevicesThenMastersOneAtATime)
{
    for (QObject *o : {static_cast<QObject *>(tree.masterC), static_cast<QObject *>(tree.card(tree.masterA, "3")),
                       static_cast<QObject *>(tree.plainD), static_cast<QObject *>(tree.masterA),
                       static_cast<QObject *>(tree.card(tree.plainB, "1")), static_cast<QObject *>(tree.plainB),
                       static_cast<QObject *>(tree.card(tree.masterA, "1"))})
        tree.tick(o);
    CRebootSequence sequence(tree, CRebootSequence::RebootTexts(3), false);
    g_silent = QStringLiteral("D");
    bool finished = false;
    QObject::connect(&sequence, &CRebootSequence::finished, [&] { finished = true; });

    ASSERT_TRUE(sequence.Start());
    // Nothing more goes out before the first outcome.
    EXPECT_EQ(g_requests, QStringList{"A resetLQB 1"});
    EXPECT_EQ(tree.text(tree.card(tree.masterA, "1"), 3), "Sending reboot request...");
    settle();
    EXPECT_TRUE(finished);
    EXPECT_EQ(g_requests, (QStringList{"A resetLQB 1", "A resetLQB 3", "B resetLQB 1", "B reboot", "D reboot",
                                       "A reboot", "C reboot"}));
    EXPECT_EQ(tree.text(tree.card(tree.masterA, "3"), 3), "Issued");
    EXPECT_EQ(tree.text(tree.plainD, 3), "No Response received");
    EXPECT_EQ(tree.text(tree.masterC, 3), "Issued");
    EXPECT_EQ(tree.text(tree.card(tree.masterA, "2"), 3), ""); // not ticked, not touched
    EXPECT_EQ(sequence.GetKind(), CRebootSequence::None);
}

// Only the pending request's outcome counts, once: not another device's, nor another kind of
// request's of the same device, nor a second one.
TEST_F(RebootSequenceTest, OnlyThePendingRequestsOutcomeCounts)
{
    tree.tick(tree.plainB);
    tree.tick(tree.masterC);
    CRebootSequence sequence(tree, CRebootSequence::RebootTexts(5), false);
    ASSERT_TRUE(sequence.Start()); // B's request is pending; its answer is queued, not yet heard
    emit tree.masterC->rebootEnded(true);
    emit tree.plainB->cardResetEnded(true);
    EXPECT_EQ(tree.text(tree.plainB, 5), "Sending reboot request...");
    emit tree.plainB->rebootEnded(false);
    emit tree.plainB->rebootEnded(true);
    EXPECT_EQ(tree.text(tree.plainB, 5), "No Response received");
    EXPECT_EQ(g_requests, QStringList{"B reboot"});

    settle(); // B's own answer comes too late to count
    EXPECT_EQ(g_requests, (QStringList{"B reboot", "C reboot"}));
    EXPECT_EQ(tree.text(tree.plainB, 5), "No Response received");
    EXPECT_EQ(tree.text(tree.masterC, 5), "Issued");
}

TEST_F(RebootSequenceTest, FactoryDefaultsResetConfigurationAndLeaveCards)
{
    tree.tick(tree.card(tree.masterA, "1"));
    tree.tick(tree.masterA);
    tree.tick(tree.plainD);
    CRebootSequence sequence(tree, CRebootSequence::FactoryDefaultTexts(3), true);
    ASSERT_TRUE(sequence.Start());
    EXPECT_EQ(tree.text(tree.plainD, 3), "Sending factory default request...");
    settle();
    EXPECT_EQ(g_requests, (QStringList{"D resetConfiguration", "A resetConfiguration"}));
    EXPECT_EQ(tree.text(tree.card(tree.masterA, "1"), 3), "");
    EXPECT_EQ(tree.text(tree.masterA, 3), "Issued");
}

TEST_F(RebootSequenceTest, NothingTickedSendsNothing)
{
    tree.tick(tree.card(tree.masterA, "2"));
    CRebootSequence factory(tree, CRebootSequence::FactoryDefaultTexts(3), true);
    EXPECT_FALSE(factory.Start()); // a ticked card is nothing to restore
    CRebootSequence none(tree, CRebootSequence::RebootTexts(3), false);
    tree.card(tree.masterA, "2")->SetSelected(false);
    EXPECT_FALSE(none.Start());
    settle();
    EXPECT_TRUE(g_requests.isEmpty());
}

} // namespace
