// The configuration pages and dialogs no window opens, against the simulated CTV: the users page's
// rows and the TSI switch.
#include "headend/cfgdialogs.h"
#include "headend/cfgoptions.h"
#include "peers/peers.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/wndclass.h"
#include "snmpui/snmpovw.h"
#include "snmpui/tablelistview.h"
#include "shell/mainfrm.h"
#include "support/consoletest.h"
#include "snmpui/uitestframe.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class CfgOptions : public ConsoleTest
{
protected:
    void SetUp() override
    {
        startConsole(ConsoleTemplates(), dataFile("TOVAPP.INI") + "\n[Users Page]\n100={ctvUserName} ctvUserAccess\n100H=User,Access\n",
                     dataFile("OID.INI"));
    }
};

TEST(CfgOptionRows, TheBuiltInUsersAreTheLowerCaseDefaultOnes)
{
    struct Case
    {
        const char *row;
        bool builtIn;
    } cases[] = {
        {"default\treadOnly", true}, {"defaultCm\treadWrite", true}, {"default", true},
        {"Default\treadOnly", false}, {"DEFAULT", false},          {"defaul", false},
        {" default", false},          {"admin\tdefault", false},   {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsDefaultUserRow(QString::fromLatin1(c.row)), c.builtIn) << c.row;
}

// The page a window would build around the users page: its list 100 as a report list.
class UsersView : public CSnmpOptionView
{
public:
    UsersView() : CSnmpOptionView(319) {}
    void OnInitialUpdate() override
    {
        auto *sheet = new COptionSheet(this);
        page = new CUsersPage(320, nullptr);
        page->setWindowTitle(QStringLiteral("Users Page"));
        list = new QTreeWidget(page);
        setControlId(list, 100);
        setWindowClassName(list, "SysListView32");
        setControlId(new QPushButton(QStringLiteral("&Get"), page), 1068);
        sheet->AddPage(page);
        SetSheet(sheet);
        sheet->Create();
    }
    CTableListView *table() const { return dynamic_cast<CTableListView *>(CSnmpControl::FromWindow(list)); }
    CUsersPage *page = nullptr;
    QTreeWidget *list = nullptr;
};

TEST_F(CfgOptions, TheUsersPageHidesTheBuiltInAccounts)
{
    dir.write("users.img", "1.3.6.1.4.1.32473.3.12.1.2.5.97.100.109.105.110 INTEGER 3\n"           // admin
                           "1.3.6.1.4.1.32473.3.12.1.2.7.100.101.102.97.117.108.116 INTEGER 1\n"   // default
                           "1.3.6.1.4.1.32473.3.12.1.2.7.68.101.102.97.117.108.116 INTEGER 2\n"    // Default
                           "1.3.6.1.4.1.32473.3.12.1.2.9.100.101.102.97.117.108.116.67.109 INTEGER 1\n" // defaultCm
                           "1.3.6.1.4.1.32473.3.99.0 INTEGER 0\n");
    SimPeer sim(SimPeer::Options().image(dir.file("users.img")));
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    CTableListView::RegisterFactory();
    uitest::Frame frame(sim.target(), sim.writeCommunity());
    UsersView *view = frame.adopt(new UsersView);
    view->OnInitialUpdate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->table() && view->table()->GetRowCount() > 0 && !view->page->IsBusy(); }, 30000));
    QStringList users;
    for (int i = 0; i < view->table()->GetRowCount(); ++i)
        users << view->table()->GetRowText(i).section(u'\t', 0, 0);
    EXPECT_EQ(users, (QStringList{"admin", "Default"}));
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

TEST_F(CfgOptions, TheTsiDialogSetsTheSwitch)
{
    SimPeer sim(SimPeer::Options().events());
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    app->SetCurrentDevice(sim.target(), sim.writeCommunity());
    CTsiStatusDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Disable TSI");
    const QString tsi = QStringLiteral("1.3.6.1.4.1.32473.1.4.4.0");
    ASSERT_EQ(runTool("snmpset", {"-v1", "-c", sim.writeCommunity(), sim.target(), tsi, "i", "1"}).exitCode, 0);
    // Un-ticked, the CTV stops sending TSI messages: disabled(2).
    const QString set = QStringLiteral("set %1 2").arg(tsi);
    bool clicked = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!dialog.isVisible() || (dialog.GetSocket() && dialog.GetSocket()->IsBusy()))
            return;
        if (!clicked) {
            auto *box = qobject_cast<QCheckBox *>(childById(&dialog, 1472));
            ASSERT_NE(box, nullptr);
            // The dialog reads nothing (it has no Get button): the box starts ticked.
            ASSERT_TRUE(box->isChecked());
            box->click();
            qobject_cast<QPushButton *>(childById(&dialog, 102))->click();
            clicked = true;
        } else if (sim.events().contains(set)) {
            static_cast<QDialog &>(dialog).reject();
        }
    });
    poll.start();
    QTimer::singleShot(30000, &dialog, [&] { static_cast<QDialog &>(dialog).reject(); });
    dialog.DoModalEdit(nullptr, SNMP_MODE_EDIT, nullptr);
    EXPECT_TRUE(sim.events().contains(set)) << sim.events().join('\n').toStdString();
    EXPECT_EQ(runTool("snmpget", {"-v1", "-c", sim.readCommunity(), "-Oqv", sim.target(), tsi}).text().trimmed(), "2");
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

} // namespace
