// The reboot order over a chassis tree: ticked cards, then CTVs that are not master devices, then
// master devices; one request at a time, each ticked item with one outcome in its row, and only
// the pending request's outcome moving on.
#include "operations/rebootsequence.h"
#include "operations/fakewalk.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

QStringList g_requests;

// Records each request, then sends it as the device object does: with no session behind it, the
// collector answers with a queued time-out carrying the request's context.
class RecordingCtv : public CCtvObject
{
public:
    bool ResetLqb(const QString &slot) override
    {
        g_requests << GetName() + QStringLiteral(" resetLQB ") + slot;
        return CCtvObject::ResetLqb(slot);
    }
    bool Reboot() override
    {
        g_requests << GetName() + QStringLiteral(" reboot");
        return CCtvObject::Reboot();
    }
    bool ResetConfiguration() override
    {
        g_requests << GetName() + QStringLiteral(" resetConfiguration");
        return CCtvObject::ResetConfiguration();
    }
};

// The dialog's part: hands the collectors' messages to the sequence, answering each request as
// the device named in `silent` would not.
class NotifyWindow : public QObject, public MessageTarget
{
public:
    LRESULT windowProc(UINT msg, WPARAM, LPARAM lParam) override
    {
        if (!sequence || msg != WM_COLLECTION_TIMEOUT)
            return 0;
        const bool answered = !g_requests.last().startsWith(silent);
        accepted << sequence->OnOutcome(answered ? WM_COLLECTION_DONE : WM_COLLECTION_TIMEOUT, lParam);
        contexts << lParam;
        return 0;
    }
    CRebootSequence *sequence = nullptr;
    QString silent = QStringLiteral("-");
    QList<bool> accepted;
    QList<LPARAM> contexts;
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
    void SetUp() override { g_requests.clear(); }
    RebootTree tree;
    NotifyWindow window;
};

TEST_F(RebootSequenceTest, CardsThenPlainDevicesThenMastersOneAtATime)
{
    for (QObject *o : {static_cast<QObject *>(tree.masterC), static_cast<QObject *>(tree.card(tree.masterA, "3")),
                       static_cast<QObject *>(tree.plainD), static_cast<QObject *>(tree.masterA),
                       static_cast<QObject *>(tree.card(tree.plainB, "1")), static_cast<QObject *>(tree.plainB),
                       static_cast<QObject *>(tree.card(tree.masterA, "1"))})
        tree.tick(o);
    CRebootSequence sequence(tree, &window, CRebootSequence::RebootTexts(3), false);
    window.sequence = &sequence;
    window.silent = QStringLiteral("D");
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
    EXPECT_EQ(window.accepted, QList<bool>(7, true));
    EXPECT_EQ(tree.text(tree.card(tree.masterA, "3"), 3), "Issued");
    EXPECT_EQ(tree.text(tree.plainD, 3), "No Response received");
    EXPECT_EQ(tree.text(tree.masterC, 3), "Issued");
    EXPECT_EQ(tree.text(tree.card(tree.masterA, "2"), 3), ""); // not ticked, not touched
    EXPECT_EQ(sequence.GetKind(), CRebootSequence::None);
}

TEST_F(RebootSequenceTest, OnlyThePendingRequestsOutcomeCounts)
{
    tree.tick(tree.plainB);
    tree.tick(tree.masterC);
    CRebootSequence sequence(tree, &window, CRebootSequence::RebootTexts(5), false);
    ASSERT_TRUE(sequence.Start()); // B's request is pending; its outcome is queued, not yet handled
    // A card-status time-out of any CTV carries the device; the CM collectors' carry 0.
    EXPECT_FALSE(sequence.OnOutcome(WM_COLLECTION_TIMEOUT, LPARAM(tree.plainB)));
    EXPECT_FALSE(sequence.OnOutcome(WM_COLLECTION_DONE, 0));
    EXPECT_EQ(tree.text(tree.plainB, 5), "Sending reboot request...");
    EXPECT_EQ(g_requests, QStringList{"B reboot"});

    window.sequence = &sequence;
    settle();
    EXPECT_EQ(g_requests, (QStringList{"B reboot", "C reboot"}));
    EXPECT_EQ(window.accepted, (QList<bool>{true, true}));
    EXPECT_EQ(tree.text(tree.plainB, 5), "Issued");
    // The same answer again is no second outcome.
    EXPECT_FALSE(sequence.OnOutcome(WM_COLLECTION_TIMEOUT, window.contexts.first()));
    EXPECT_EQ(tree.text(tree.plainB, 5), "Issued");
}

TEST_F(RebootSequenceTest, FactoryDefaultsResetConfigurationAndLeaveCards)
{
    tree.tick(tree.card(tree.masterA, "1"));
    tree.tick(tree.masterA);
    tree.tick(tree.plainD);
    CRebootSequence sequence(tree, &window, CRebootSequence::FactoryDefaultTexts(3), true);
    window.sequence = &sequence;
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
    CRebootSequence factory(tree, &window, CRebootSequence::FactoryDefaultTexts(3), true);
    EXPECT_FALSE(factory.Start()); // a ticked card is nothing to restore
    CRebootSequence none(tree, &window, CRebootSequence::RebootTexts(3), false);
    tree.card(tree.masterA, "2")->SetSelected(false);
    EXPECT_FALSE(none.Start());
    settle();
    EXPECT_TRUE(g_requests.isEmpty());
}

} // namespace
