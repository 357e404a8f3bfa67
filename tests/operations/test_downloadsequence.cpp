// The software-download sequence against a scripted device: the order add -> readiness polls ->
// transfer -> delete/normal, a card's hand-over with its status code, the bound on the polls,
// one outcome per item, only the pending request's answer moving on, the end's text by what
// failed, and Cancel at any step undoing what the device was told.
#include "operations/downloadsequence.h"
#include "operations/fakewalk.h"
#include "platform/strings.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// What one simulated CTV does with the download objects.
struct Behaviour
{
    int readyAfter = 0;      // reads of "triggerDownLoad" before "readyForDownLoad"
    bool neverReady = false;
    // With the default -1, a hand-over made before usdbfile arrived leaves status 3; a value of 0
    // or more is used whatever was transferred.
    int lqbStatus = -1;      // the card's status; -1: 9 when the image arrived
    // SetAll and GetAll then answer with OnTimeout instead of OnDone, and the device state is
    // never touched.
    bool silent = false;     // answers nothing
    // SendImage then fails at once with the access-violation text, and onBlock is never called.
    bool transferFails = false;
};

// Plays the tree, the session and the dialog for CDownloadSequence at once. Control texts live in
// texts by id. SetAll and GetAll read and write one DeviceState per aimed device name. Each answer
// is queued through answerLater, so it reaches the sequence only after the call that asked for it
// has returned.
class ScriptedHost : public FakeWalk<CDownloadHost>
{
public:
    // The simulated device behind one CTV name: the values last written to 1027 and 1029, the
    // reads since the last write to either, the status GetAll copies to 1032, and whether usdbfile
    // has arrived.
    struct DeviceState
    {
        QString ctvControl = QStringLiteral("normal");
        QString lqbControl = QStringLiteral("normal");
        int reads = 0;
        int status = 0;
        bool usdb = false;
    };

    // Events are prefixed with the aimed device's name so eventsOf can split them. onEvent runs
    // before SetAll or GetAll queues its answer, so a Cancel made there finds that request still
    // out.
    void log(const QString &event)
    {
        events << target + QLatin1Char(' ') + event;
        if (onEvent)
            onEvent(event);
    }
    // Only controls set since the last SetAll are sent, so a value set once is not written again
    // by later SETs.
    void SetControlText(int id, const QString &text) override
    {
        texts[id] = text;
        modified.insert(id);
    }
    QString GetControlText(int id) const override { return texts.value(id); }
    void EnableControl(int id, bool enable) override { enabled[id] = enable; }

    // Sends each enabled control set since the last call as id=value, in ascending id order
    // because texts is a QMap. With manual on, the SET is logged but never answered.
    bool SetAll() override
    {
        // The session refuses a slot it cannot write (its edit takes 0 to 63) and sends nothing.
        if (enabled.value(1005) && modified.contains(1005) && texts.value(1005).toInt() > 63)
            return false;
        QStringList parts;
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            if (enabled.value(it.key()) && modified.contains(it.key()))
                parts << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
        // Cleared before the answer is queued, so a control the sequence sets while this SET is
        // out belongs to the next one.
        modified.clear();
        log(QStringLiteral("set ") + parts.join(QLatin1Char(' ')));
        if (manual)
            return true;
        if (behaviour().silent) {
            answerLater([this] { sequence->OnTimeout(); });
            return true;
        }
        DeviceState &d = devices[target];
        for (const QString &part : parts) {
            const QString value = part.section(QLatin1Char('='), 1);
            // Writing 1027 or 1029 restarts the read count, so readyAfter counts from this
            // trigger: with readyAfter 1, the first poll after it reads triggerDownLoad and the
            // second readyForDownLoad.
            if (part.startsWith(QStringLiteral("1027=")))
                d.ctvControl = value, d.reads = 0;
            if (part.startsWith(QStringLiteral("1029="))) {
                d.lqbControl = value, d.reads = 0;
                // The hand-over completes within the SET: the card's control reads normal again,
                // and the next GET reads the status into 1032.
                if (value == QLatin1String("downloadToLQB")) {
                    d.lqbControl = QStringLiteral("normal");
                    d.status = behaviour().lqbStatus >= 0 ? behaviour().lqbStatus : (d.usdb ? 9 : 3);
                }
            }
        }
        // The SET is answered only after every write took effect, so the GET that follows already
        // sees them.
        answerLater([this] { sequence->OnDone(CDownloadSequence::kPduSet); });
        return true;
    }
    // A poll that is not forced is dropped while any answer is still queued, so a poll tick never
    // puts a second request out beside the awaited one.
    void GetAll(bool force) override
    {
        if (!force && pending > 0)
            return;
        log(QStringLiteral("get"));
        if (manual)
            return;
        if (behaviour().silent)
            return answerLater([this] { sequence->OnTimeout(); });
        DeviceState &d = devices[target];
        // A non-trigger value is read as it stands. A triggered control reads ready from read
        // number readyAfter on, counted from 0: with readyAfter 3, reads 0 to 2 give
        // triggerDownLoad and read 3 gives readyForDownLoad.
        auto read = [&](const QString &control) {
            if (control != QLatin1String("triggerDownLoad"))
                return control;
            if (!behaviour().neverReady && d.reads++ >= behaviour().readyAfter)
                return QStringLiteral("readyForDownLoad");
            return control;
        };
        // Only enabled controls are refreshed, so a control the sequence disabled keeps its last
        // text.
        if (enabled.value(1027))
            texts[1027] = read(d.ctvControl);
        if (enabled.value(1029))
            texts[1029] = read(d.lqbControl);
        if (enabled.value(1032))
            texts[1032] = QString::number(d.status);
        answerLater([this] { sequence->OnDone(CDownloadSequence::kPduGet); });
    }
    // A card's item carries its CTV as parent, so a card is aimed at its CTV's name. An object
    // that is neither a CTV nor has a parent is refused.
    bool AimAt(QObject *data, CCtvObject *parentDevice) override
    {
        auto *device = parentDevice ? parentDevice : qobject_cast<CCtvObject *>(data);
        if (!device)
            return false;
        target = device->GetName();
        return true;
    }
    // Runs synchronously inside the sequence's call and ignores manual. imageCancelled is cleared
    // before the log, so a Cancel made from onEvent during this call makes the transfer fail.
    bool SendImage(int kind, const QString &remoteName, const std::function<void()> &onBlock,
                   QString &result) override
    {
        imageCancelled = false;
        log(QStringLiteral("tftp ") + remoteName);
        if (imageCancelled) {
            result = QStringLiteral("TFTP error while sending");
            return false;
        }
        if (behaviour().transferFails) {
            result = QStringLiteral("Tftp Error: Access violation");
            return false;
        }
        // Whole blocks end with an empty one: one call more than the image has blocks.
        for (qint64 n = 0; n <= ImageLength(kind) / 512; ++n)
            onBlock();
        // Only after usdbfile went through does a later hand-over default the card's status to 9
        // rather than 3.
        if (remoteName == QLatin1String("usdbfile"))
            devices[target].usdb = true;
        result = QStringLiteral("Success");
        return true;
    }
    void CancelImage() override { imageCancelled = true; }
    // 1024 bytes are two whole blocks, giving three onBlock calls. 700 bytes are one whole block
    // and 188 bytes, giving two.
    qint64 ImageLength(int kind) const override { return kind == CDownloadSequence::CtvItem ? 1024 : 700; }
    void SetStatusLine(const QString &text) override { status = text; }
    void SetProgress(int percent) override { progress << percent; }
    void ShowProgress(bool) override {}
    // Recorded as text|focusId, so a case checks which control gets focus along with the text.
    void ShowMessage(const QString &text, int focusId) override { messages << QStringLiteral("%1|%2").arg(text).arg(focusId); }
    void OnSequenceEnded() override { ended = true; }

    // QHash's operator[] inserts a default Behaviour for a name the test left unset. Such a device
    // answers at once and reads ready on its first poll.
    Behaviour &behaviour() { return behaviours[target]; }
    // The zero-delay timer runs the answer from the event loop once the current call has returned.
    // pending counts answers still queued, which GetAll checks.
    void answerLater(std::function<void()> answer)
    {
        ++pending;
        QTimer::singleShot(0, [this, answer] {
            --pending;
            answer();
        });
    }
    // The events of one device, without its name.
    QStringList eventsOf(const QString &device) const
    {
        QStringList out;
        for (const QString &e : events)
            if (e.startsWith(device + QLatin1Char(' ')))
                out << e.mid(device.size() + 1);
        return out;
    }

    // Must be set before Start, since every queued answer calls into it.
    CDownloadSequence *sequence = nullptr;
    // Keyed by control id; the ascending key order fixes the order of SetAll's parts.
    QMap<int, QString> texts;
    QHash<int, bool> enabled;
    QSet<int> modified;
    QHash<QString, DeviceState> devices;
    QHash<QString, Behaviour> behaviours;
    QString target;
    QStringList events;
    QStringList messages;
    QString status;
    QList<int> progress;
    int pending = 0;
    // Requests are logged but never answered, leaving the test to call OnDone, OnTimeout and
    // OnPollTick itself.
    bool manual = false;
    bool ended = false;
    bool imageCancelled = false;
    // Told of each event as it happens (inside the sequence's call).
    std::function<void(const QString &)> onEvent;
};

// Tree order is root, A, A's cards 1 and 2, B, then B's card 1. A is a master CTV and B is not.
class DownloadSequenceTest : public ::testing::Test
{
protected:
    DownloadSequenceTest()
    {
        a = host.addDevice(QStringLiteral("A"), true, {QStringLiteral("1"), QStringLiteral("2")});
        b = host.addDevice(QStringLiteral("B"), false, {QStringLiteral("1")});
        // At most 8 readiness polls are made for an item before it times out.
        sequence.SetPollPeriod(1);
        sequence.SetMaxPolls(8);
        host.sequence = &sequence;
    }
    // Returns false when Start refuses, e.g. for a missing image or nothing ticked. Otherwise it
    // waits up to 10 s for OnSequenceEnded.
    bool run(bool ctvImage = true, bool lqbImage = true)
    {
        if (!sequence.Start(ctvImage, lqbImage))
            return false;
        return QTest::qWaitFor([this] { return host.ended; }, 10000);
    }

    // Declared before sequence, so it is built first and destroyed last; the sequence is
    // constructed from it.
    ScriptedHost host;
    CDownloadSequence sequence{host};
    CCtvObject *a;
    CCtvObject *b;
};

// A's own run with readyAfter 3: the first GET, add and trigger, four polls of which the last
// reads ready, the transfer, then delete and normal.
const QStringList kCtvRun = {"get", "set 1028=add", "set 1027=triggerDownLoad", "get", "get", "get", "get",
                             "tftp farlink.dmf", "set 1028=delete", "set 1027=normal"};

TEST_F(DownloadSequenceTest, DeviceWaitsForReadinessThenTakesTheImage)
{
    a->SetSelected(true);
    host.behaviours["A"].readyAfter = 3;
    ASSERT_TRUE(run());
    EXPECT_EQ(host.eventsOf("A"), kCtvRun);
    EXPECT_EQ(host.text(a, 4), "Completed");
    // Four polls match the four GETs after the trigger.
    EXPECT_EQ(sequence.PollsMade(), 4);
    EXPECT_FALSE(sequence.IsPolling());
    EXPECT_EQ(host.status, "Sucessfully upgraded.If you wish to reboot your CTV, click Reboot button.");
    EXPECT_EQ(sequence.GetState(), CDownloadSequence::Ended);
    // Three calls for a 1024-byte image (two blocks and the empty last one): never past 100 %.
    EXPECT_EQ(host.progress.mid(host.progress.indexOf(50)), (QList<int>{50, 100, 100, 0}));
}

TEST_F(DownloadSequenceTest, CardTakesTheImageThroughItsCtvAndShowsItsStatus)
{
    host.card(a, "2")->SetSelected(true);
    host.card(b, "1")->SetSelected(true);
    b->SetSelected(true);
    host.behaviours["A"].lqbStatus = 5; // the card's own transfer timed out
    ASSERT_TRUE(run());
    // With readyAfter 0, the first poll reads ready. The GET after the hand-over reads status 5
    // from 1032.
    EXPECT_EQ(host.eventsOf("A"),
              (QStringList{"get", "set 1028=add", "set 1029=triggerDownLoad", "get", "tftp usdbfile",
                           "set 1005=2 1029=downloadToLQB", "get", "set 1028=delete", "set 1029=normal"}));
    EXPECT_EQ(host.text(host.card(a, "2"), 4), "Tftp Error: Time out");
    EXPECT_EQ(host.text(host.card(a, "1"), 4), "");
    // The next items still run: B itself, then its card, in tree order.
    EXPECT_EQ(host.text(b, 4), "Completed");
    EXPECT_EQ(host.text(host.card(b, "1"), 4), "Completed");
    // B's own seven events come first: its first GET, add, trigger, one ready poll, the transfer,
    // delete and normal.
    EXPECT_EQ(host.eventsOf("B").mid(7, 3), (QStringList{"get", "set 1028=add", "set 1029=triggerDownLoad"}));
    // A card status other than success is a failed item.
    EXPECT_EQ(host.status, "Upgrade failed: 1 of 3 items failed.");
}

TEST_F(DownloadSequenceTest, EachItemEndsInOneBoundedOutcome)
{
    a->SetSelected(true);
    host.card(a, "1")->SetSelected(true);
    b->SetSelected(true);
    host.behaviours["A"].neverReady = true;
    host.behaviours["B"].transferFails = true;
    ASSERT_TRUE(run());
    // A never gets ready: the polls stop at the bound, then the row goes and the control is reset.
    const QStringList aEvents = host.eventsOf("A");
    EXPECT_EQ(aEvents.count("get"), 1 + 8 + 1 + 8); // each item's first GET and its polls
    // Index 11 follows the first GET, add, trigger and the 8 polls at indexes 3 to 10.
    EXPECT_EQ(aEvents.mid(11, 2), (QStringList{"set 1028=delete", "set 1027=normal"}));
    EXPECT_EQ(host.text(a, 4), "Timed out: not ready for download");
    EXPECT_EQ(host.text(host.card(a, "1"), 4), "Timed out: not ready for download");
    // A failed transfer is the row's outcome, and the device is still returned to normal.
    EXPECT_EQ(host.text(b, 4), "Tftp Error: Access violation");
    const QStringList bEvents = host.eventsOf("B");
    EXPECT_EQ(bEvents.mid(bEvents.size() - 3), (QStringList{"tftp farlink.dmf", "set 1028=delete", "set 1027=normal"}));
    EXPECT_EQ(host.status, "Upgrade failed: 3 of 3 items failed.");
}

TEST_F(DownloadSequenceTest, SilentDeviceTimesOutAndTheNextItemRuns)
{
    a->SetSelected(true);
    b->SetSelected(true);
    host.behaviours["A"].silent = true;
    ASSERT_TRUE(run());
    EXPECT_EQ(host.eventsOf("A"), QStringList{"get"}); // nothing was added, nothing to delete
    EXPECT_EQ(host.text(a, 4), loadString(8));
    EXPECT_EQ(host.text(b, 4), "Completed");
}

// A request the session cannot send is the item's failure, not a wait without end.
TEST_F(DownloadSequenceTest, UnsentRequestEndsTheItem)
{
    // Slot 70 is past the 0 to 63 that SetAll accepts, so its hand-over SET is refused and never
    // logged.
    auto *card = new CLQBObject(QStringLiteral("70"), QString(), b);
    b->GetLqbList().append(card);
    // Appended after B's card 1, so the walk reaches this card last.
    host.items.append({card, b});
    card->SetSelected(true);
    host.card(b, "1")->SetSelected(true);
    ASSERT_TRUE(run(false, true));
    EXPECT_EQ(host.text(card, 4), "Failed: the request could not be sent");
    // The refused hand-over still ends with the row deleted and 1029 set back to normal.
    EXPECT_EQ(host.eventsOf("B").mid(host.eventsOf("B").size() - 2), (QStringList{"set 1028=delete", "set 1029=normal"}));
    EXPECT_EQ(host.text(host.card(b, "1"), 4), "Completed");
}

TEST_F(DownloadSequenceTest, OnlyTheAwaitedAnswerMovesOn)
{
    // No answer comes on its own here; each OnDone below plays one answer.
    host.manual = true;
    a->SetSelected(true);
    ASSERT_TRUE(sequence.Start(true, false));
    EXPECT_EQ(sequence.GetState(), CDownloadSequence::FirstGet);
    sequence.OnDone(CDownloadSequence::kPduSet); // no SET is out
    EXPECT_EQ(sequence.GetState(), CDownloadSequence::FirstGet);
    sequence.OnDone(CDownloadSequence::kPduGet);
    EXPECT_EQ(sequence.GetState(), CDownloadSequence::Added);
    sequence.OnDone(CDownloadSequence::kPduGet); // a GET answer while "add" is out
    EXPECT_EQ(sequence.GetState(), CDownloadSequence::Added);
    sequence.OnDone(CDownloadSequence::kPduSet);
    EXPECT_EQ(sequence.GetState(), CDownloadSequence::Triggered);
    // A ready value read before the trigger was answered is no poll's answer.
    host.texts[1027] = QStringLiteral("readyForDownLoad");
    sequence.OnDone(CDownloadSequence::kPduGet);
    EXPECT_EQ(sequence.GetState(), CDownloadSequence::Triggered);
    sequence.OnTimeout(); // the trigger unanswered: the polls go on
    EXPECT_EQ(sequence.GetState(), CDownloadSequence::Triggered);
    EXPECT_EQ(host.text(a, 4), "Updating...");
    // The tick sends a GET whose answer finds texts[1027] ready. SendImage succeeds within that
    // answer, so the item completes there.
    sequence.OnPollTick();
    sequence.OnDone(CDownloadSequence::kPduGet);
    EXPECT_EQ(sequence.GetState(), CDownloadSequence::Deleting);
    EXPECT_EQ(host.text(a, 4), "Completed");
}

// Cancel while each kind of step is out: the item in work ends there, what was added is deleted and
// its control set back to normal after the answer that was awaited, and the next item never starts.
TEST_F(DownloadSequenceTest, CancelAtAnyStepReturnsTheDeviceToNormal)
{
    // With readyAfter 1, the second of the two polls reads ready; the transfer and the hand-over
    // follow.
    const QStringList ctvStart = {"get", "set 1028=add", "set 1027=triggerDownLoad"};
    const QStringList undoCtv = {"set 1028=delete", "set 1027=normal"};
    const QStringList lqbStart = {"get", "set 1028=add", "set 1029=triggerDownLoad", "get", "get", "tftp usdbfile",
                                  "set 1005=2 1029=downloadToLQB"};
    const QStringList undoLqb = {"set 1028=delete", "set 1029=normal"};
    struct Case
    {
        const char *name;
        bool card;      // the item is A's card 2, else A itself
        QString at;     // cancelled when this event happens...
        int occurrence; // ...for the n-th time
        QStringList events;
        QString outcome;
    };
    const QList<Case> cases = {
        {"first GET out: nothing was added", false, "get", 1, {"get"}, "Cancelled"},
        {"add out", false, "set 1028=add", 1, QStringList{"get", "set 1028=add"} + undoCtv, "Cancelled"},
        {"trigger out", false, "set 1027=triggerDownLoad", 1, ctvStart + undoCtv, "Cancelled"},
        {"a readiness poll out", false, "get", 2, ctvStart + QStringList{"get"} + undoCtv, "Cancelled"},
        {"transfer running", false, "tftp farlink.dmf", 1,
         ctvStart + QStringList{"get", "get", "tftp farlink.dmf"} + undoCtv, "Cancelled"},
        {"delete out: the control is still reset", false, "set 1028=delete", 1,
         ctvStart + QStringList{"get", "get", "tftp farlink.dmf"} + undoCtv, "Completed"},
        {"card's transfer running", true, "tftp usdbfile", 1, lqbStart.mid(0, 6) + undoLqb, "Cancelled"},
        {"card's hand-over out", true, "set 1005=2 1029=downloadToLQB", 1, lqbStart + undoLqb, "Cancelled"},
        {"card's status poll out", true, "get", 4, lqbStart + QStringList{"get"} + undoLqb, "Cancelled"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own host and sequence, so the devices, events and counters start
        // fresh.
        ScriptedHost host;
        CCtvObject *a = host.addDevice(QStringLiteral("A"), true, {QStringLiteral("1"), QStringLiteral("2")});
        CCtvObject *b = host.addDevice(QStringLiteral("B"), false);
        CDownloadSequence sequence(host);
        sequence.SetPollPeriod(1);
        host.sequence = &sequence;
        // readyAfter 1 makes the second poll the ready one. lqbStatus 9 makes the card's status
        // poll succeed.
        host.behaviours["A"].readyAfter = 1;
        host.behaviours["A"].lqbStatus = 9;
        // The cast gives the conditional one pointer type for a CLQBObject and a CCtvObject.
        QObject *item = c.card ? static_cast<QObject *>(host.card(a, "2")) : a;
        if (c.card)
            host.card(a, "2")->SetSelected(true);
        else
            a->SetSelected(true);
        b->SetSelected(true);
        int seen = 0;
        host.onEvent = [&](const QString &event) {
            // Cancelled inside the call that put the request out; that request's answer is queued
            // only after this returns.
            if (event == c.at && ++seen == c.occurrence) {
                EXPECT_TRUE(sequence.Cancel());
            }
        };
        ASSERT_TRUE(sequence.Start(true, true));
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.ended; }, 10000));
        EXPECT_EQ(host.eventsOf("A"), c.events);
        EXPECT_TRUE(host.eventsOf("B").isEmpty());
        EXPECT_EQ(host.text(item, 4), c.outcome);
        EXPECT_TRUE(sequence.IsCancelled());
        EXPECT_FALSE(sequence.IsRunning());
        EXPECT_FALSE(sequence.IsPolling());
        EXPECT_FALSE(host.status.startsWith("Sucessfully")) << host.status.toStdString();
        EXPECT_FALSE(sequence.Cancel()) << "nothing runs any more";
    }
}

TEST_F(DownloadSequenceTest, StartNeedsTheImagesOfWhatIsTicked)
{
    struct Case
    {
        const char *name;
        bool device, card, ctvImage, lqbImage;
        QString message;
    };
    // The CTV message wins when both images are missing. A refused Start returns false.
    const QList<Case> cases = {
        {"device without CTV image", true, false, false, true, "Please specify the new CTV image!|1167"},
        {"CTV message first", true, true, false, false, "Please specify the new CTV image!|1167"},
        {"card without LQB image", false, true, true, false, "Please specify the new LQB image!|1168"},
        {"nothing ticked", false, false, true, true,
         "Please select the card that you want to updgarde, and then click Upgrade|0"},
        {"only cards need no CTV image", false, true, false, true, ""},
    };
    // manual keeps the one accepted Start from moving past its first GET.
    host.manual = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host.messages.clear();
        b->SetSelected(c.device);
        host.card(b, "1")->SetSelected(c.card);
        EXPECT_EQ(sequence.Start(c.ctvImage, c.lqbImage), c.message.isEmpty());
        // value(0) is empty when no message was shown, matching the accepted case.
        EXPECT_EQ(host.messages.value(0), c.message);
    }
}

TEST(DownloadStatus, TextsAndProgress)
{
    // Codes with no text, negative ones too, read Unknown status followed by the code.
    const QList<QPair<int, QString>> texts = {
        {0, ""}, {1, "General Error"}, {5, "Tftp Error: Time out"}, {8, "Tftp Error: CRC Error"},
        {9, "Completed"}, {10, "Unknown status 10"}, {-3, "Unknown status -3"},
    };
    for (const auto &[code, text] : texts)
        EXPECT_EQ(CDownloadSequence::StatusText(code), text) << code;
    // sent counts blocks and length counts bytes. 513 bytes are two 512-byte blocks, so one block
    // sent is 50 %. More blocks than the length holds stay at 100, and a zero length is 100 at
    // once.
    struct P { qint64 sent, length; int percent; };
    for (const P &p : {P{0, 0, 100}, P{1, 0, 100}, P{1, 513, 50}, P{2, 513, 100}, P{3, 1024, 100}, P{1, 1536, 33}})
        EXPECT_EQ(CDownloadSequence::ProgressPercent(p.sent, p.length), p.percent) << p.sent << "/" << p.length;
}

} // namespace
