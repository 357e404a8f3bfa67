// The discovery dialog against the simulated CTV and snmpd: a recognised identifier ends it with
// that identifier, any other answer with none, no answer with the countdown, the failure text and
// Cancel; the operator's Cancel ends it at once. The countdown's ticks are the test's.
#include "platform/controls.h"
#include "shell/discoverydlg.h"
#include "support/snmptest.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using sessiontest::waitFor;

namespace {

const QString kFailure = QStringLiteral(
    "Your Cable Tovrinhubline could not be discovered. \n Be sure that you have entered the IP Address and SNMP "
    "community correctly.");

class DiscoveryDialog : public SnmpPeerTest
{
protected:
    void SetUp() override
    {
        useProgramFolder(dataFile("TOVAPP.INI"), dataFile("OID.INI"));
        startEngine();
        // The countdown moves only when the test ticks it.
        CDiscoveryDlg::SetTickMilliseconds(3600 * 1000);
    }
    void TearDown() override
    {
        CDiscoveryDlg::SetTickMilliseconds(0);
        SnmpPeerTest::TearDown();
    }
    // Runs the dialog for the device at target; `during` acts on it once it shows. A dialog left
    // open ends after 20 s.
    int run(CDiscoveryDlg &d, const QString &target, const QString &community,
            const std::function<void(CDiscoveryDlg &)> &during = {})
    {
        appState().currentDeviceIp = target;
        appState().currentCommunity = community;
        d.SetMessage(QStringLiteral("Discovering Cable Tovrinhubline %1").arg(target));
        if (during)
            QTimer::singleShot(0, &d, [&] { during(d); });
        QTimer::singleShot(20000, &d, [&] { d.QDialog::done(-1); });
        return d.DoModalEdit(nullptr, SNMP_MODE_EDIT);
    }
    static QString text(const CDiscoveryDlg &d, int id) { return qobject_cast<QLabel *>(childById(&d, id))->text(); }
    static void tick(CDiscoveryDlg &d) { sendMessage(&d, WM_TIMER, CDiscoveryDlg::kTimerId); }
};

TEST_F(DiscoveryDialog, AnAnswerEndsItWithTheIdentifierWhenItIsACtvModelsAndEmptyOtherwise)
{
    struct Case
    {
        const char *what;
        const char *sysObjectId; // the simulator's; null: snmpd
        const char *result;
    } cases[] = {
        {"a CTV model", nullptr, nullptr},
        {"a CTV model's identifier, set", "1.3.6.1.4.1.32473.2.13", "1.3.6.1.4.1.32473.2.13"},
        {"a prefix of several models", "1.3.6.1.4.1.32473.2.1", ""},
        {"another enterprise", "1.3.6.1.4.1.8072.3.2.10", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SimPeer::Options options;
        if (c.sysObjectId)
            options.sysObjectId(QString::fromLatin1(c.sysObjectId));
        SimPeer sim(options);
        ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
        clearRecordedMessageBoxes();
        CDiscoveryDlg d;
        QString message, countdown = QStringLiteral("unread");
        const int result = run(d, sim.target(), sim.writeCommunity(), [&](CDiscoveryDlg &dlg) {
            message = text(dlg, 1343);
            countdown = text(dlg, 1344);
            tick(dlg);
            tick(dlg);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(d.GetResult(), c.result ? QString::fromLatin1(c.result) : QStringLiteral("1.3.6.1.4.1.32473.2.20"));
        EXPECT_EQ(message, "Discovering Cable Tovrinhubline " + sim.target());
        EXPECT_EQ(countdown, "");
        EXPECT_EQ(text(d, 1344), "Timeout in 8 seconds");
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();
    }
}

TEST_F(DiscoveryDialog, SnmpdsOwnIdentifierEndsItWithNone)
{
    ASSERT_NO_FATAL_FAILURE(startSnmpd());
    CDiscoveryDlg d;
    EXPECT_EQ(run(d, snmpd->target(), snmpd->readCommunity()), IDOK);
    EXPECT_EQ(d.GetResult(), "");
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();
}

TEST_F(DiscoveryDialog, NoAnswerCountsDownFromNineToZeroThenTellsAndCancels)
{
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options().drop()));
    CDiscoveryDlg d;
    QStringList countdown;
    QStringList boxesBeforeTheEnd;
    const int result = run(d, sim->target(), sim->writeCommunity(), [&](CDiscoveryDlg &dlg) {
        // The session's own time-out comes first and is told; the countdown goes on.
        ASSERT_TRUE(waitFor([] { return !boxTexts().isEmpty(); }));
        boxesBeforeTheEnd = boxTexts();
        for (int i = 0; i < 10; ++i) {
            tick(dlg);
            countdown << text(dlg, 1344);
        }
        EXPECT_TRUE(dlg.isVisible());
        tick(dlg);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(boxesBeforeTheEnd, QStringList{"SNMP Request timed out"});
    QStringList expected;
    for (int n = 9; n >= 0; --n)
        expected << QStringLiteral("Timeout in %1 seconds").arg(n);
    EXPECT_EQ(countdown, expected);
    EXPECT_EQ(boxTexts().mid(boxesBeforeTheEnd.size()), QStringList{kFailure});
    EXPECT_EQ(d.GetResult(), "");
    // Both boxes stand over the dialog.
    for (const MessageBoxCall &box : recordedMessageBoxes())
        EXPECT_EQ(box.parent, &d) << box.text.toStdString();
}

// The dialog opens centred on the window that runs it, wherever that window stands.
TEST_F(DiscoveryDialog, ItOpensCentredOnItsOwner)
{
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options().delay(3000)));
    QWidget owner;
    owner.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(300, 200, -40, -30));
    owner.show();
    CDiscoveryDlg d(&owner);
    QRect shown;
    run(d, sim->target(), sim->writeCommunity(), [&](CDiscoveryDlg &dlg) {
        shown = dlg.frameGeometry();
        dlg.OnCancel();
    });
    ASSERT_TRUE(shown.isValid());
    const QPoint offset = shown.center() - owner.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 4) << "dialog at " << shown.x() << "," << shown.y();
}

TEST_F(DiscoveryDialog, CancelEndsItAtOnceWithoutAMessage)
{
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options().delay(3000)));
    CDiscoveryDlg d;
    const int result = run(d, sim->target(), sim->writeCommunity(), [&](CDiscoveryDlg &dlg) {
        tick(dlg);
        qobject_cast<QPushButton *>(childById(&dlg, IDCANCEL))->click();
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();
    // A tick that was already queued does nothing more.
    tick(d);
    EXPECT_TRUE(boxTexts().isEmpty());
}

} // namespace
