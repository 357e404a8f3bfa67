// File > Setup Wizard against simulated CTVs that answer discovery on the loopback broadcast: the
// pages of each mode, the new device found, addressed and checked, its gateway route set, only its
// cable interface's networks shown, and Finish: the set answered, then Save to NVRAM, then the
// chassis view "CMTS- <address>.cvw" of the wizard's mode open and polled.
#include "comm/pelmsnmp.h"
#include "comm/snmpsession.h"
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "device/profileobject.h"
#include "operations/autodiscovery.h"
#include "operations/discoveryanswers.h"
#include "operations/saveall.h"
#include "operations/setupwizard.h"
#include "peers/peers.h"
#include "platform/appstate.h"
#include "platform/controls.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "shell/cmtslistdockbar.h"
#include "shell/discoverydlg.h"
#include "shell/mainfrm.h"
#include "snmpui/snmplsb.h"
#include "support/consoletest.h"
#include "support/testports.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 30000;

// Collects each page's window title in index order. The mode tests compare these titles with their
// expected page lists.
QStringList pageTitles(const CWizardSheet &w)
{
    QStringList titles;
    for (int i = 0; i < w.GetPageCount(); ++i)
        titles << w.GetPage(i)->windowTitle();
    return titles;
}

// Assumes the control with this id on the page is a QLineEdit. Elsewhere in the tests, 1131, 1132
// and 1005 carry the IP address, the netmask and the community.
void setText(QWidget *page, int id, const QString &text)
{
    qobject_cast<QLineEdit *>(childById(page, id))->setText(text);
}

// Tells of every window shown while it lives.
class ShowWatch : public QObject
{
public:
    // Installs an application-wide event filter, so every widget's Show event passes through here.
    // The filter is removed in the destructor, so a watch covers only the scope it lives in.
    explicit ShowWatch(std::function<void(QWidget *)> seen) : m_seen(std::move(seen)) { qApp->installEventFilter(this); }
    ~ShowWatch() override { qApp->removeEventFilter(this); }
    // Returns false so every event still reaches its target. Only Show events of widgets are
    // reported.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            m_seen(static_cast<QWidget *>(watched));
        return false;
    }

private:
    std::function<void(QWidget *)> m_seen;
};

// Each test starts a console whose discovery port is the reserved one and gives SNMP a testing
// timeout. TearDown puts back the default timeout and drops any dialog responder before the base
// teardown runs.
class SetupWizard : public ConsoleTest
{
protected:
    void SetUp() override
    {
        // The [Discovery] section with the reserved port is placed ahead of the TOVAPP.INI data,
        // so the console listens where the simulated devices answer.
        startConsole(ConsoleTemplates(), QStringLiteral("[Discovery]\nPort=%1\n").arg(port).toLatin1() + dataFile("TOVAPP.INI"),
                     dataFile("OID.INI"));
        // Gives SNMP requests a testing timeout of 1500. TearDown sets it back to 0.
        CPelmSNMP::SetTimeoutForTesting(1500);
    }
    void TearDown() override
    {
        // Clears the responder first, so no dialog shown during teardown is handed to a lambda
        // whose captured locals are already gone.
        setDialogResponder({});
        CPelmSNMP::SetTimeoutForTesting(0);
        ConsoleTest::TearDown();
    }
    // A CTV out of the box on port 161 of its own loopback address, answering discovery.
    std::unique_ptr<SimPeer> startDevice(const QString &mac, quint32 value, SimPeer::Options options = SimPeer::Options())
    {
        // events() makes the device record the requests it gets, and sim->events() reads them back
        // later. Discovery uses the test discovery address and the fixture's reserved port.
        auto sim = std::make_unique<SimPeer>(
            options.discovery(QString::fromLatin1(kTestDiscoveryAddress), port).mac(mac).discoveryValue(value).events());
        // Only EXPECT here, so the device is still returned; callers ASSERT isReady themselves
        // before going on.
        EXPECT_TRUE(sim->isReady()) << sim->error().toStdString();
        return sim;
    }
    // Runs File > Setup Wizard; `drive` steps through the wizard instead of the operator.
    void runWizard(const std::function<void(CSetupWizard &)> &drive)
    {
        // Any dialog other than the wizard is cancelled at once. The wizard is handed to `drive`,
        // and whatever result `drive` leaves on it becomes the modal result. Capturing `drive` by
        // reference works because sendMessage returns only after the modal loop ends, and the
        // responder is cleared straight afterwards.
        setDialogResponder([&](QDialog *d) {
            auto *wizard = qobject_cast<CSetupWizard *>(d);
            if (!wizard)
                return IDCANCEL;
            drive(*wizard);
            return wizard->result();
        });
        // Opens the wizard modally through the main frame's command. The call returns once the
        // responder has ended the dialog.
        sendMessage(app->MainFrame(), WM_COMMAND, 32823);
        setDialogResponder({});
    }
    template <typename Page>
    static Page *active(CSetupWizard &w)
    {
        // Gives null when the active page is of another type, so a test can assert which page Next
        // or Back left it on.
        return dynamic_cast<Page *>(w.GetActivePage());
    }
    static bool idle(CSnmpOptionPage *page)
    {
        // Polls until the page is no longer busy with SNMP. Returns false if kWaitMs passes first.
        return QTest::qWaitFor([page] { return !page->IsBusy(); }, kWaitMs);
    }

    // The devices' and the console's discovery port, which no other test program uses meanwhile.
    const ReservedPort reserved;
    // Initialised from `reserved`, which is declared first and so is constructed before this
    // member reads it.
    const quint16 port = reserved.port();
};

// For each mode box, the welcome page offers only Next. After Next, the wizard's pages are exactly
// those listed for that mode.
TEST_F(SetupWizard, EachModeShowsItsPagesAndTheLastOneFinishes)
{
    struct Case
    {
        int box;
        QStringList pages;
    } cases[] = {
        {1037, {"Device Information", "New Device Configuration", "Global Setup", "IP Routes", "Cable IP Networks", "Service Providers"}},
        {1038, {"Device Information", "New Device Configuration", "Global Setup", "IP Routes", "Cable IP Networks", "KVT Connection"}},
        {1031, {"Device Information", "New Device Configuration", "Global Setup", "IP Routes", "Cable IP Networks", "Service Providers", "KVT Connection"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box);
        QStringList pages;
        int buttonsOnWelcome = -1;
        runWizard([&](CSetupWizard &w) {
            // Read before anything is clicked, so this is the welcome page's own button state.
            buttonsOnWelcome = w.GetWizardButtons();
            auto *box = qobject_cast<QAbstractButton *>(childById(w.Welcome(), c.box));
            // Clicking the checked two-way box unchecks it and keeps its mode.
            box->click();
            // Next on the welcome page builds the later pages for the chosen mode, so the titles
            // are read only after it.
            w.OnNext();
            pages = pageTitles(w);
            w.done(IDCANCEL);
        });
        EXPECT_EQ(buttonsOnWelcome, PSWIZB_NEXT);
        EXPECT_EQ(pages, c.pages);
    }
    // Checked across all three runs: choosing a mode and moving on never shows a message box.
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();
}

TEST_F(SetupWizard, BackToTheWelcomePageBuildsEveryLaterPageAnew)
{
    auto sim = startDevice("02:00:00:00:00:31", 5);
    ASSERT_TRUE(sim->isReady());
    // listedAgain starts at -1, so the expectation of 0 fails if the lambda stops before reading
    // it.
    int listedFirst = 0, listedAgain = -1;
    QStringList boxesAtTheTimer;
    runWizard([&](CSetupWizard &w) {
        w.OnNext();
        auto *page = active<CSetupNewDevicePage>(w);
        ASSERT_TRUE(page);
        // The simulated device answers the page's discovery, and that answer is its only entry in
        // the list.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->DeviceList()->count() == 1; }, kWaitMs));
        listedFirst = page->DeviceList()->count();
        // The timer's tick: a device was found, so no message.
        sendMessage(page, WM_TIMER, CSetupNewDevicePage::kTimerId);
        boxesAtTheTimer = boxTexts();
        EXPECT_EQ(w.GetWizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);
        // Back, then Next again. The freshly built page starts with an empty list (listedAgain 0)
        // and fills again from discovery.
        w.OnBack();
        w.OnNext();
        auto *again = active<CSetupNewDevicePage>(w);
        ASSERT_TRUE(again);
        listedAgain = again->DeviceList()->count();
        EXPECT_TRUE(QTest::qWaitFor([&] { return again->DeviceList()->count() == 1; }, kWaitMs));
        w.done(IDCANCEL);
    });
    EXPECT_EQ(listedFirst, 1);
    EXPECT_EQ(listedAgain, 0);
    EXPECT_TRUE(boxesAtTheTimer.isEmpty());
}

TEST_F(SetupWizard, NextRefusesWhatCannotBeAssignedAndWithoutTheDevicesOwnEchoTheWaitEndsAtTheBound)
{
    // The device is listed by a find reply of the test's own; the device echoes no assign, another
    // host on the segment may.
    struct Case
    {
        const char *what;
        const char *ip, *netmask, *community;
        const char *message;
    } cases[] = {
        {"no address", "", "255.0.0.0", "private", "The IP address is invalid. "},
        {"a bad address", "10.1.1.256", "255.0.0.0", "private", "The IP address is invalid. "},
        {"a bad netmask", "10.1.1.5", "255.0.0", "private",
         "The NETMASK is invalid. The netmask must be in the format of xxx.xxx.xxx.xxx where xxx "
         "must be less than 256."},
        {"no community", "10.1.1.5", "255.0.0.0", "", "You must enter a SNMP community value."},
        {"a community of 64 characters", "10.1.1.5", "255.0.0.0",
         "0123456789012345678901234567890123456789012345678901234567890123",
         "The SNMP community can be at most 63 characters (letters, digits and signs of Latin-1)."},
        {"no echo", "10.1.1.5", "255.0.0.0", "private",
         "The Cable Tovrinhubline did not confirm its new address. Check that the MAC address is "
         "the device's, then "
         "click Next again."},
        {"an echo from another host", "127.0.4.41", "255.0.0.0", "private",
         "The Cable Tovrinhubline did not confirm its new address. Check that the MAC address is "
         "the device's, then "
         "click Next again."},
    };
    // Collects SnmpSession trace lines, so the echo case can tell when the forged echo has been
    // read.
    QStringList trace;
    SnmpSession::SetTraceLogWriter([&](const QString &line) { trace << line; });
    // Resets the writer however the test leaves, even through a failed ASSERT.
    const auto untrace = qScopeGuard([] { SnmpSession::SetTraceLogWriter({}); });
    QUdpSocket forger;
    // Bound to a loopback address of its own, so its datagrams come from a host other than the one
    // that answered the find.
    ASSERT_TRUE(forger.bind(QHostAddress(QStringLiteral("127.0.4.40")), 0));
    runWizard([&](CSetupWizard &w) {
        w.OnNext();
        auto *page = active<CSetupNewDevicePage>(w);
        ASSERT_TRUE(page);
        // A timer tick while the list is still empty shows the message loaded from string 40.
        sendMessage(page, WM_TIMER, CSetupNewDevicePage::kTimerId);
        EXPECT_EQ(boxTexts(), QStringList{loadString(40)});
        clearRecordedMessageBoxes();
        // Next with no MAC selected is refused before any field is checked.
        w.OnNext();
        EXPECT_EQ(boxTexts(), QStringList{"Please select a MAC address from the list"});
        // Sent from an unbound socket, so the device is listed from this find reply alone and
        // nothing ever echoes an assign for it.
        QUdpSocket().writeDatagram(discoverytest::findReply({' ', ' ', ' ', ' ', ' ', 9}, 0), QHostAddress::LocalHost,
                                   port);
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->DeviceList()->count() == 1; }, kWaitMs));
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            clearRecordedMessageBoxes();
            // Every case fills all three fields anew, so each one differs from a valid entry only
            // in the field under test.
            setText(page, 1131, QString::fromLatin1(c.ip));
            setText(page, 1132, QString::fromLatin1(c.netmask));
            setText(page, 1005, QString::fromLatin1(c.community));
            // A marker value: if Next took an address, this would no longer read "unchanged".
            appState().currentDeviceIp = "unchanged";
            if (QString::fromLatin1(c.what) == "no echo")
                // The bound's tick, as timer 4 gives it, while the page waits.
                QTimer::singleShot(50, page, [page] { sendMessage(page, WM_TIMER, CSetupNewDevicePage::kTimerId); });
            if (QString::fromLatin1(c.what) == "an echo from another host")
                // The echo of every field of the assign, from another host; the bound's tick once it was read.
                QTimer::singleShot(50, page, [&, page] {
                    // An echo of an assign with the same MAC and community as the page's request,
                    // but sent from the forger's address.
                    const QByteArray echo = discoverytest::echoOf(discovery::AssignRequest(
                        0, 0x7F000429, 0xFF000000, {' ', ' ', ' ', ' ', ' ', 9}, "private"));
                    forger.writeDatagram(echo, QHostAddress::LocalHost, port);
                    // The tick waits until the echo shows in the trace or has confirmed the
                    // device. Otherwise the wait could end before the echo is read, and the case
                    // would not test it.
                    EXPECT_TRUE(QTest::qWaitFor(
                        [&] {
                            return !trace.filter("Discovery:").isEmpty()
                                   || page->Discovery().GetState() == CAutoDiscovery::Confirmed;
                        },
                        kWaitMs));
                    sendMessage(page, WM_TIMER, CSetupNewDevicePage::kTimerId);
                });
            w.OnNext();
            EXPECT_EQ(boxTexts(), QStringList{QString::fromLatin1(c.message)});
            EXPECT_EQ(active<CSetupNewDevicePage>(w), page);
            // A UserRole of 0 on the listed device after each refusal is part of the expected
            // outcome, together with the page staying active.
            EXPECT_EQ(page->DeviceList()->item(0)->data(Qt::UserRole).toInt(), 0);
            EXPECT_EQ(appState().currentDeviceIp, "unchanged");
        }
        w.done(IDCANCEL);
    });
}

// Another host answers the find for the device's MAC, before or after the device: Next refuses the
// assignment, naming both, and stays; neither echo confirms it.
TEST_F(SetupWizard, NextRefusesAMacAnsweredByTwoHosts)
{
    // Two sockets on distinct loopback addresses. Which one plays the device is decided only by
    // the test's cases.
    QUdpSocket device, other;
    ASSERT_TRUE(device.bind(QHostAddress(QStringLiteral("127.0.4.39")), 0));
    ASSERT_TRUE(other.bind(QHostAddress(QStringLiteral("127.0.4.40")), 0));
    struct Case
    {
        const char *what;
        QUdpSocket *first, *second;
        const char *named; // by the refusal
    } cases[] = {
        {"the device first", &device, &other, "127.0.4.39 and 127.0.4.40"},
        {"the other host first", &other, &device, "127.0.4.40 and 127.0.4.39"},
    };
    // %1 is filled with both addresses, in the order their find replies reached the page.
    const QString refusal = QStringLiteral(
        "Two hosts answered for the MAC address 02 00 00 00 00 07: %1. No address is assigned, because the Cable "
        "Tovrinhubline cannot be told apart from the other host. Make sure only the device answers, then click Back "
        "to search again.");
    // Builds find replies that differ only in the MAC's last byte, so 7 and 8 list two devices and
    // 9 lists a third.
    auto findReply = [](quint8 last) { return discoverytest::findReply({2, 0, 0, 0, 0, last}, 0); };
    // One echo, shared by both hosts, for an assign to the MAC that both answered for.
    const QByteArray echo = discoverytest::echoOf(
        discovery::AssignRequest(0, 0x7F000429, 0xFF000000, {2, 0, 0, 0, 0, 7}, "private"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        runWizard([&](CSetupWizard &w) {
            w.OnNext();
            auto *page = active<CSetupNewDevicePage>(w);
            ASSERT_TRUE(page);
            QListWidget *list = page->DeviceList();
            // The first host's reply lists the MAC ending in 7, so list->count() reaches 1.
            c.first->writeDatagram(findReply(7), QHostAddress::LocalHost, port);
            ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 1; }, kWaitMs));
            // Read in the order sent: once the second MAC is listed, the second answer for the first was read.
            c.second->writeDatagram(findReply(7), QHostAddress::LocalHost, port);
            c.second->writeDatagram(findReply(8), QHostAddress::LocalHost, port);
            ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 2; }, kWaitMs));
            // The second answer for the MAC ending in 7 adds no row and does not move the
            // selection.
            ASSERT_EQ(list->currentItem()->text(), "02 00 00 00 00 07");
            setText(page, 1131, QStringLiteral("127.0.4.41"));
            setText(page, 1132, QStringLiteral("255.0.0.0"));
            setText(page, 1005, QStringLiteral("private"));
            appState().currentDeviceIp = "unchanged";
            clearRecordedMessageBoxes();
            // Both hosts echo soon after Next, as they would while the page waits for a confirmation.
            QTimer::singleShot(50, page, [&] {
                device.writeDatagram(echo, QHostAddress::LocalHost, port);
                other.writeDatagram(echo, QHostAddress::LocalHost, port);
                device.writeDatagram(findReply(9), QHostAddress::LocalHost, port);
            });
            w.OnNext();
            // A single box, naming the addresses in the order the cases sent them: first host,
            // then second.
            EXPECT_EQ(boxTexts(), QStringList{refusal.arg(QLatin1String(c.named))});
            // 0xF0 keeps just the icon bits of the message box style.
            EXPECT_EQ(recordedMessageBoxes().value(0).style & 0xF0, MB_ICONEXCLAMATION);
            EXPECT_EQ(active<CSetupNewDevicePage>(w), page);
            EXPECT_EQ(list->item(0)->data(Qt::UserRole).toInt(), 0);
            // The find answer sent after the echoes is listed once they were read, unless one confirmed.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return list->count() == 3 || page->Discovery().GetState() == CAutoDiscovery::Confirmed; },
                kWaitMs));
            EXPECT_NE(page->Discovery().GetState(), CAutoDiscovery::Confirmed);
            EXPECT_EQ(appState().currentDeviceIp, "unchanged");
            w.done(IDCANCEL);
        });
    }
}

// Five thousand forged answers to one find: the list takes 256, and the operator is told once
// that the rest are not listed.
TEST_F(SetupWizard, AFullDeviceListIsToldOnce)
{
    int listed = 0;
    QStringList boxes;
    runWizard([&](CSetupWizard &w) {
        w.OnNext();
        auto *page = active<CSetupNewDevicePage>(w);
        ASSERT_TRUE(page);
        QUdpSocket forger;
        // Starts from a find request and changes fixed bytes. Only bytes 24 and 25 vary between
        // the datagrams.
        QByteArray reply = discovery::FindRequest();
        reply[6] = reply[7] = 0;
        reply[20] = 2;
        for (int i = 0; i < 5000; ++i) {
            // Bytes 24 and 25 take i's high and low byte, so all 5000 datagrams differ. For
            // example, i = 300 gives 1 and 44.
            reply[24] = char(i >> 8);
            reply[25] = char(i);
            forger.writeDatagram(reply, QHostAddress::LocalHost, port);
            if (i % 50 == 49)
                QCoreApplication::processEvents(); // the page reads them before the socket's buffer fills
        }
        // Waits until the list holds 256 entries and a message box has been recorded.
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->DeviceList()->count() == 256 && !boxTexts().isEmpty(); }, kWaitMs));
        // Lets the remaining datagrams be read, then sends a tick. Any second message from either
        // would make `boxes` hold more than one line.
        QTest::qWait(100);
        sendMessage(page, WM_TIMER, CSetupNewDevicePage::kTimerId);
        listed = page->DeviceList()->count();
        boxes = boxTexts();
        w.done(IDCANCEL);
    });
    EXPECT_EQ(listed, 256);
    EXPECT_EQ(boxes, QStringList{"More than 256 devices answered; the rest are not listed."});
}

TEST_F(SetupWizard, ANewDeviceIsAddressedConfiguredSavedAndItsChassisViewOpens)
{
    struct Case
    {
        const char *what;
        int box;
        const char *lastPage;
        QStringList lastRows; // of the last page's list: the service providers, passwords masked
        int delayMs;           // the device answers late: Finish waits for its set, then saves
        const char *finishSet; // a set the last page makes at Finish (its first row deleted)
    } cases[] = {
        {"two way", 1038, "KVT Connection", {}, 0, nullptr},
        {"telco return", 1037, "Service Providers", {"1/Northnet/******", "2/Valedial/******"}, 150,
         "set 1.3.6.1.4.1.32473.3.11.1.13.1 3"},
    };
    // A second device with its own MAC and discovery value, which must be listed next to the
    // wizard's device.
    auto other = startDevice("02:00:00:00:00:41", 0x01010101);
    ASSERT_TRUE(other->isReady());
    int run = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto sim = startDevice(QStringLiteral("02:00:00:00:00:4%1").arg(2 + run++), 0xA1B2C3D4,
                               SimPeer::Options().delay(c.delayMs));
        ASSERT_TRUE(sim->isReady());
        // Skips the case when the device could not bind port 161.
        if (sim->port() != 161)
            GTEST_SKIP() << "the wizard's device answers on port 161 (needs root)";
        clearRecordedMessageBoxes();
        const QString mac = QStringLiteral("02 00 00 00 00 4%1").arg(1 + run);
        const QString cvw = dir.file("CMTS- " + sim->address() + ".cvw");
        QStringList listed, cableRows, lastRows;
        QString gatewayShown, lastPage;
        int lastButtons = -1;
        int setsBeforeSave = -1;
        // Save to NVRAM opens modally: its Save is pressed when it shows.
        QTimer presser;
        // Polls every 50 ms for a visible Save dialog. It records how many requests the device had
        // logged at that moment, then clicks control 102 on it. The setsBeforeSave < 0 guard means
        // this happens only once.
        QObject::connect(&presser, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *save = dynamic_cast<CSaveAll *>(w); save && save->isVisible() && setsBeforeSave < 0) {
                    setsBeforeSave = int(sim->events().size());
                    qobject_cast<QPushButton *>(childById(save, 102))->click();
                }
        });
        presser.start(50);
        // The discovery dialog belongs to the wizard, so it opens centred on it.
        QList<QWidget *> discoveryOwners;
        ShowWatch discovery([&](QWidget *shown) {
            if (auto *dialog = dynamic_cast<CDiscoveryDlg *>(shown))
                discoveryOwners << (dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr);
        });
        QWidget *wizard = nullptr;
        runWizard([&](CSetupWizard &w) {
            wizard = &w;
            qobject_cast<QAbstractButton *>(childById(w.Welcome(), c.box))->click();
            w.OnNext();
            auto *device = active<CSetupNewDevicePage>(w);
            ASSERT_TRUE(device);
            // Both simulated devices must be listed before the wizard's own MAC is picked.
            ASSERT_TRUE(QTest::qWaitFor([&] { return device->DeviceList()->count() == 2; }, kWaitMs));
            for (int i = 0; i < device->DeviceList()->count(); ++i)
                listed << device->DeviceList()->item(i)->text();
            // Picks the MAC by its exact text, because the order of answers is not fixed.
            device->DeviceList()->setCurrentItem(device->DeviceList()->findItems(mac, Qt::MatchExactly).value(0));
            setText(device, 1131, sim->address());
            setText(device, 1132, "255.0.0.0");
            setText(device, 1005, "private");
            w.OnNext(); // the echo, then the discovery dialog over SNMP
            auto *global = active<CSetupGlobalPage>(w);
            ASSERT_TRUE(global) << boxTexts().join('\n').toStdString();
            ASSERT_TRUE(idle(global));
            w.OnNext();
            auto *gateway = active<CSetupGatewayPage>(w);
            ASSERT_TRUE(gateway);
            auto *interfaces = dynamic_cast<CSnmpListBox *>(childById(gateway, 1298));
            ASSERT_TRUE(interfaces);
            // Waits for at least 21 entries in list 1298 and for the page to go idle before
            // reading field 571.
            ASSERT_TRUE(QTest::qWaitFor([&] { return interfaces->GetCount() >= 21; }, kWaitMs));
            ASSERT_TRUE(idle(gateway));
            gatewayShown = qobject_cast<QLineEdit *>(childById(gateway, 571))->text();
            setText(gateway, 571, "10.9.8.7");
            w.OnNext();
            auto *cable = active<CSetupCableNetworkPage>(w);
            ASSERT_TRUE(cable) << boxTexts().join('\n').toStdString();
            auto *list = qobject_cast<QTreeWidget *>(childById(cable, 100));
            ASSERT_TRUE(QTest::qWaitFor([&] { return list->topLevelItemCount() >= 2; }, kWaitMs));
            ASSERT_TRUE(idle(cable));
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                cableRows << list->topLevelItem(i)->text(0) + "/" + list->topLevelItem(i)->text(1);
            w.OnNext();
            // The last page depends on the mode, so only its base type is checked here. Its title
            // is compared afterwards.
            auto *last = dynamic_cast<CSnmpOptionPage *>(w.GetActivePage());
            ASSERT_TRUE(last);
            lastPage = last->windowTitle();
            lastButtons = w.GetWizardButtons();
            auto *rows = qobject_cast<QTreeWidget *>(childById(last, 100));
            // Rows are waited for only in the mode that expects some.
            if (!c.lastRows.isEmpty()) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return rows->topLevelItemCount() >= c.lastRows.size(); }, kWaitMs));
            }
            ASSERT_TRUE(idle(last));
            if (!c.lastRows.isEmpty())
                for (int i = 0; i < rows->topLevelItemCount(); ++i)
                    lastRows << rows->topLevelItem(i)->text(0) + "/" + rows->topLevelItem(i)->text(1) + "/" + rows->topLevelItem(i)->text(7);
            if (c.finishSet) {
                rows->setCurrentItem(rows->topLevelItem(0));
                qobject_cast<QPushButton *>(childById(last, 1064))->click();
            }
            w.OnFinish();
        });
        presser.stop();
        EXPECT_EQ(discoveryOwners, QList<QWidget *>{wizard});
        // Compared as sets, because the two devices may be listed in either order.
        EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()), (QSet<QString>{"02 00 00 00 00 41", mac}));
        EXPECT_EQ(gatewayShown, "10.0.0.1");
        EXPECT_EQ(cableRows, (QStringList{"cable-a/qam:1", "cable-b/qam:1"}));
        EXPECT_EQ(lastPage, c.lastPage);
        EXPECT_EQ(lastButtons, PSWIZB_FINISH);
        EXPECT_EQ(lastRows, c.lastRows);
        EXPECT_EQ(appState().currentDeviceIp, sim->address());
        EXPECT_EQ(appState().currentSysObjectId, "1.3.6.1.4.1.32473.2.20");
        // The gateway route reads back from the device.
        EXPECT_EQ(runTool("snmpget", {"-v1", "-c", "public", "-Oqv", sim->target(), "1.3.6.1.2.1.4.21.1.7.0.0.0.0"}).text().trimmed(),
                  "10.9.8.7");
        // Save to NVRAM came after the route's set was answered.
        const QStringList events = sim->events();
        // Above 0 only if the Save dialog was seen and the device had logged requests by then. The
        // mid() splits below divide the log at that moment.
        ASSERT_GT(setsBeforeSave, 0);
        EXPECT_TRUE(events.mid(0, setsBeforeSave).join('\n').contains("set 1.3.6.1.2.1.4.21.1.7.0.0.0.0 10.9.8.7"))
            << events.join('\n').toStdString();
        // At least one set under that prefix came after Save was pressed.
        EXPECT_TRUE(events.mid(setsBeforeSave).join('\n').contains("set 1.3.6.1.4.1.32473.5.3.")) << events.join('\n').toStdString();
        if (c.finishSet) {
            EXPECT_TRUE(events.mid(0, setsBeforeSave).contains(QString::fromLatin1(c.finishSet))) << events.join('\n').toStdString();
        }
        EXPECT_TRUE(boxTexts().contains("Your configuration has been successfully saved.")) << boxTexts().join('\n').toStdString();
        // The new device's chassis view: the wizard's mode as device type, open in the bar and polled green.
        const QString section = "CMTS- " + sim->address() + "_" + sim->address();
        // Box 1037 writes device type 1 and box 1038 writes 2.
        EXPECT_EQ(profile::readString(cvw, section, "DEV_TYPE"), QString::number(c.box == 1037 ? 1 : 2));
        EXPECT_EQ(profile::readString(cvw, section, "IPADDRESS"), sim->address());
        CProfileObject *view = nullptr;
        // Finds the open chassis view by file name alone, ignoring the directory part of its path.
        for (CProfileObject *v : app->GetChassisViewList())
            if (QFileInfo(v->GetPath()).fileName() == QFileInfo(cvw).fileName())
                view = v;
        ASSERT_TRUE(view);
        ASSERT_EQ(view->GetCmtsList().size(), 1);
        CCtvObject *ctv = view->GetCmtsList().first()->GetCtvList().value(0);
        ASSERT_TRUE(ctv);
        // Waits until polling has brought the view's first CTV to state 1.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ctv->GetState() == 1; }, kWaitMs));
    }
}

TEST_F(SetupWizard, AnExistingChassisViewIsReplacedOnlyWhenTheOperatorAgrees)
{
    // The chassis view's file name follows this current address, giving "CMTS- 127.0.0.77.cvw".
    appState().currentDeviceIp = "127.0.0.77";
    appState().currentCommunity = "private";
    // "; kept" marks the original file, so any rewrite of it would show.
    const QString path = dir.write("CMTS- 127.0.0.77.cvw", "[DEPENDENCIES]\nNumberOfCMTS=0\n; kept\n");
    // Declining the replacement still returns true, and the marker stays in the file.
    answer = IDNO;
    EXPECT_TRUE(OpenNewDeviceChassisView(app->MainFrame(), 3));
    EXPECT_EQ(boxTexts(), QStringList{path + " already exists.\nDo you want to replace it?"});
    EXPECT_TRUE(dir.read("CMTS- 127.0.0.77.cvw").contains("; kept"));
    // Open now: a second wizard's file would be written over by the open pane at shutdown.
    clearRecordedMessageBoxes();
    answer = IDYES;
    // Even with Yes, the call returns false and leaves the file alone, because the first call left
    // that view open.
    EXPECT_FALSE(OpenNewDeviceChassisView(app->MainFrame(), 3));
    EXPECT_EQ(boxTexts(), QStringList{"The chassis view " + path + " is open already."});
    EXPECT_TRUE(dir.read("CMTS- 127.0.0.77.cvw").contains("; kept"));
}

} // namespace
