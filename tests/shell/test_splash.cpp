// The start-up's small windows: the splash (closed by its timer, a click or a key, but not in its
// first millisecond), "Change SNMP Settings" (typed communities limited, a longer one handed in kept
// whole) and "Login" (the device types offered, the host history).
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/msgpump.h"
#include "shell/ctvsnmpsettings.h"
#include "shell/logindlg.h"
#include "shell/splashwnd.h"
#include "support/programfolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Fixture for the splash: each test gets a program folder holding only this Timers entry, and the
// splash's timer is fired by hand with WM_TIMER instead of being waited for.
class Splash : public ProgramFolderTest
{
protected:
    void SetUp() override { useProgramFolder("[Timers]\n1=600000\n"); }
    void TearDown() override
    {
        // The tick source is cleared because the closing test's source reads this fixture's `now`,
        // which is gone once the fixture is destroyed.
        CSplashWnd::SetTickSource({});
        ProgramFolderTest::TearDown();
    }
    // The clock handed to the splash through SetTickSource; each closing case restarts it at 1000.
    qint64 now = 1000;
};

TEST_F(Splash, PictureCentredOnTop)
{
    int gone = 0;
    // The QPointer turns null once the window deletes itself; 350 selects the picture checked
    // below, and the callback counts how often views would be reopened.
    QPointer<CSplashWnd> splash = new CSplashWnd(nullptr, 350, [&] { ++gone; });
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A 400×240 window centred on the primary screen: on a 1920×1080 screen at the origin that is
    // x = (1920 − 400) / 2 = 760, y = (1080 − 240) / 2 = 420.
    EXPECT_EQ(splash->geometry(), QRect(screen.x() + (screen.width() - 400) / 2, screen.y() + (screen.height() - 240) / 2, 400, 240));
    // Drawn whole, as the picture is.
    const QImage shown = splash->grab().toImage();
    const QImage picture = QPixmap(QStringLiteral(":/res/pictures/350.xpm")).toImage();
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), picture.convertToFormat(QImage::Format_RGB32));
    // Deleting the window from outside does not run the callback, so only the window's own ways of
    // closing lead on to the views.
    delete splash.data();
    pumpMessages();
    EXPECT_EQ(gone, 0);
}

// Each way of closing, and when: the views are reopened once, after the window is gone.
TEST_F(Splash, ClosedByTimerClickOrKeyAfterItsFirstMillisecond)
{
    CSplashWnd::SetTickSource([this] { return now; });
    enum Way { Timer, Click, RightClick, Key };
    const struct
    {
        const char *what;
        Way way;
        qint64 after;
        bool closes;
    } cases[] = {
        {"timer", Timer, 0, true},
        {"click in the first millisecond", Click, 1, false},
        {"click after it", Click, 2, true},
        {"right click", RightClick, 50, false},
        {"key in the first millisecond", Key, 0, false},
        {"key after it", Key, 3, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The window is made at tick 1000 and c.after is added only afterwards, so the input
        // arrives exactly c.after ticks after creation: a click at 1 stays open, a click at 2
        // closes.
        now = 1000;
        int gone = 0;
        QPointer<CSplashWnd> splash = new CSplashWnd(nullptr, 350, [&] {
            // By the time the callback runs, the window must already be hidden or deleted.
            EXPECT_TRUE(splash.isNull() || !splash->isVisible());
            ++gone;
        });
        now += c.after;
        switch (c.way) {
        case Timer:
            sendMessage(splash, WM_TIMER, CSplashWnd::kTimer, 0);
            break;
        case Click:
            QTest::mouseClick(splash, Qt::LeftButton);
            break;
        case RightClick:
            QTest::mouseClick(splash, Qt::RightButton);
            break;
        case Key:
            QTest::keyClick(splash, Qt::Key_A);
            break;
        }
        // The callback runs from the event loop, not inside the input handler; two passes of the
        // loop are allowed for the window to go and the callback to run.
        EXPECT_EQ(gone, 0); // never inside the window's own handling
        pumpMessages();
        pumpMessages();
        EXPECT_EQ(gone, c.closes ? 1 : 0);
        EXPECT_EQ(splash.isNull(), c.closes);
        // A window that stayed open keeps its timer; two timer messages then close it, and the
        // callback still runs only once.
        if (splash) {
            EXPECT_TRUE(splash->IsTimerRunning());
            sendMessage(splash, WM_TIMER, CSplashWnd::kTimer, 0);
            sendMessage(splash, WM_TIMER, CSplashWnd::kTimer, 0);
            pumpMessages();
            pumpMessages();
            EXPECT_EQ(gone, 1);
        }
    }
}

TEST_F(Splash, WithoutItsPictureTheViewsAreReopenedAllTheSame)
{
    int gone = 0;
    // 99999 names no picture: the window is never shown, yet it still removes itself and calls
    // back once from the loop.
    QPointer<CSplashWnd> splash = new CSplashWnd(nullptr, 99999, [&] { ++gone; });
    EXPECT_FALSE(splash->isVisible());
    pumpMessages();
    pumpMessages();
    EXPECT_EQ(gone, 1);
    EXPECT_TRUE(splash.isNull());
}

class SnmpSettings : public ProgramFolderTest
{
protected:
    void SetUp() override { useProgramFolder("[Trace]\nTraceLevel=0\n"); }
};

TEST_F(SnmpSettings, TypedTextLimitedAndALongerCommunityKeptWhole)
{
    // Prefixes of twenty letters, used to check the fifteen-character limit on either side.
    const QString twenty = QStringLiteral("abcdefghijklmnopqrst");
    const QString fifteen = twenty.left(15);
    const QString sixteen = twenty.left(16);
    const struct
    {
        const char *what;
        QString ctvReadWrite; // handed in
        QString typed;        // into the CTV read-write edit; null: left as handed in
        QString message;
        QString result;
    } cases[] = {
        {"handed in longer, kept", twenty, QString(), "", twenty},
        {"fifteen typed", twenty, fifteen, "", fifteen},
        {"sixteen typed, the edit takes fifteen", QStringLiteral("private"), sixteen, "", fifteen},
        {"another long one typed", twenty, twenty.toUpper(), "Please enter no more than 15 characters.", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        clearRecordedMessageBoxes();
        // The CTV read-write community varies per case; the getters must hand back the other
        // communities exactly as they were passed in.
        CCtvSnmpSettings dialog(nullptr, QStringLiteral("public"), c.ctvReadWrite, QStringLiteral("qorvex"),
                                QStringLiteral("qorvex"));
        EXPECT_EQ(dialog.windowTitle(), "Change SNMP Settings");
        // 1218 is the CTV read-write edit, which must start out showing the community handed in,
        // even a twenty-character one.
        auto *edit = qobject_cast<QLineEdit *>(childById(&dialog, 1218));
        EXPECT_EQ(edit->text(), c.ctvReadWrite);
        if (!c.typed.isNull()) {
            edit->clear();
            QTest::keyClicks(edit, c.typed);
        }
        qobject_cast<QPushButton *>(childById(&dialog, IDOK))->click();
        // A message box appears only in the rejected case, and the dialog is accepted exactly when
        // none appears.
        EXPECT_EQ(boxTexts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.message.isEmpty());
        if (c.message.isEmpty()) {
            EXPECT_EQ(dialog.GetCtvReadWriteCommunity(), c.result);
            EXPECT_EQ(dialog.GetCtvReadCommunity(), "public");
            EXPECT_EQ(dialog.GetCmReadWriteCommunity(), "qorvex");
        }
    }
    // What is typed stops at 15 characters.
    CCtvSnmpSettings dialog(nullptr, QString(), QString(), QString(), QString());
    // Edit 1219 also stops typed text at fifteen characters.
    auto *cm = qobject_cast<QLineEdit *>(childById(&dialog, 1219));
    QTest::keyClicks(cm, twenty);
    EXPECT_EQ(cm->text(), fifteen);
}

TEST_F(SnmpSettings, LoginOffersTheTypesOfTheDeviceAndKeepsTheHosts)
{
    const struct
    {
        int type;
        bool telco, two, three; // enabled
        int checked;
        int typeAfter;
    } cases[] = {{1, true, false, false, 1559, 1}, {2, false, true, true, 1560, 2}, {0, true, true, true, 1559, 1},
                 {3, true, true, true, 1559, 1}};
    // Type 1 enables only 1559, and type 2 disables 1559 and checks 1560; both read back
    // unchanged. Types 0 and 3 enable all three, check 1559 and read back as 1.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        CLoginDlg dialog(nullptr);
        dialog.SetDeviceType(c.type);
        auto radio = [&](int id) { return qobject_cast<QRadioButton *>(childById(&dialog, id)); };
        EXPECT_EQ(QList<bool>({radio(1559)->isEnabled(), radio(1560)->isEnabled(), radio(1561)->isEnabled()}),
                  QList<bool>({c.telco, c.two, c.three}));
        EXPECT_TRUE(radio(c.checked)->isChecked());
        EXPECT_EQ(dialog.GetDeviceType(), c.typeAfter);
    }
    {
        // A full login: with 592 checked, the host, the community and radio 1561 (type 3) are read
        // back after OK, and the community field hides what is typed.
        CLoginDlg dialog(nullptr);
        qobject_cast<QCheckBox *>(childById(&dialog, 592))->setChecked(true);
        qobject_cast<QComboBox *>(childById(&dialog, 353))->setCurrentText("10.1.1.5");
        qobject_cast<QLineEdit *>(childById(&dialog, 356))->setText("private");
        qobject_cast<QRadioButton *>(childById(&dialog, 1561))->click();
        qobject_cast<QPushButton *>(childById(&dialog, IDOK))->click();
        EXPECT_EQ(dialog.GetAddress(), "10.1.1.5");
        EXPECT_EQ(dialog.GetCommunity(), "private");
        EXPECT_EQ(dialog.GetDeviceType(), 3);
        EXPECT_EQ(qobject_cast<QLineEdit *>(childById(&dialog, 356))->echoMode(), QLineEdit::Password);
    }
    // A new dialog sees the host entered above still in its list, with 592 still checked; button
    // 1502 then removes the current host from the list and empties the text.
    CLoginDlg again(nullptr);
    auto *hosts = qobject_cast<QComboBox *>(childById(&again, 353));
    EXPECT_TRUE(qobject_cast<QCheckBox *>(childById(&again, 592))->isChecked());
    EXPECT_NE(hosts->findText("10.1.1.5"), -1);
    hosts->setCurrentText("10.1.1.5");
    qobject_cast<QPushButton *>(childById(&again, 1502))->click();
    EXPECT_EQ(hosts->findText("10.1.1.5"), -1);
    EXPECT_TRUE(hosts->currentText().isEmpty());
}

} // namespace
