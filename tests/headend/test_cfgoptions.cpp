// The configuration pages and dialogs no window opens, against the simulated CTV: the users page's
// rows and the TSI switch.
#include "headend/cfgdialogs.h"
#include "headend/cfgoptions.h"
#include "headend/cfgviews.h"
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
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Drives the headend's configuration option views and dialogs against a SimPeer, with no window
// opening them. Each test builds a view in a uitest::Frame and calls OnInitialUpdate itself. It
// then waits with qWaitFor until a page has rows or edit values and is no longer busy, before
// reading controls found by numeric id. Sets are checked through the simulator's event log or by
// reading the value back with snmpget. The row helpers IsDefaultUserRow and DropFirstCell are
// checked against tables of cases. Most console tests end by checking that no message box was
// recorded.
class CfgOptions : public ConsoleTest
{
protected:
    void SetUp() override
    {
        // The [Users Page] section appended to TOVAPP.INI defines list 100 and its "User,Access"
        // header, which the users page below builds its list from.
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
    // From these cases, a row is built in only when its first tab-separated cell is exactly
    // "default" or "defaultCm". Case, a leading space, a prefix, a later cell or an empty row all
    // fail.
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
        // The control id 100 ties this list to the [Users Page] entry, and the window class name
        // lets the registered CTableListView factory take it as a report list.
        setControlId(list, 100);
        setWindowClassName(list, "SysListView32");
        setControlId(new QPushButton(QStringLiteral("&Get"), page), 1068);
        sheet->AddPage(page);
        SetSheet(sheet);
        sheet->Create();
    }
    // Stays null until a CTableListView has attached to the list, which is why the waits test
    // table() before counting rows.
    CTableListView *table() const { return dynamic_cast<CTableListView *>(CSnmpControl::FromWindow(list)); }
    CUsersPage *page = nullptr;
    QTreeWidget *list = nullptr;
};

TEST_F(CfgOptions, TheUsersPageHidesTheBuiltInAccounts)
{
    // Each image line is an OID, a type and a value; the last line lies outside the users table.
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
    // Only the lower-case built-in rows are hidden; "Default" differs in case and stays visible.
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
    // Starting the switch at 1 means the 2 that the dialog sets can be told apart from the start
    // value.
    ASSERT_EQ(runTool("snmpset", {"-v1", "-c", sim.writeCommunity(), sim.target(), tsi, "i", "1"}).exitCode, 0);
    // Un-ticked, the CTV stops sending TSI messages: disabled(2).
    const QString set = QStringLiteral("set %1 2").arg(tsi);
    bool clicked = false;
    // DoModalEdit runs its own modal loop, so the operator is played by a timer. Each timeout does
    // nothing while the dialog is hidden or its socket is busy.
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
    // A guard so that a dialog that never finishes makes the test fail instead of hanging.
    QTimer::singleShot(30000, &dialog, [&] { static_cast<QDialog &>(dialog).reject(); });
    dialog.DoModalEdit(nullptr, SNMP_MODE_EDIT, nullptr);
    EXPECT_TRUE(sim.events().contains(set)) << sim.events().join('\n').toStdString();
    // Read back with the read community; it must now be 2, as the events above show.
    EXPECT_EQ(runTool("snmpget", {"-v1", "-c", sim.readCommunity(), "-Oqv", sim.target(), tsi}).text().trimmed(), "2");
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

// Each option view no window opens, in a device window of the simulated CTV: every page reads its
// values or walks its table when it comes to the front, and offers the view's commands.
TEST_F(CfgOptions, EachOptionViewReadsEveryPage)
{
    SimPeer sim;
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    app->SetCurrentDevice(sim.target(), sim.writeCommunity());
    CTableListView::RegisterFactory();
    const auto rowsOf = [](CSnmpOptionPage *page) {
        auto *list = dynamic_cast<CListPage *>(page);
        // -1 when the page is not a list page or has no table yet, so hasRows is false until a
        // table exists.
        return list && list->Table() ? list->Table()->GetRowCount() : -1;
    };
    const auto editText = [](QWidget *page, int id) {
        auto *edit = qobject_cast<QLineEdit *>(childById(page, id));
        return edit ? edit->text() : QString();
    };
    struct Case
    {
        std::function<CConfigOptionView *()> make;
        // What shows that a page has read: rows in its list, or a value in one of its edits.
        QList<std::function<bool(CSnmpOptionPage *)>> read;
    };
    const auto hasRows = [&](CSnmpOptionPage *page) { return rowsOf(page) > 0; };
    // Each case has one check per page, and the count must match the sheet's page count. The
    // gateway page is read once its edit holds the simulator's 10.0.0.1.
    const QList<Case> cases = {
        {[] { return new CRoutesView; }, {hasRows}},
        {[] { return new CDefaultGateWayView; }, {[&](CSnmpOptionPage *p) { return editText(p, 571) == "10.0.0.1"; }}},
        {[] { return new CMIB2InterfaceView; },
         {[&](CSnmpOptionPage *p) { return !editText(p, 1028).isEmpty(); }, hasRows}},
        {[] { return new CHostsView; }, {hasRows, hasRows, hasRows, hasRows}},
        {[] { return new CInterfacesView; }, {hasRows, hasRows, hasRows}},
        {[] { return new CNetworksView; }, {hasRows, hasRows}},
    };
    for (const Case &c : cases) {
        uitest::Frame frame(sim.target(), sim.writeCommunity());
        CConfigOptionView *view = frame.adopt(c.make());
        SCOPED_TRACE(view->Info().viewClass);
        frame.show();
        view->OnInitialUpdate();
        ASSERT_EQ(view->GetSheet()->GetPageCount(), c.read.size());
        for (int i = 0; i < c.read.size(); ++i) {
            SCOPED_TRACE(i);
            // Bringing a page to the front is what makes it read, so each page is activated before
            // the wait.
            ASSERT_TRUE(view->GetSheet()->SetActivePage(i));
            CSnmpOptionPage *page = view->Page(i);
            ASSERT_TRUE(QTest::qWaitFor([&] { return c.read[i](page) && !page->IsBusy(); }, 30000));
            // Every command button listed in the view's Info must exist on the view, whichever
            // page is at the front.
            for (const auto &[id, text] : view->Info().buttons)
                EXPECT_NE(childById(view, id), nullptr) << text;
        }
    }
    // The streamed message is evaluated only on failure, when the list is non-empty, so first() is
    // never called on an empty list.
    EXPECT_TRUE(recordedMessageBoxes().isEmpty()) << recordedMessageBoxes().first().text.toStdString();
}

// The MIB-II interface view sets and edits only off its "System Information" page, whose rows show
// without their index; the IP network pages keep their interface's rows.
TEST_F(CfgOptions, PagesShowWhatTheirViewsShow)
{
    SimPeer sim;
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    CTableListView::RegisterFactory();
    uitest::Frame frame(sim.target(), sim.writeCommunity());
    auto *mib2 = frame.adopt(new CMIB2InterfaceView);
    frame.show();
    mib2->OnInitialUpdate();
    // Going back to page 0 checks that the commands turn off again after leaving page 1, not just
    // that they start off.
    for (int i : {0, 1, 0}) {
        ASSERT_TRUE(mib2->GetSheet()->SetActivePage(i));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !mib2->Page(i)->IsBusy() && !mib2->IsBusy(); }, 30000));
        // Lets pending events run before the enabled states are read.
        QTest::qWait(0);
        for (int id : {102, 1219})
            EXPECT_EQ(childById(mib2, id)->isEnabled(), i == 1) << "page " << i << " command " << id;
    }
    auto *interfaces = dynamic_cast<CListPage *>(mib2->Page(1));
    ASSERT_GT(interfaces->Table()->GetRowCount(), 0);
    // With its index cell dropped, a row such as "1\tEthernet" must not start with the index.
    EXPECT_FALSE(interfaces->Table()->GetRowText(0).startsWith("1\t")) << interfaces->Table()->GetRowText(0).toStdString();

    auto *networks = frame.adopt(new CNetworksView);
    networks->OnInitialUpdate();
    for (int i : {0, 1}) {
        ASSERT_TRUE(networks->GetSheet()->SetActivePage(i));
        auto *page = dynamic_cast<CListPage *>(networks->Page(i));
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->Table() && page->Table()->GetRowCount() > 0 && !page->IsBusy(); }, 30000));
        // Page 0 may list only rows on eth:1, and page 1 only rows on qam:1.
        for (int r = 0; r < page->Table()->GetRowCount(); ++r)
            EXPECT_TRUE(IsRowOnInterface(page->Table()->GetRowText(r), i == 0 ? "eth:1" : "qam:1"))
                << page->Table()->GetRowText(r).toStdString();
    }
}

TEST(CfgOptionRows, DropFirstCell)
{
    struct Case
    {
        const char *row, *shown;
    } cases[] = {
        {"1\tEthernet\t6", "Ethernet\t6"}, {"1 Ethernet\t6", "Ethernet\t6"}, {"1,Ethernet", "Ethernet"},
        {"\tEthernet", "Ethernet"},         {"single", "single"},             {"", ""},
    };
    // From these cases, the first cell ends at the first tab, space or comma. A row without a
    // separator comes back whole, and an empty row stays empty.
    for (const Case &c : cases)
        EXPECT_EQ(DropFirstCell(c.row), c.shown) << c.row;
}

// The routes page edits as the route view does: New starts from the Ethernet interface's index (the
// first line of the interface list is the Ethernet interface), an Edit left alone records nothing,
// and a changed one is set.
TEST_F(CfgOptions, TheRoutesPageNewAndEditAsTheRouteView)
{
    SimPeer sim(SimPeer::Options().events());
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    CTableListView::RegisterFactory();
    uitest::Frame frame(sim.target(), sim.writeCommunity());
    auto *view = frame.adopt(new CRoutesView);
    frame.show();
    view->OnInitialUpdate();
    auto *page = dynamic_cast<CIPRoutesPage *>(view->Page(0));
    ASSERT_NE(page, nullptr);
    // The Ethernet index comes from the interface list, which is read separately from the routes
    // table, so the wait is on that index.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->GetEthernetIfIndex().isEmpty() && !page->IsBusy(); }, 30000));
    EXPECT_EQ(page->GetEthernetIfIndex(), "1");
    CTableListView *table = page->Table();
    ASSERT_EQ(table->GetRowCount(), 3);

    // What the operator does in the route dialog when it comes up: each call gets the dialog.
    std::function<void(QDialog *)> operatorDoes;
    QString shown;
    // For each dialog, the handler records edit 1093 (the interface index shown), lets
    // operatorDoes act, then clicks button 1. If the dialog is still open after that, it is
    // rejected so the modal call returns.
    const auto dialogs = onEveryDialog([&](QDialog *dialog) {
        shown = qobject_cast<QLineEdit *>(childById(dialog, 1093))->text();
        operatorDoes(dialog);
        qobject_cast<QPushButton *>(childById(dialog, 1))->click();
        if (dialog->isVisible())
            dialog->reject();
    });

    table->List()->setCurrentItem(table->List()->topLevelItem(1));
    ASSERT_EQ(table->GetSelectedRow(), 1);
    operatorDoes = [](QDialog *) {};
    // Row 1 is selected; with nothing typed, the page must stay unmodified.
    sendMessage(view, WM_COMMAND, 1219);
    EXPECT_EQ(shown, "1");
    EXPECT_FALSE(page->IsModified()) << "an Edit left alone";

    operatorDoes = [](QDialog *d) { typeInto(d, {{1120, "7"}}); };
    sendMessage(view, WM_COMMAND, 1219);
    EXPECT_TRUE(page->IsModified());
    // Only the typed field, the second cell, changes from its old value to 7; the row's other
    // cells keep their values.
    EXPECT_EQ(table->GetRowText(table->GetSelectedRow()), "10.0.0.0\t7\t10.0.0.2\t255.255.255.0\t1");

    shown.clear();
    operatorDoes = [](QDialog *d) { typeInto(d, {{1119, "10.9.0.0"}, {1120, "2"}, {571, "10.0.0.9"}, {770, "255.255.0.0"}}); };
    // New must prefill the Ethernet index "1" and add a fourth row before anything is set.
    sendMessage(view, WM_COMMAND, 1063);
    EXPECT_EQ(shown, "1") << "New starts with the Ethernet interface's index";
    ASSERT_EQ(table->GetRowCount(), 4);
    // Command 102 sets the changes; the wait ends when the page is no longer modified.
    sendMessage(view, WM_COMMAND, 102);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->IsBusy() && !page->IsModified(); }, 30000));
    const QStringList events = sim.events();
    EXPECT_TRUE(events.contains("set 1.3.6.1.2.1.4.21.1.3.10.0.0.0 7")) << events.join('\n').toStdString();
    EXPECT_TRUE(events.contains("set 1.3.6.1.2.1.4.21.1.2.10.9.0.0 1")) << events.join('\n').toStdString();
    EXPECT_TRUE(recordedMessageBoxes().isEmpty()) << recordedMessageBoxes().first().text.toStdString();
}

// The DHCP form's relay settings on a page: read when the page comes up, the cable interface's
// addresses offered as gateways, the chosen one set.
class DhcpView : public CSnmpOptionView
{
public:
    DhcpView() : CSnmpOptionView(458) {}
    void OnInitialUpdate() override
    {
        auto *sheet = new COptionSheet(this);
        page = new CDhcpConfigPage;
        sheet->AddPage(page);
        SetSheet(sheet);
        sheet->Create();
    }
    CDhcpConfigPage *page = nullptr;
};

TEST_F(CfgOptions, TheDhcpPageOffersTheCableAddressesAndSetsTheChoice)
{
    SimPeer sim;
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    uitest::Frame frame(sim.target(), sim.writeCommunity());
    auto *view = frame.adopt(new DhcpView);
    frame.show();
    view->OnInitialUpdate();
    auto *cm = qobject_cast<QComboBox *>(childById(view->page, 1058));
    auto *cpe = qobject_cast<QComboBox *>(childById(view->page, 1059));
    // The first gateway box fills with two addresses once the page has read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cm->count() == 2 && !view->page->IsBusy(); }, 30000));
    EXPECT_EQ(qobject_cast<QLineEdit *>(childById(view->page, 1459))->text(), "10.0.0.30");
    EXPECT_EQ(cm->currentText(), "10.1.0.254");
    EXPECT_EQ(cpe->currentIndex(), -1);
    cpe->setCurrentIndex(1);
    // Index 1 of the second box is chosen and set. Reading that OID back with snmpget must then
    // give 10.2.0.254.
    view->page->DoSet(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->page->IsBusy() && !view->page->IsModified(); }, 30000));
    EXPECT_EQ(runTool("snmpget", {"-v1", "-c", "public", "-Ovq", sim.target(), "1.3.6.1.4.1.32473.1.2.5.0"}).text().trimmed(),
              "10.2.0.254");
    EXPECT_TRUE(recordedMessageBoxes().isEmpty()) << recordedMessageBoxes().first().text.toStdString();
}

} // namespace
