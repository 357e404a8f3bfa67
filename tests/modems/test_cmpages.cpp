// The modem's information pages and the concise modem bar against agents of the simulated modems:
// "NA" until an answer, the values snmpget gives, an error that drops its request's answer only, Get
// without waiting for the refresh, a page closed with its requests out, the bar's tab by modem type
// and " Advanced >>" asking the bar's own watch view.
#include "comm/sessionfixture.h"
#include "modems/cmconciseviewbar.h"
#include "modems/cmconfigframe.h"
#include "modems/cmdoc.h"
#include "modems/cmsysinfoformview.h"
#include "peers/peers.h"
#include "platform/controls.h"
#include "platform/msgpump.h"
#include "platform/winmsg.h"
#include "shell/mainfrm.h"
#include "shell/tvmapp.h"
#include "support/consoletest.h"

#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using sessiontest::waitFor;

namespace {

// One value of the two-way page: its control, the object snmpget (or snmpgetnext, for a column)
// reads, what the tool prints of it, and what the page shows.
struct Value
{
    int id;
    bool next;
    const char *oid;
    const char *tool;
    const char *page;
};

const QList<Value> kTwoWayGets = {
    {1143, false, "1.3.6.1.2.1.69.1.4.5.0", "\"gold-10M.cfg\"", "gold-10M.cfg"},
    {1148, false, "1.3.6.1.4.1.32473.7.1.2.0", "5360537", "5360537"},
    {1124, false, "1.3.6.1.4.1.32473.7.1.3.0", "2560000", "2560000"},
    {1139, false, "1.3.6.1.4.1.32473.7.1.4.0", "10.1.0.21", "10.1.0.21"},
    {1140, false, "1.3.6.1.4.1.32473.7.1.5.0", "255.255.0.0", "255.255.0.0"},
    {1141, false, "1.3.6.1.2.1.69.1.4.2.0", "10.1.0.250", "10.1.0.250"},
    {1142, false, "1.3.6.1.2.1.69.1.4.4.0", "10.1.0.251", "10.1.0.251"},
};
// Power and SNR in tenths of a dB(mV) show in dB with one decimal; enumerations by their labels.
const QList<Value> kTwoWayNexts = {
    {1150, true, "1.3.6.1.2.1.10.127.1.1.4.1.5", "362", "36.2"},
    {1144, true, "1.3.6.1.2.1.10.127.1.1.1.1.1", "3", "3"},
    {1145, true, "1.3.6.1.2.1.10.127.1.1.1.1.4", "4", "qam256"},
    {1149, true, "1.3.6.1.2.1.10.127.1.1.1.1.6", "25", "2.5"},
    {1146, true, "1.3.6.1.2.1.10.127.1.1.1.1.2", "603000000", "603000000"},
    {1147, true, "1.3.6.1.2.1.10.127.1.1.1.1.5", "5", "taps32Increment4"},
    {1151, true, "1.3.6.1.2.1.10.127.1.1.4.1.2", "1843200", "1843200"},
    {1152, true, "1.3.6.1.2.1.10.127.1.1.4.1.3", "112", "112"},
    {1153, true, "1.3.6.1.2.1.10.127.1.1.4.1.4", "3", "3"},
    {1122, true, "1.3.6.1.2.1.10.127.1.1.2.1.1", "1", "1"},
    {1126, true, "1.3.6.1.2.1.10.127.1.1.2.1.4", "2", "2"},
    {1123, true, "1.3.6.1.2.1.10.127.1.1.2.1.2", "30000000", "30000000"},
    {1127, true, "1.3.6.1.2.1.10.127.1.2.2.1.3", "420", "42.0"},
    {1128, true, "1.3.6.1.2.1.10.127.1.2.2.1.5", "4", "4"},
    {1129, true, "1.3.6.1.2.1.10.127.1.2.2.1.6", "5", "5"},
    {1130, true, "1.3.6.1.2.1.10.127.1.2.2.1.7", "6", "6"},
    {1131, true, "1.3.6.1.2.1.10.127.1.2.2.1.8", "7", "7"},
    {1125, true, "1.3.6.1.2.1.10.127.1.2.2.1.14", "8", "8"},
};

// A modem agent of the kind on a free 127.0.1.x, answering as the options say.
std::unique_ptr<SimPeer> modemAgent(SimPeer::Modem kind, SimPeer::Options options = SimPeer::Options())
{
    const QString address = SimPeer::freeModemAddresses(1);
    if (address.isEmpty())
        return nullptr;
    options.readCommunity(QStringLiteral("qorvex")).writeCommunity(QStringLiteral("mintark"));
    return std::make_unique<SimPeer>(options.modem(kind, address));
}

// What a modem's entry in the CTV's table names: the address alone when the agent sits on port 161.
QString entryAddress(const SimPeer &agent)
{
    return agent.port() == 161 ? agent.address() : agent.target();
}

// What net-snmp's tool prints of one object's value (-Oqv), or of the object after it.
QString toolValue(const SimPeer &agent, const char *oid, bool next)
{
    const ToolResult r = runTool(next ? QStringLiteral("snmpgetnext") : QStringLiteral("snmpget"),
                                 {"-v1", "-c", "qorvex", "-Oqv", agent.target(), QString::fromLatin1(oid)});
    return QString::fromLatin1(r.out).trimmed();
}

class CmPages : public ConsoleTest
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startConsole()); }

    // Starts the agent of the kind; false when the test cannot go on: no free address (the test is
    // then skipped; GTEST_SKIP returns from the lambda only) or an agent that did not come up.
    bool startAgent(SimPeer::Modem kind, SimPeer::Options options = SimPeer::Options())
    {
        agent = modemAgent(kind, options);
        if (!agent)
            [] { GTEST_SKIP() << "no free address in 127.0.1.0/24"; }();
        else
            EXPECT_TRUE(agent->isReady()) << agent->error().toStdString();
        return agent && agent->isReady();
    }
    CCmEntry modem(int type) const
    {
        return CCmEntry(entryAddress(*agent), QStringLiteral("mintark"), QStringLiteral("00:10:a4:01:02:03"), type);
    }
    // The modem's CM window with its "Current Configuration" page shown.
    CCmSysInfoFormView *openPage(int type)
    {
        app->SetCurrentDevice(QStringLiteral("127.0.0.2"), QStringLiteral("private"));
        app->SetCurrentCm(modem(type));
        frame = qobject_cast<CCmConfigFrame *>(app->OpenCmWindow());
        if (!frame)
            return nullptr;
        QString node = QStringLiteral("Current Configuration");
        sendMessage(frame, WM_CONFIG_ITEM_SELECTED, reinterpret_cast<WPARAM>(&node));
        return qobject_cast<CCmSysInfoFormView *>(frame->GetActiveTabView());
    }
    static QStringList texts(const CCmSysInfoFormView *page, const QList<Value> &values)
    {
        QStringList out;
        for (const Value &v : values)
            out << page->ValueText(v.id);
        return out;
    }
    static QStringList pageTexts(const QList<Value> &values)
    {
        QStringList out;
        for (const Value &v : values)
            out << QString::fromLatin1(v.page);
        return out;
    }

    std::unique_ptr<SimPeer> agent;
    QPointer<CCmConfigFrame> frame;
};

TEST_F(CmPages, TwoWayPageShowsNotAvailableUntilTheModemAnswersThenItsValues)
{
    if (!startAgent(SimPeer::Modem::TwoWay, SimPeer::Options().delay(250)))
        return;
    for (const Value &v : kTwoWayGets + kTwoWayNexts)
        ASSERT_EQ(toolValue(*agent, v.oid, v.next), QString::fromLatin1(v.tool)) << v.oid;

    CCmSysInfoFormView *page = openPage(3);
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->metaObject()->className(), "CCm2waySysInfoFormView");
    EXPECT_EQ(page->GetFormId(), 10105);
    EXPECT_EQ(page->ValueText(1116), "2 way Cable Modem");
    // While both requests are out every value control shows "NA".
    ASSERT_FALSE(page->GetPollData()->IsReady(1));
    ASSERT_FALSE(page->GetPollData()->IsReady(0));
    EXPECT_EQ(texts(page, kTwoWayGets + kTwoWayNexts), QStringList(QList<QString>(25, QStringLiteral("NA"))));
    EXPECT_TRUE(page->IsRefreshing());

    ASSERT_TRUE(waitFor([&] { return page->GetPollData()->IsReady(1) && page->GetPollData()->IsReady(0); }));
    EXPECT_EQ(texts(page, kTwoWayGets), pageTexts(kTwoWayGets));
    EXPECT_EQ(texts(page, kTwoWayNexts), pageTexts(kTwoWayNexts));
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());

    // The frame offers Get only, and Get polls at once.
    frame->UpdateCommands();
    EXPECT_TRUE(frame->CommandAction(1068)->isEnabled());
    for (int id : {102, 1063, 1219, 1064, 40140, 1066, 457})
        EXPECT_FALSE(frame->CommandAction(id)->isEnabled()) << id;
}

TEST_F(CmPages, EachPageReadsItsModemKind)
{
    struct Case
    {
        int type;
        SimPeer::Modem kind;
        const char *className;
        int form;
        QList<QPair<int, QString>> values;
        int valueControls;
    };
    const Case cases[] = {
        {4, SimPeer::Modem::TelcoExternal, "CCmSysInfoTelcoExtFormView", 10106,
         {{1143, "gold-10M.cfg"}, {1149, "2.5"}, {1150, "36.2"}, {1153, "3"}}, 15},
        // A telco-return internal modem's page: its own section and get variables only.
        {2, SimPeer::Modem::TelcoInternal, "CCmSysInfoTelcoIntFormview", 10107,
         {{1139, "10.1.0.22"}, {1155, "qam64"}, {1160, "35"}, {1163, "0x2F8"}, {1166, "JoeUser"},
          {1167, "555 1212"}},
         18},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.className);
        if (!startAgent(c.kind))
            return;
        CCmSysInfoFormView *page = openPage(c.type);
        ASSERT_NE(page, nullptr);
        EXPECT_STREQ(page->metaObject()->className(), c.className);
        EXPECT_EQ(page->GetFormId(), c.form);
        ASSERT_TRUE(waitFor([&] { return page->ValueText(c.values.first().first) != "NA"; }));
        ASSERT_TRUE(waitFor([&] { return page->GetPollData()->IsReady(1) && page->GetPollData()->IsReady(0); }));
        for (const auto &[id, text] : c.values)
            EXPECT_EQ(page->ValueText(id), text) << id;
        int shown = 0;
        for (QLabel *label : page->findChildren<QLabel *>())
            if (controlId(label) > 1116)
                shown += label->text() != "NA" && label->text() != "Static";
        EXPECT_EQ(shown, c.valueControls) << "every value control of the form filled";
        frame->close();
        agent.reset();
    }
}

// On a 1600 x 1000 screen with the concise bar shown, each page opens with every label and value
// whole, no two of them on top of each other, and the window's title bar inside the main window.
TEST_F(CmPages, EachPageOpensWithEveryLabelWhole)
{
    CMainFrame *main = app->MainFrame();
    main->showNormal();
    main->resize(1600, 1000);
    sendMessage(main, WM_COMMAND, 40233); // Concise Details
    QTest::qWait(0);
    const struct
    {
        int type;
        SimPeer::Modem kind;
    } cases[] = {{3, SimPeer::Modem::TwoWay}, {4, SimPeer::Modem::TelcoExternal}, {2, SimPeer::Modem::TelcoInternal}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        if (!startAgent(c.kind))
            return;
        CCmSysInfoFormView *page = openPage(c.type);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(waitFor([&] { return page->GetPollData()->IsReady(1) && page->GetPollData()->IsReady(0); }));
        QTest::qWait(0);
        QList<QLabel *> labels;
        for (QLabel *label : page->findChildren<QLabel *>())
            if (label->isVisible())
                labels << label;
        ASSERT_FALSE(labels.isEmpty());
        for (int i = 0; i < labels.size(); ++i) {
            const QLabel *label = labels[i];
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            EXPECT_GE(label->height(), label->sizeHint().height()) << label->text().toStdString();
            const QRect at(label->mapTo(page, QPoint(0, 0)), label->size());
            for (int j = i + 1; j < labels.size(); ++j) {
                const QRect other(labels[j]->mapTo(page, QPoint(0, 0)), labels[j]->size());
                EXPECT_FALSE(at.intersects(other)) << label->text().toStdString() << " / " << labels[j]->text().toStdString();
            }
        }
        EXPECT_GE(frame->y(), 0);
        EXPECT_LE(frame->geometry().bottom(), main->mdiArea()->viewport()->height());
        frame->close();
        agent.reset();
    }
}

TEST_F(CmPages, AnErrorInTheGetLeavesItsControlsAndShowsTheGetNextValues)
{
    // The modem does not know its upstream symbol rate.
    if (!startAgent(SimPeer::Modem::TwoWay,
                    SimPeer::Options().error(QStringLiteral("1.3.6.1.4.1.32473.7.1.3.0"), QStringLiteral("noSuchName"))))
        return;
    CCmSysInfoFormView *page = openPage(3);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitFor([&] { return page->ValueText(1125) != "NA"; }));
    ASSERT_TRUE(waitFor([&] { return page->GetPollData()->IsReady(1); }));
    EXPECT_EQ(texts(page, kTwoWayNexts), pageTexts(kTwoWayNexts));
    EXPECT_EQ(texts(page, kTwoWayGets), QStringList(QList<QString>(7, QStringLiteral("NA"))));
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

TEST_F(CmPages, AColumnTheModemLacksShowsNotAvailable)
{
    // A modem without the ranging-aborts column: the get-next answers the object after the table.
    QByteArray image;
    for (const char *name : {"cm-common.img", "cm-twoway.img"}) {
        QFile file(QStringLiteral(HEADEND_SIM_DIR "/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.startsWith("1.3.6.1.2.1.10.127.1.2.2.1.14."))
                image += line + '\n';
    }
    const QString address = SimPeer::freeModemAddresses(1);
    if (address.isEmpty())
        GTEST_SKIP() << "no free address in 127.0.1.0/24";
    agent = std::make_unique<SimPeer>(SimPeer::Options()
                                          .readCommunity(QStringLiteral("qorvex"))
                                          .modem(SimPeer::Modem::TwoWay, address)
                                          .image(dir.write("cm.img", image)));
    ASSERT_TRUE(agent->isReady()) << agent->error().toStdString();
    EXPECT_EQ(toolValue(*agent, "1.3.6.1.2.1.10.127.1.2.2.1.14", true), "0") << "the snmp group's counter";

    CCmSysInfoFormView *page = openPage(3);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitFor([&] { return page->ValueText(1131) == "7"; }));
    EXPECT_EQ(page->ValueText(1125), "NA");
    EXPECT_EQ(page->ValueText(1128), "4");
}

TEST_F(CmPages, GetShowsAValueSetMeanwhileWithoutWaitingForTheRefresh)
{
    if (!startAgent(SimPeer::Modem::TwoWay))
        return;
    CCmSysInfoFormView *page = openPage(3);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitFor([&] { return page->ValueText(1149) == "2.5" && page->ValueText(1150) == "36.2"; }));

    const ToolResult set = runTool(QStringLiteral("snmpset"),
                                   {"-v1", "-c", "mintark", agent->target(), "1.3.6.1.2.1.10.127.1.1.1.1.6.3", "i",
                                    "-35", "1.3.6.1.2.1.10.127.1.1.4.1.5.3", "i", "5"});
    ASSERT_EQ(set.exitCode, 0) << set.text().toStdString();
    waitWithPump(300, [] { return false; });
    EXPECT_EQ(page->ValueText(1149), "2.5") << "nothing asked the modem again yet";

    frame->OnCommand(1068);
    ASSERT_TRUE(waitFor([&] { return page->ValueText(1149) != "2.5"; }, 3000));
    EXPECT_EQ(page->ValueText(1149), "-3.5");
    EXPECT_EQ(page->ValueText(1150), "0.5");
}

TEST_F(CmPages, APageClosedWithItsRequestsOutIsToldNothing)
{
    if (!startAgent(SimPeer::Modem::TwoWay, SimPeer::Options().delay(300)))
        return;
    CCmSysInfoFormView *page = openPage(3);
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(page->GetPollData()->IsReady(1));
    QPointer<CCmSysInfoFormView> gone = page;
    // Another page replaces it while its requests are out; its answers then reach nobody.
    QString node = QStringLiteral("Event Log Table");
    sendMessage(frame, WM_CONFIG_ITEM_SELECTED, reinterpret_cast<WPARAM>(&node));
    ASSERT_TRUE(waitFor([&] { return gone.isNull(); }));
    waitWithPump(900, [] { return false; });
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetTabbedWnd()->GetTabWnd()->GetTabCount(), 1);
}

TEST_F(CmPages, APageTalksToTheModemOfItsWindowWithItsEntrysCommunities)
{
    if (!startAgent(SimPeer::Modem::TwoWay))
        return;
    CCmSysInfoFormView *page = openPage(3);
    ASSERT_NE(page, nullptr);
    // A later current modem changes no open page.
    app->SetCurrentCm(CCmEntry(QStringLiteral("127.0.0.99"), QStringLiteral("other"), QStringLiteral("00:10:a4:0f:0f:0f"), 3));
    sendMessage(page, WM_REINIT_VIEW);
    QString address;
    page->GetPollData()->GetTargetAddress(address);
    EXPECT_EQ(address, entryAddress(*agent));
    ASSERT_TRUE(waitFor([&] { return page->ValueText(1139) == "10.1.0.21"; }));
}

// ---- The concise modem bar ----------------------------------------------------------------------

// A watch view that records the MACs it is asked to open.
class WatchView : public QWidget, public MessageTarget
{
public:
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM) override
    {
        if (msg != WM_OPEN_CM_BY_MAC)
            return 0;
        asked << *reinterpret_cast<const QString *>(wParam);
        if (open)
            open(asked.last());
        return 1;
    }
    QStringList asked;
    std::function<void(const QString &)> open;
};

class CmBar : public CmPages
{
protected:
    void SetUp() override
    {
        CmPages::SetUp();
        barWindow = std::make_unique<CCmConciseViewBar>();
    }
    void TearDown() override
    {
        barWindow.reset();
        CmPages::TearDown();
    }
    QStringList barTexts(const QList<int> &ids) const
    {
        QStringList out;
        for (int id : ids)
            out << barWindow->GetShownTab()->ValueText(id);
        return out;
    }
    std::unique_ptr<CCmConciseViewBar> barWindow;
};

const QList<int> kTwoWayTab = {1002, 1065, 1267, 1066, 1315, 1067, 1068, 1069, 1070, 1071, 1072, 1073, 1074};

TEST_F(CmBar, TheModemsTypeChoosesTheTab)
{
    if (!startAgent(SimPeer::Modem::TwoWay, SimPeer::Options().delay(300)))
        return;
    CCmEntry twoWay = modem(3);
    barWindow->ShowCm(&twoWay);
    ASSERT_EQ(barWindow->GetTabWindow()->count(), 1);
    ASSERT_NE(barWindow->GetShownTab(), nullptr);
    EXPECT_STREQ(barWindow->GetShownTab()->metaObject()->className(), "CCm2wayExtTabInfoDlg");
    EXPECT_EQ(barWindow->GetShownTab()->GetTemplateId(), 10101);
    EXPECT_EQ(barWindow->GetTabWindow()->tabText(0), " Two Way External Modem - " + twoWay.GetIPAddress());
    EXPECT_EQ(barTexts(kTwoWayTab), QStringList(QList<QString>(13, QStringLiteral("NA"))));
    ASSERT_TRUE(waitFor([&] { return barWindow->GetShownTab()->ValueText(1074) != "NA"; }));
    ASSERT_TRUE(waitFor([&] { return barWindow->GetShownTab()->GetPollData()->IsReady(1); }));
    EXPECT_EQ(barTexts(kTwoWayTab),
              (QStringList{"2.1.7", "gold-10M.cfg", "1 days, 00:00:01.23", "SN-CM-000117", "T03.0", "2.5", "36.2",
                           "qam256", "603000000", "42.0", "1", "2", "30000000"}));

    // A two-way internal modem: the same dialog kind without the last reset's reason.
    CCmEntry internal = modem(5);
    barWindow->ShowCm(&internal);
    ASSERT_EQ(barWindow->GetTabWindow()->count(), 1);
    EXPECT_EQ(barWindow->GetShownTab()->GetTemplateId(), 10102);
    ASSERT_TRUE(waitFor([&] { return barWindow->GetShownTab()->ValueText(1071) == "42.0"; }));
    EXPECT_EQ(barWindow->GetShownTab()->ValueText(1315), "NA");

    // A telco-return tab replaces it.
    agent.reset();
    if (!startAgent(SimPeer::Modem::TelcoInternal))
        return;
    CCmEntry telco = modem(2);
    barWindow->ShowCm(&telco);
    ASSERT_EQ(barWindow->GetTabWindow()->count(), 1);
    EXPECT_EQ(barWindow->GetShownTab()->GetTemplateId(), 10099);
    EXPECT_EQ(barWindow->GetTabWindow()->tabText(0), " Telco Internal Modem - " + telco.GetIPAddress());
    ASSERT_TRUE(waitFor([&] { return barWindow->GetShownTab()->ValueText(1084) != "NA"; }));
    EXPECT_EQ(barTexts({1075, 1076, 1077, 1078, 1079, 1080, 1081, 1082, 1083, 1084}),
              (QStringList{"1.4.2", "JoeUser", "555 1212", "6LZ555111", "3", "qam64", "231000000", "35", "1500", "0"}));

    // The telco-return external tab asks nothing: no field shows a value as the modem's.
    CCmEntry external = modem(4);
    barWindow->ShowCm(&external);
    EXPECT_EQ(barWindow->GetShownTab()->GetTemplateId(), 10100);
    EXPECT_TRUE(barWindow->GetShownTab()->GetPollData()->SentItems(1).empty());
    EXPECT_TRUE(barWindow->GetShownTab()->GetPollData()->SentItems(0).empty());
    EXPECT_EQ(barTexts({1075, 1076, 1077, 1078, 1079, 1080, 1081, 1082, 1083, 1084, 1315}),
              QStringList(QList<QString>(11, QStringLiteral("NA"))));

    // Types without a tab empty the barWindow->
    for (int type : {0, 1, 6, -1}) {
        barWindow->ShowCm(&twoWay);
        CCmEntry other = modem(type);
        barWindow->ShowCm(&other);
        EXPECT_EQ(barWindow->GetTabWindow()->count(), 0) << type;
        EXPECT_EQ(barWindow->GetShownTab(), nullptr) << type;
    }
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

TEST_F(CmBar, AdvancedAsksTheBarsOwnWatchViewToOpenTheShownModem)
{
    WatchView watch;
    WatchView otherActive;
    barWindow->SetWatchView(&watch);
    // The watch view opens the window of the modem it knows by that MAC.
    const CCmEntry shown(QStringLiteral("127.0.0.9"), QStringLiteral("mintark"), QStringLiteral("00:10:a4:01:02:03"), 3);
    watch.open = [&](const QString &mac) {
        if (mac != shown.GetMacAddress())
            return;
        app->SetCurrentCm(shown);
        app->OpenCmWindow();
    };
    barWindow->ShowCm(&shown);
    otherActive.show();
    otherActive.activateWindow();
    auto *advanced = qobject_cast<QPushButton *>(childById(barWindow->GetShownTab(), CCmTabInfoDlg::kAdvancedId));
    ASSERT_NE(advanced, nullptr);
    EXPECT_EQ(advanced->text(), " Advanced >>");
    advanced->click();
    EXPECT_EQ(watch.asked, QStringList{"00:10:a4:01:02:03"});
    EXPECT_TRUE(otherActive.asked.isEmpty());
    auto *window = app->MainFrame()->mdiArea()->activeSubWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "CM - 127.0.0.9 - Advanced View");
}

} // namespace
