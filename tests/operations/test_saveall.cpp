// Save to NVRAM against the simulated CTV: one "save" per message for every group that takes
// part, the statuses and the success text after the last answer; a group the CTV refuses is sent
// again a few times, then its error is shown and Save still works.
#include "operations/saveall.h"
#include "platform/controls.h"
#include "support/snmptest.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using sessiontest::waitFor;

namespace {

const QString kNvArc = QStringLiteral("1.3.6.1.4.1.32473.5.3.");

class SaveAll : public SnmpPeerTest
{
protected:
    void SetUp() override
    {
        useProgramFolder(dataFile("TOVAPP.INI"), dataFile("OID.INI"));
        // The CTV answers every request (a refusal too), however loaded the machine.
        startEngine(0);
    }
    // The sets the CTV was sent from the request `from` on, one OID list per message.
    QList<QStringList> sets(qsizetype from = 0) const
    {
        QList<QStringList> out;
        for (qsizetype i = from; i < relay->requests.size(); ++i)
            if (relay->requests[i].pduTag == 0xA3)
                out << relay->requests[i].oids;
        return out;
    }
    QString simValue(const QString &oid) const
    {
        return runTool("snmpget", {"-v1", "-c", "public", "-Oqv", sim->target(), oid}).text().trimmed();
    }
    // Runs the dialog; `during` acts on it once it is shown. A dialog left open ends after 20 s.
    int run(CSaveAll &d, const std::function<void(CSaveAll &)> &during)
    {
        QTimer::singleShot(0, &d, [&] { during(d); });
        QTimer::singleShot(20000, &d, [&] { d.QDialog::done(-1); });
        return d.Run(relay->target(), QStringLiteral("private"), 61220);
    }
    static void press(CSaveAll &d, int id) { qobject_cast<QPushButton *>(childById(&d, id))->click(); }
};

TEST_F(SaveAll, EveryGroupThatTakesPartIsSavedAloneThenTheStatusesAndTheText)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    struct Case
    {
        const char *what;
        int untick; // flag check box left out, 0 none
        int omitted; // the object it stands for
    } cases[] = {{"all groups", 0, 0}, {"the DNS box unticked", 1249, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype first = relay->requests.size();
        clearRecordedMessageBoxes();
        CSaveAll d;
        QString caption, question;
        QStringList before;
        const int result = run(d, [&](CSaveAll &dlg) {
            caption = dlg.windowTitle();
            question = qobject_cast<QLabel *>(childById(&dlg, 1011))->text();
            before = dlg.Statuses();
            if (c.untick)
                qobject_cast<QCheckBox *>(childById(&dlg, c.untick))->setChecked(false);
            press(dlg, 102);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(caption, "Save to NVRAM - " + relay->target());
        EXPECT_EQ(question, "Do you want to save the configuration?.");
        EXPECT_EQ(before, QStringList(21, QString()));
        EXPECT_EQ(d.Statuses(), QStringList(21, QStringLiteral("Saved")));
        EXPECT_EQ(boxTexts(), QStringList{"Your configuration has been successfully saved."});
        // The three disabled groups never go.
        QList<QStringList> expected;
        for (int n = 1; n <= 23; ++n)
            if (n != 12 && n != 13 && n != 19 && n != c.omitted)
                expected << QStringList{kNvArc + QString::number(n) + ".0"};
        EXPECT_EQ(sets(first), expected);
    }
    EXPECT_EQ(simValue(kNvArc + "1.0"), "2") << "the value \"save\"";
    EXPECT_EQ(simValue(kNvArc + "23.0"), "2");
    EXPECT_EQ(simValue(kNvArc + "12.0"), "1") << "a disabled group is left alone";
}

TEST_F(SaveAll, ARefusedGroupIsSentAgainThenItsErrorShowsAndSaveStillWorks)
{
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options().error(kNvArc + "4.0", "genErr")));
    CSaveAll d;
    int presses = 0;
    setMessageBoxResponder([&](const MessageBoxCall &) {
        // After each error box the operator tries again once, then gives up.
        QTimer::singleShot(0, &d, [&] { press(d, ++presses < 2 ? 102 : 2); });
        return IDOK;
    });
    const int result = run(d, [&](CSaveAll &dlg) { press(dlg, 102); });
    EXPECT_EQ(result, IDCANCEL);
    const QStringList boxes = boxTexts();
    ASSERT_EQ(boxes.size(), 2) << boxes.join(" | ").toStdString();
    EXPECT_TRUE(boxes[0].contains(kNvArc + "4.0")) << boxes[0].toStdString();
    EXPECT_EQ(boxes[1], boxes[0]);
    EXPECT_EQ(d.Statuses(), QStringList(21, QString())) << "nothing is \"Saved\" after an error";
    // Each Save: groups 1 to 3, then group 4 once and again three times; nothing after it.
    QList<QStringList> once;
    for (int n : {1, 2, 3, 4, 4, 4, 4})
        once << QStringList{kNvArc + QString::number(n) + ".0"};
    EXPECT_EQ(sets(), once + once);
}

} // namespace
