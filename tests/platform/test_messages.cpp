/*
 * Exercises the message layer built on Qt: sendMessage runs a target's windowProc at once and
 * returns its result, while postMessage queues until pumpMessages or waitWithPump runs.
 * WindowTimers delivers WM_TIMER by id until killed, and message boxes and file-dialog filters go
 * through a responder and a converter. Recorder is the shared target and logs every message it
 * gets, in order.
 */
#include "platform/dialogs.h"
#include "platform/msgpump.h"
#include "platform/timers.h"
#include "platform/winmsg.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
// Logs each call as (msg, wParam, lParam) and answers 42, so a test can check that sendMessage
// hands back windowProc's return value.
struct Recorder : QWidget, MessageTarget
{
    QList<std::tuple<UINT, WPARAM, LPARAM>> seen;
    LRESULT windowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        seen.append({msg, w, l});
        return 42;
    }
};
} // namespace

TEST(Messages, SendIsSynchronousPostIsQueuedAndDroppedForAGoneWindow)
{
    Recorder r;
    EXPECT_EQ(sendMessage(&r, WM_USER + 1, 2, 3), 42);
    ASSERT_EQ(r.seen.size(), 1);
    postMessage(&r, WM_COLLECTION_TIMEOUT, 108, 7);
    EXPECT_EQ(r.seen.size(), 1);
    pumpMessages();
    ASSERT_EQ(r.seen.size(), 2);
    EXPECT_EQ(r.seen[1], std::make_tuple(WM_COLLECTION_TIMEOUT, WPARAM(108), LPARAM(7)));

    // Posted, then deleted before any pump runs: the pending message must be dropped without
    // calling into the freed object.
    auto *gone = new Recorder;
    postMessage(gone, WM_USER + 5);
    delete gone;
    pumpMessages(); // must not touch the deleted window
}

TEST(Messages, TimersTickByIdUntilKilled)
{
    Recorder r;
    WindowTimers timers(&r);
    // Id 100 comes back as the WM_TIMER wParam; the wait below ends once two ticks are logged, or
    // after 2000 ms.
    timers.setTimer(100, 1);
    waitWithPump(2000, [&] { return r.seen.size() >= 2; });
    ASSERT_GE(r.seen.size(), 2);
    EXPECT_EQ(std::get<0>(r.seen[0]), WM_TIMER);
    EXPECT_EQ(std::get<1>(r.seen[0]), WPARAM(100));
    EXPECT_TRUE(timers.killTimer(100));
    const auto count = r.seen.size();
    waitWithPump(30);
    EXPECT_EQ(r.seen.size(), count);
}

TEST(Messages, AWaitCutShortByQuittingReadsAsATimeOut)
{
    // A handler waiting for a condition that never comes while the console shuts down: each wait
    // returns at once, and must not claim the condition was met.
    QList<bool> results;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(10, [] { QCoreApplication::exit(0); });
        for (int i = 0; i < 2; ++i)
            results.append(waitWithPump(60000, [] { return false; }));
    });
    QCoreApplication::exec();
    EXPECT_EQ(results, (QList<bool>{true, true}));

    // After the loop has ended, waiting works again; a condition met still ends the wait early.
    Recorder r;
    postMessage(&r, WM_USER);
    // waitWithPump returns false when its condition ends the wait and true when the time runs out,
    // as the one-millisecond wait with no condition shows.
    EXPECT_FALSE(waitWithPump(5000, [&] { return !r.seen.isEmpty(); }));
    EXPECT_TRUE(waitWithPump(1));
}

TEST(Messages, MessageBoxesAreAnsweredByTheResponder)
{
    clearRecordedMessageBoxes();
    // Any style with the MB_YESNO bits gets IDNO and any other gets IDOK; the empty responder set
    // at the end keeps this one from reaching later tests.
    setMessageBoxResponder([](const MessageBoxCall &c) { return c.style & MB_YESNO ? IDNO : IDOK; });
    EXPECT_EQ(messageBox(nullptr, "Changes?", "Cap", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(messageBox(nullptr, "Done"), IDOK);
    const auto boxes = recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].text, "Changes?");
    EXPECT_EQ(boxes[0].caption, "Cap");
    EXPECT_EQ(boxes[0].style, MB_YESNO | MB_ICONQUESTION);
    setMessageBoxResponder({});
}

TEST(Messages, FileDialogFiltersOfJoinedPairsBecomeOneChoiceEach)
{
    const struct
    {
        const char *given, *shown;
    } cases[] = {
        {"Config files (*.ncf) | *.ncf |All Files (*.*) | *.* ||", "Config files (*.ncf);;All Files (*.*)"},
        {"Images|*.dmf;*.lv||", "Images (*.dmf *.lv)"},
        {"Chassis Views(*.cvw);;All Files(*.*)", "Chassis Views(*.cvw);;All Files(*.*)"},
        {"", ""},
    };
    // Pipe form is label|pattern pairs ending in ||. Each pair becomes one choice joined by ;; and
    // the blanks around each part are trimmed. A label with no parenthesised pattern gets its
    // patterns appended, with blanks in place of semicolons, so Images|*.dmf;*.lv|| becomes Images
    // (*.dmf *.lv). Text already in ;; form passes unchanged.
    for (const auto &c : cases)
        EXPECT_EQ(fileDialogFilter(c.given), c.shown) << c.given;
}
