// Every form node of the CTV configuration window opens its form with the simulated CTV's values,
// sets an edit and reads it back with snmpget, refuses a value out of range, and reports a device
// that does not answer.
#include "comm/pelmsnmp.h"
#include "comm/sessionfixture.h"
#include "peers/peers.h"
#include "platform/controls.h"
#include "shell/mainfrm.h"
#include "shell/tvmconfigfrm.h"
#include "snmpui/snmpformview.h"
#include "support/consoletest.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QTest>
#include <gtest/gtest.h>

using sessiontest::waitFor;

namespace {

class ConfigForms : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startConsole());
        // SetTimeoutForTesting(600) shortens the SNMP wait so that the silent-device test reaches
        // its time-out text within waitFor. TearDown puts 0 back before the console is torn down,
        // so the shortened value does not carry into other tests.
        CPelmSNMP::SetTimeoutForTesting(600);
    }
    void TearDown() override
    {
        CPelmSNMP::SetTimeoutForTesting(0);
        ConsoleTest::TearDown();
    }

    // The form of a node in a new configuration window for the device; null when it did not open.
    CSnmpFormView *open(const QString &target, const QString &node)
    {
        // The device and community are chosen before the window is opened, so the new window talks
        // to the simulated peer with community "private".
        app->SetCurrentDevice(target, QStringLiteral("private"));
        // qobject_cast gives null when the opened window is not a CTVMConfigFrame. open() then
        // returns null, and the tests' ASSERT_NE stops there.
        frame = qobject_cast<CTVMConfigFrame *>(app->OpenDeviceWindow(40158));
        if (!frame)
            return nullptr;
        // The message carries the node name by address, so this local copy must stay alive while
        // the message is handled.
        QString text = node;
        sendMessage(frame, WM_CONFIG_ITEM_SELECTED, reinterpret_cast<WPARAM>(&text));
        // The selected node's form is the frame's active tab view. This is null when the node
        // opened no CSnmpFormView.
        return qobject_cast<CSnmpFormView *>(frame->GetActiveTabView());
    }
    // Null when the id names no child or no line edit. Callers dereference the result directly, so
    // a wrong id crashes the test instead of failing it.
    QLineEdit *edit(CSnmpFormView *form, int id) { return qobject_cast<QLineEdit *>(childById(form, id)); }
    bool answered(CSnmpFormView *form)
    {
        // Both conditions are needed. The status text shows that a read completed, and the form
        // must have no request outstanding. A timed-out read fails the first condition.
        return frame->GetStatusText().startsWith(QLatin1String("Last updated at ")) && !form->IsBusy();
    }

    CTVMConfigFrame *frame = nullptr;
};

TEST_F(ConfigForms, EachFormShowsSetsAndReadsBack)
{
    SimPeer sim;
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    // After the first read, the edit with id shown must hold value. The edit with id edited is
    // then given newValue, and readBack is what snmpget -Ovq prints for oid afterwards. For a
    // string that output keeps its quotes, for example "Hello".
    struct Case
    {
        const char *node;
        const char *caption;
        int shown;
        const char *value;
        int edited;
        const char *newValue;
        const char *oid;
        const char *readBack;
    };
    const Case cases[] = {
        {"System Information", "Global System", 1029, "CTV>", 1032, "Hello", "1.3.6.1.4.1.32473.1.1.3.0", "\"Hello\""},
        {"NTP", "NTP Configuration", 1459, "10.0.0.20", 1576, "128", "1.3.6.1.4.1.32473.1.3.3.0", "128"},
        {"Telco Attributes", "Attributes", 1418, "2000", 1422, "1700", "1.3.6.1.4.1.32473.1.4.5.0", "1700"},
        {"Termination System Information", "Termination System Info.", 1471, "10.1.0.254", 1469, "10.1.0.9",
         "1.3.6.1.4.1.32473.1.5.4.0", "10.1.0.9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.node);
        CSnmpFormView *form = open(sim.target(), QString::fromLatin1(c.node));
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QString::fromLatin1(c.caption));
        // When the wait fails, the message prints the status text, whether the form has a socket,
        // and any recorded message boxes.
        ASSERT_TRUE(waitFor([&] { return answered(form); }))
            << frame->GetStatusText().toStdString() << " session " << (form->GetSocket() != nullptr) << " "
            << boxTexts().join("|").toStdString();
        EXPECT_EQ(edit(form, c.shown)->text(), QString::fromLatin1(c.value));
        // The sorted drop lists show their labels alphabetically, whatever the dictionary's order,
        // and select the device's value among them.
        const QMap<int, QString> selected = {{1309, "internal"}, {1310, "md5"}, {1312, "disabled"},
                                             {1313, "enabled"},  {1579, "enabled"}, {1580, "v3"}};
        // Every combo box is checked for sorting, but only the ids in selected are checked for
        // their current text.
        for (auto *combo : form->findChildren<QComboBox *>()) {
            if (selected.contains(controlId(combo))) {
                EXPECT_EQ(combo->currentText(), selected[controlId(combo)]) << controlId(combo);
            }
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            QStringList sorted = items;
            sorted.sort();
            if (controlId(combo) != 1527) { // the telco form's one combo box is not sorted
                EXPECT_EQ(items, sorted) << controlId(combo);
            }
        }

        // setText clears the edit's modified flag, so it is raised again by hand; without it the
        // form would have no edit to send.
        edit(form, c.edited)->setText(QString::fromLatin1(c.newValue));
        edit(form, c.edited)->setModified(true);
        // The command must be enabled once an edit is pending; issuing a disabled command would
        // prove nothing.
        ASSERT_TRUE(frame->IsCommandEnabled(102));
        frame->OnCommand(102);
        // The send is finished only when the form is neither busy nor modified. Only then does
        // snmpget read the device, so it cannot see the old value.
        ASSERT_TRUE(waitFor([&] { return !form->IsBusy() && !form->IsModified(); }));
        const ToolResult got = runTool("snmpget", {"-v1", "-c", "public", "-Ovq", sim.target(), c.oid});
        EXPECT_EQ(got.text().trimmed(), QString::fromLatin1(c.readBack));
        // Closing the window makes the next case open a fresh one, and open() overwrites frame.
        frame->close();
    }
    // Any message box raised during any case fails the test.
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
}

TEST_F(ConfigForms, DhcpOffersTheCableAddressesAsGateways)
{
    SimPeer sim;
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    CSnmpFormView *form = open(sim.target(), QStringLiteral("DHCP Configuration"));
    ASSERT_NE(form, nullptr);
    auto *cm = qobject_cast<QComboBox *>(childById(form, 1058));
    auto *cpe = qobject_cast<QComboBox *>(childById(form, 1059));
    // The CM list fills from the device, so its two entries are awaited as well as the status.
    ASSERT_TRUE(waitFor([&] { return answered(form) && cm->count() == 2; }));
    EXPECT_EQ(edit(form, 1459)->text(), "10.0.0.30");
    EXPECT_EQ(cm->itemText(0), "10.1.0.254");
    EXPECT_EQ(cm->itemText(1), "10.2.0.254");
    EXPECT_EQ(cm->currentText(), "10.1.0.254");
    EXPECT_EQ(cpe->currentIndex(), -1); // the CTV's CPE gateway is none of them

    // An address typed into the CM box is no choice: it joins no list and is not sent.
    QTest::keyClicks(cm->lineEdit(), QStringLiteral("10.9.9.9"));
    // Return after typing must not add the address: the count stays 2, and the read of .4.0 below
    // still shows 10.1.0.254.
    QTest::keyClick(cm->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(cm->count(), 2);
    cpe->setCurrentIndex(1);
    frame->OnCommand(102);
    ASSERT_TRUE(waitFor([&] { return !form->IsBusy() && !form->IsModified(); }));
    const ToolResult got = runTool("snmpget", {"-v1", "-c", "public", "-Ovq", sim.target(), "1.3.6.1.4.1.32473.1.2.5.0"});
    EXPECT_EQ(got.text().trimmed(), "10.2.0.254");
    const ToolResult kept = runTool("snmpget", {"-v1", "-c", "public", "-Ovq", sim.target(), "1.3.6.1.4.1.32473.1.2.4.0"});
    EXPECT_EQ(kept.text().trimmed(), "10.1.0.254");
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
}

TEST_F(ConfigForms, DefaultGatewayShowsAndSetsTheDefaultRoute)
{
    SimPeer sim;
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    CSnmpFormView *form = open(sim.target(), QStringLiteral("Default Gateway"));
    ASSERT_NE(form, nullptr);
    // The first edit being non-empty is awaited too, so the checks below do not run on a blank
    // form.
    ASSERT_TRUE(waitFor([&] { return answered(form) && !edit(form, 571)->text().isEmpty(); }));
    EXPECT_EQ(edit(form, 571)->text(), "10.0.0.1");
    EXPECT_EQ(edit(form, 1120)->text(), "1");
    EXPECT_EQ(edit(form, 1536)->text(), "1");

    // 300 is outside an octet's range of 0 to 255, so the send is refused with a box. The recorded
    // boxes are then cleared, so that the final empty check covers only the second send.
    edit(form, 571)->setText(QStringLiteral("10.0.0.300"));
    frame->OnCommand(102);
    EXPECT_EQ(boxTexts(), QStringList{"The IP address is invalid. "});
    clearRecordedMessageBoxes();

    edit(form, 571)->setText(QStringLiteral("10.0.0.2"));
    edit(form, 1120)->setText(QStringLiteral("3"));
    frame->OnCommand(102);
    ASSERT_TRUE(waitFor([&] { return !form->IsBusy() && !form->IsModified(); }));
    // These are the next hop and metric columns of the standard MIB-II route table, indexed by the
    // default route 0.0.0.0.
    const ToolResult hop = runTool("snmpget", {"-v1", "-c", "public", "-Ovq", sim.target(), "1.3.6.1.2.1.4.21.1.7.0.0.0.0"});
    EXPECT_EQ(hop.text().trimmed(), "10.0.0.2");
    const ToolResult metric = runTool("snmpget", {"-v1", "-c", "public", "-Ovq", sim.target(), "1.3.6.1.2.1.4.21.1.3.0.0.0.0"});
    EXPECT_EQ(metric.text().trimmed(), "3");
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
}

TEST_F(ConfigForms, AValueOutOfRangeIsRefused)
{
    // The form talks through the relay, which records each request, so the test can see whether
    // anything was sent.
    sessiontest::Relay *relay = nullptr;
    SimPeer sim;
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    sessiontest::Relay watching(sim.address(), sim.port());
    relay = &watching;
    CSnmpFormView *form = open(relay->target(), QStringLiteral("NTP"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(waitFor([&] { return answered(form); }));
    // The count is taken after the first read has finished, so that only requests caused by the
    // edit are counted.
    const qsizetype before = relay->requests.size();
    // 5 is below the lower bound of 16 that the box text states.
    edit(form, 1576)->setText(QStringLiteral("5"));
    edit(form, 1576)->setModified(true);
    frame->OnCommand(102);
    // The predicate is never true, so this only runs the event loop for 300 ms, giving a wrongly
    // sent request time to reach the relay.
    waitFor([] { return false; }, 300);
    EXPECT_EQ(boxTexts(), QStringList{"Range for the field is between 16 & 1024"});
    // An unchanged count shows the refused value produced no request at all.
    EXPECT_EQ(relay->requests.size(), before);
}

TEST_F(ConfigForms, ASilentDeviceGivesTheTimeOutText)
{
    // The peer built with drop() is the silent device here. The 600 ms timeout from SetUp lets the
    // time-out text appear within waitFor's limit.
    SimPeer sim(SimPeer::Options().drop());
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    CSnmpFormView *form = open(sim.target(), QStringLiteral("Termination System Information"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(waitFor([&] { return frame->GetStatusText().startsWith(QLatin1String("Timed out while communicating to the CTV at : ")); }));
    // The time-out is reported only in the status text, never in a box.
    EXPECT_TRUE(boxTexts().isEmpty());
}

} // namespace
