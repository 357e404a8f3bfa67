// The table on a list control inside a form view: the walk into the list, sets of changed and
// deleted rows without P pairs, widths never written back, the template's selection style kept;
// with the list box too: a Set refused midway, a list inside a group box, edits while a Set is out.
#include "comm/utility.h"
#include "platform/controls.h"
#include "platform/wndclass.h"
#include "snmpui/snmpformview.h"
#include "snmpui/snmplsb.h"
#include "snmpui/tablelistview.h"
#include "support/snmptest.h"
#include "uitestframe.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace sessiontest;
using namespace uitest;

namespace {

// The table entry the image's columns hang under: the cell of column n in row r is kEntry.n.r, so
// ".2.2" is row 2's name and ".3.1" row 1's status.
const QString kEntry = QStringLiteral("1.3.6.1.4.1.32473.99.30.1");
// Two rows of the 30.1 table with a read-only column 1 and rw columns 2 to 4, with column 3 named
// on the ROWSTATUS line; a second table at 31.1 has only name cells, at instances 0, 1 and 7.
const QByteArray kImage = "1.3.6.1.4.1.32473.99.30.1.1.1 INTEGER 1\n"
                          "1.3.6.1.4.1.32473.99.30.1.1.2 INTEGER 2\n"
                          "1.3.6.1.4.1.32473.99.30.1.2.1 rw:OCTETSTR alpha\n"
                          "1.3.6.1.4.1.32473.99.30.1.2.2 rw:OCTETSTR beta\n"
                          "1.3.6.1.4.1.32473.99.30.1.3.1 rw:INTEGER 1\n"
                          "1.3.6.1.4.1.32473.99.30.1.3.2 rw:INTEGER 1\n"
                          "1.3.6.1.4.1.32473.99.30.1.4.1 rw:INTEGER 0\n"
                          "1.3.6.1.4.1.32473.99.30.1.4.2 rw:INTEGER 0\n"
                          "ROWSTATUS 1.3.6.1.4.1.32473.99.30.1.3\n"
                          "1.3.6.1.4.1.32473.99.31.1.2.0 OCTETSTR zero\n"
                          "1.3.6.1.4.1.32473.99.31.1.2.1 OCTETSTR one\n"
                          "1.3.6.1.4.1.32473.99.31.1.2.7 OCTETSTR seven\n"
                          "1.3.6.1.4.1.32473.99.99.0 INTEGER 0\n";
const QByteArray kDictionary = "[Object-Id]\n"
                               "rowIndex=1.3.6.1.4.1.32473.99.30.1.1.0 R 2\n"
                               "rowName=1.3.6.1.4.1.32473.99.30.1.2.0 W 14,16\n"
                               "rowStatus=1.3.6.1.4.1.32473.99.30.1.3.0 W 2\n"
                               "rowFlag=1.3.6.1.4.1.32473.99.30.1.4.0 W 2\n"
                               "zeroIndex=1.3.6.1.4.1.32473.99.31.1.1.0 R 2\n"
                               "zeroName=1.3.6.1.4.1.32473.99.31.1.2.0 R 14,16\n";
const QByteArray kSettings = "[Trace]\nTraceLevel=0\n"
                             "[List Form]\n"
                             "100={rowIndex} rowName\n"
                             "100I=rowStatus(4)\n"
                             "100D=rowStatus(6)\n"
                             "100P=rowFlag(1)\n"
                             "100H=Index,Name\n"
                             "100WIDTH=40,120\n"
                             "[Zero Form]\n"
                             "100={zeroIndex} zeroName\n"
                             "100H=Index,Name\n";

// Where the table sits in the form, and on which control.
struct Placing
{
    // True puts a CSnmpListBox in the form in place of a QTreeWidget.
    bool listBox = false;
    // True parents the control to a QGroupBox that has its own layout.
    bool inGroupBox = false;
};

class ListForm : public CSnmpFormView
{
public:
    // The selection mode reaches only the tree widget; the list box path ignores it.
    explicit ListForm(QAbstractItemView::SelectionMode mode, const QString &title = QStringLiteral("List Form"),
                      Placing placing = Placing())
        : CSnmpFormView(519)
    {
        // The title must match a section of kSettings, as "Zero Form" does in the instance-zero
        // test.
        setWindowTitle(title);
        QWidget *parent = this;
        // Only the group box gets a layout, so only there is the control added to one below;
        // straight in the form it is just a child.
        if (placing.inGroupBox) {
            parent = new QGroupBox(QStringLiteral("Rows"), this);
            new QVBoxLayout(parent);
        }
        if (placing.listBox) {
            box = new CSnmpListBox(parent, 100);
        } else {
            list = new QTreeWidget(parent);
            list->setSelectionMode(mode);
            setControlId(list, 100);
            setWindowClassName(list, "SysListView32");
        }
        // Exactly one of list and box is set at this point, so the ternary adds whichever was
        // built.
        if (parent->layout())
            parent->layout()->addWidget(list ? static_cast<QWidget *>(list) : box);
        auto *get = new QPushButton(QStringLiteral("&Get"), this);
        setControlId(get, 1068);
        get->hide();
    }
    // Null until a CTableListView is bound to the tree widget, and the dynamic_cast gives null for
    // any other kind of bound control.
    CTableListView *table() const { return dynamic_cast<CTableListView *>(CSnmpControl::FromWindow(list)); }
    // The engine of either control, once the session has bound it.
    CSnmpTableEngine *engine() const
    {
        // The list box is checked first because list stays null when the box is built.
        if (box)
            return &box->Engine();
        return table() ? &table()->Engine() : nullptr;
    }
    QTreeWidget *list = nullptr;
    CSnmpListBox *box = nullptr;
};

class TableList : public SnmpPeerTest
{
protected:
    void SetUp() override
    {
        useProgramFolder(kSettings, kDictionary);
        // The simulator started by startSim reads its image from this path.
        simImagePath = dir.write("ctv.img", kImage);
        // TearDown clears this factory again, so the registration does not carry into other
        // suites.
        CTableListView::RegisterFactory();
        // The CTV answers every request, however loaded the machine.
        startEngine(0);
        startSim();
    }
    void TearDown() override
    {
        // Undoes RegisterFactory before the base fixture stops the peers.
        CSnmpSocket::SetListControlFactory({});
        SnmpPeerTest::TearDown();
    }
    // A form with the walked table in the frame.
    ListForm *open(QAbstractItemView::SelectionMode mode = QAbstractItemView::SingleSelection,
                   const QString &title = QStringLiteral("List Form"), int rows = 2, Placing placing = Placing())
    {
        // The frame's document names the relay, so every request the form sends is recorded in
        // relay->requests, which sets() filters.
        frame = std::make_unique<Frame>(relay->target());
        ListForm *form = frame->adopt(new ListForm(mode, title, placing));
        form->OnInitialUpdate();
        EXPECT_NE(form->engine(), nullptr);
        // An EXPECT rather than an ASSERT, so a form is still returned after a timeout and the
        // caller's own checks report the failure.
        EXPECT_TRUE(waitFor([&] { return form->engine() && form->engine()->GetRowCount() == rows && !form->IsBusy(); },
                            10000));
        return form;
    }
    // Sends the form's Set and waits until its session is idle again.
    void set(ListForm *form)
    {
        // Counting first makes the wait need a new Set rather than one already seen.
        const qsizetype before = sets().size();
        form->DoCommand(102);
        // A fatal failure here only leaves this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(waitFor([&] { return sets().size() > before && !form->IsBusy(); }, 10000));
    }
    QString deviceName(int row) const
    {
        // Asks the simulator directly, not through the relay, so the check never shows up in
        // sets(); -Ovq prints the value alone, quoted, which is why the tests expect "\"delta\"".
        const ToolResult got = runTool("snmpget", {"-v1", "-c", "public", "-Ovq", sim->target(),
                                                   kEntry + ".2." + QString::number(row)});
        return got.text().trimmed();
    }
    QList<SeenRequest> sets() const
    {
        QList<SeenRequest> out;
        // Keeps only requests whose PDU tag is 0xA3, the ones the tests count as Sets.
        for (const SeenRequest &r : relay->requests)
            if (r.pduTag == 0xA3)
                out << r;
        return out;
    }

    std::unique_ptr<Frame> frame;
};

TEST_F(TableList, WalksIntoTheListAndSetsChangesWithoutPostPairs)
{
    ListForm *form = open(QAbstractItemView::SingleSelection);
    CTableListView *table = form->table();
    EXPECT_EQ(form->list->topLevelItemCount(), 2);
    EXPECT_EQ(form->list->topLevelItem(1)->text(1), "beta");
    // Row text joins the row's cells with a tab, index first.
    EXPECT_EQ(table->GetRowText(0), "1\talpha");
    EXPECT_EQ(form->list->headerItem()->text(1), "Name");
    // The template's selection style stays.
    EXPECT_EQ(form->list->selectionMode(), QAbstractItemView::SingleSelection);

    // Two changed rows: each row's changed cell, no P pair, neither with the rows nor after.
    EXPECT_GE(table->AddOrUpdateRow(QStringLiteral("1\tgamma")), 0);
    // The first field matches an existing index, so both calls update rows 1 and 2 rather than
    // adding rows.
    EXPECT_GE(table->AddOrUpdateRow(QStringLiteral("2\tdelta")), 0);
    EXPECT_TRUE(form->IsModified());
    form->DoCommand(102);
    ASSERT_TRUE(waitFor([&] { return !sets().isEmpty() && !form->IsBusy(); }));
    // A wait that never succeeds, giving any trailing request 200 to arrive before the list of Set
    // OIDs is taken.
    waitFor([] { return false; }, 200);
    QStringList setOids;
    for (const SeenRequest &r : sets())
        setOids << r.oids;
    // Only name cells: no .4.x flag cell, though the settings have a P line naming rowFlag.
    EXPECT_EQ(setOids, (QStringList{kEntry + ".2.1", kEntry + ".2.2"}));
    EXPECT_FALSE(form->IsModified());
    const ToolResult got = runTool("snmpget", {"-v1", "-c", "public", "-Ovq", sim->target(), kEntry + ".2.2"});
    EXPECT_EQ(got.text().trimmed(), "\"delta\"");

    // A changed row deleted before the Set: only its deletion goes.
    const qsizetype before = sets().size();
    EXPECT_GE(table->AddOrUpdateRow(QStringLiteral("1\tepsilon")), 0);
    // Row 0 is the row just changed to epsilon; deleting it drops the pending change.
    EXPECT_EQ(table->DeleteRow(0), 1);
    form->DoCommand(102);
    ASSERT_TRUE(waitFor([&] { return sets().size() > before && !form->IsBusy(); }));
    waitFor([] { return false; }, 200);
    QStringList deletion;
    for (const SeenRequest &r : sets().mid(before))
        deletion << r.oids;
    // Only row 1's status cell, from the D line; the epsilon name is never sent.
    EXPECT_EQ(deletion, QStringList{kEntry + ".3.1"});

    // A column the operator widened is never written back.
    form->list->header()->resizeSection(1, 300);
    // Deleting the form is what would write widths back; the profile still holding 40,120 shows
    // the 300-wide column was not saved.
    delete form;
    QString widths;
    ReadProfileString(QStringLiteral("List Form"), QStringLiteral("100WIDTH"), widths);
    EXPECT_EQ(widths, "40,120");
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

TEST_F(TableList, TheWalkReadsARowAtInstanceZero)
{
    // The walk starts at the column itself, so its first get-next answers instance 0.
    ListForm *form = open(QAbstractItemView::SingleSelection, QStringLiteral("Zero Form"), 3);
    CTableListView *table = form->table();
    ASSERT_EQ(table->GetRowCount(), 3);
    // The image has no zeroIndex cells, yet the first field of each row matches the instance of
    // its name cell: 0, 1 and 7.
    EXPECT_EQ(table->GetRowText(0), "0\tzero");
    EXPECT_EQ(table->GetRowText(1), "1\tone");
    EXPECT_EQ(table->GetRowText(2), "7\tseven");
    ASSERT_FALSE(relay->requests.isEmpty());
    EXPECT_EQ(relay->requests.first().oids, QStringList{"1.3.6.1.4.1.32473.99.31.1.2"});
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

// The list control and the list box, each straight in the form and inside a group box.
class TableControls : public TableList, public ::testing::WithParamInterface<Placing>
{
};

TEST_P(TableControls, ASetRefusedMidWayIsNotRepeated)
{
    // The second row's name is not writable on this device.
    QByteArray image = kImage;
    // Without the rw: prefix row 2's name cell is read-only, so a Set of it is refused.
    image.replace("30.1.2.2 rw:OCTETSTR beta", "30.1.2.2 OCTETSTR beta");
    // Both peers are dropped so startSim builds them again around the changed image.
    sim.reset();
    relay.reset();
    simImagePath = dir.write("ctv.img", image);
    ASSERT_NO_FATAL_FAILURE(startSim());
    ListForm *form = open(QAbstractItemView::SingleSelection, QStringLiteral("List Form"), 2, GetParam());
    CSnmpTableEngine *engine = form->engine();
    ASSERT_NE(engine, nullptr);
    // A deletion (a part of its own the device does), then the refused change.
    ASSERT_EQ(engine->DeleteRow(0), 1);
    ASSERT_GE(engine->AddOrUpdateRow(QStringLiteral("2\tdelta")), 0);
    // Two Sets go out: the deletion of row 1, then the refused change of row 2.
    ASSERT_NO_FATAL_FAILURE(set(form));
    EXPECT_EQ(sets().size(), 2);
    EXPECT_TRUE(engine->DeletedRows().isEmpty()) << "the deletion went through";
    // The refused row stays pending, listed with the text the device still holds for it.
    EXPECT_EQ(engine->ChangedRows(), QStringList{"2\tbeta"});

    const qsizetype before = sets().size();
    ASSERT_NO_FATAL_FAILURE(set(form));
    // The second Set is one request: the deletion already done is not repeated.
    ASSERT_EQ(sets().size(), before + 1);
    // Only what is left (the list box sends its P pairs with the change).
    QStringList left{kEntry + ".2.2"};
    if (GetParam().listBox)
        left << kEntry + ".4.2";
    EXPECT_EQ(sets()[before].oids, left);
}

TEST_P(TableControls, TheDefinitionComesFromTheFormsSection)
{
    ListForm *form = open(QAbstractItemView::SingleSelection, QStringLiteral("List Form"), 2, GetParam());
    CSnmpTableEngine *engine = form->engine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->Definition().m_delete.size(), 1);
    EXPECT_EQ(engine->Definition().m_create.size(), 1);
    // The list box has no header item to check.
    if (form->list) {
        EXPECT_EQ(form->list->headerItem()->text(1), "Name");
    }
    ASSERT_EQ(engine->DeleteRow(0), 1);
    ASSERT_NO_FATAL_FAILURE(set(form));
    // Deleting row 1 sends only its status cell, as in the list-control test.
    EXPECT_EQ(sets().last().oids, QStringList{kEntry + ".3.1"});
    EXPECT_FALSE(form->IsModified());
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

std::string placingName(const ::testing::TestParamInfo<Placing> &info)
{
    // For example {true, true} gives "ListBoxInGroupBox" and {false, false} gives "ListControl".
    return std::string(info.param.listBox ? "ListBox" : "ListControl") + (info.param.inGroupBox ? "InGroupBox" : "");
}

// All four combinations of control and placing.
INSTANTIATE_TEST_SUITE_P(Placings, TableControls,
                         ::testing::Values(Placing{false, false}, Placing{false, true}, Placing{true, false},
                                           Placing{true, true}),
                         placingName);

// An edit made while the Set is out waits for the next Set.
TEST_F(TableList, EditsWhileTheSetIsOutStayPending)
{
    sim.reset();
    relay.reset();
    startEngine(5000);
    // The 600 delay keeps the Set's answer out long enough for the edits below to land before it
    // returns.
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options().delay(600)));
    ListForm *form = open();
    CSnmpTableEngine *engine = form->engine();
    ASSERT_NE(engine, nullptr);
    ASSERT_GE(engine->AddOrUpdateRow(QStringLiteral("1\tgamma")), 0);
    // Index 3 is not in the table, so this adds a third row.
    ASSERT_GE(engine->AddRow(QStringLiteral("3\tthree")), 0);
    const qsizetype before = sets().size();
    form->DoCommand(102);
    // Waits only until the Set has gone out, not for its answer.
    ASSERT_TRUE(waitFor([&] { return sets().size() > before; }));
    ASSERT_TRUE(form->IsBusy()) << "the answer is still out";
    // Both rows edited again while the Set is out.
    ASSERT_GE(engine->AddOrUpdateRow(QStringLiteral("1\tdelta")), 0);
    ASSERT_GE(engine->AddOrUpdateRow(QStringLiteral("3\tfour")), 0);
    ASSERT_TRUE(waitFor([&] { return !form->IsBusy(); }, 10000));
    // The list shows the newer edit.
    EXPECT_EQ(form->list->topLevelItem(0)->text(1), "delta");
    // The device holds what the first Set carried, not the later edits.
    EXPECT_EQ(deviceName(1), "\"gamma\"");
    EXPECT_EQ(deviceName(3), "\"three\"");
    EXPECT_TRUE(form->IsModified());
    // The rows stay pending, listed with the values the first Set wrote, gamma and three.
    EXPECT_EQ(engine->ChangedRows(), (QStringList{"1\tgamma", "3\tthree"}));

    ASSERT_NO_FATAL_FAILURE(set(form));
    // The second Set carries the edits made while the first was out.
    EXPECT_EQ(deviceName(1), "\"delta\"");
    EXPECT_EQ(deviceName(3), "\"four\"");
    EXPECT_FALSE(form->IsModified());
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

} // namespace
