// The table engine without a device: what local edits leave pending and which set parts a Set
// gives for them, for the three engines' flags.
#include "comm/snmpreq.h"
#include "platform/appstate.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "snmpui/snmpctrl.h"
#include "snmpui/tableengine.h"
#include "support/tempdir.h"

#include <QRegularExpression>
#include <QThread>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <vector>

// Readable parts in failure messages.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Prefix of the table entry: column n is kEntry followed by n, then the instance.
const QString kEntry = QStringLiteral("1.3.6.1.4.1.32473.99.40.1.");
// Dictionary names in column order. kNames[i] names column i+1, both when SetUp writes OID.INI and
// when describe maps an OID back.
const char *const kNames[] = {"idx", "name", "level", "ro", "status", "other", "lock", "apply"};

// Session stub with a fixed target, community and a limit of 10 bindings for the requests the
// tests build.
class FakeSession : public CSnmpRequestOwner
{
public:
    QString GetTargetAddress() const override { return QStringLiteral("127.0.0.1:9"); }
    QString GetTargetCommunity() const override { return QStringLiteral("private"); }
    int GetMaxVarbinds() const override { return 10; }
};

// Control the engine works for. Its own request hooks do nothing, and it frees any response it
// receives at once.
class FakeTable : public CSnmpTableControl
{
public:
    explicit FakeTable(QWidget *w) { AttachWindow(w); }
    int snmpControlKind() const override { return SNMP_KIND_LISTCTRL; }
    void LoadDefinition(QString &) override {}
    void AddToGetRequest(CSnmpRequest *) override {}
    bool IsModified() override { return false; }
    void AddToSetRequest(CSnmpRequest *) override {}
    void OnSnmpResponse(CSnmpRequest *head) override { delete head; }
};

// A part as "name.instance=value ..." with the dictionary's names.
QString describe(const CSnmpRequest *part)
{
    QStringList bindings;
    const CSnmp_pdu &pdu = part->GetPdu();
    for (int i = 0; i < pdu.GetVarbindCount(); ++i) {
        QString oid = pdu.GetVbItemOid(i);
        QString text = oid;
        // OIDs outside the entry keep their full text; kEntry + "3.1" has column 3 and becomes
        // level.1.
        if (oid.startsWith(kEntry)) {
            const QString rest = oid.mid(kEntry.size());
            const qsizetype dot = rest.indexOf(u'.');
            const int column = rest.left(dot).toInt();
            text = QString::fromLatin1(kNames[column - 1]) + rest.mid(dot);
        }
        bindings << text + u'=' + QString::fromLatin1(pdu.GetVbItemValue(i));
    }
    return bindings.join(u' ');
}

// The parameter picks the engine kind: 0 keeps default flags, 1 drops P pairs, 2 skips reading
// columns and keeps index cells raw. Each SetUp writes fresh files and leaves two rows that count
// as read from the device.
class Engine : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        // Eight columns in kNames order: idx is the index, ro is read-only, and level has the
        // labels low(1) and high(2).
        QByteArray d = "[Object-Id]\n";
        const char *types[] = {"I 2", "W 14", "W 2,low(1),high(2)", "R 14", "W 2", "W 2", "W 2", "W 2"};
        for (int i = 0; i < 8; ++i)
            d += QByteArray(kNames[i]) + "=" + kEntry.toLatin1() + QByteArray::number(i + 1) + ".0 " + types[i] + "\n";
        dir.write("OID.INI", d);
        dir.write("TOVAPP.INI", "[Pending]\n"
                                "100D=status(6) other(1)\n"
                                "100I=status(4)\n"
                                "100B=lock(1)\n"
                                "100P=apply(1)\n"
                                "100H=Index,Name,Level,RO\n");
        appState().profilePath = dir.file("TOVAPP.INI");
        // Message boxes are answered OK, so no case waits on a dialog.
        setMessageBoxResponder([](const MessageBoxCall &) { return IDOK; });
        // Id 100 selects the 100 keys of the Pending section.
        setControlId(&window, 100);
        CTableEngineFlags flags;
        if (GetParam() == 1) { // the list-control engine: no P pairs
            flags.sendPostPairs = false;
        } else if (GetParam() == 2) { // the list box: index cells as they are
            flags.readColumns = false;
            flags.codec.formatIntegerIndex = false;
            flags.codec.convertIndexOnEncode = false;
        }
        engine = std::make_unique<CSnmpTableEngine>(&table, flags);
        QString definition = QStringLiteral("{idx} name level ro");
        engine->LoadDefinition(QStringLiteral("Pending"), definition);
        ASSERT_TRUE(engine->IsDefinitionLoaded());
        // AddRow returns the shown position of the new row.
        ASSERT_EQ(engine->AddRow(QStringLiteral("1\ta\tlow\tx")), 0);
        ASSERT_EQ(engine->AddRow(QStringLiteral("2\tb\thigh\ty")), 1);
        // Clears the creations the two AddRow calls left, so both rows start as unmodified device
        // rows.
        engine->ClearPending();
    }
    void TearDown() override { setMessageBoxResponder({}); }

    // Engine kind 1 sends no P pairs, so " apply.N=1" is struck from each expected part.
    QStringList withoutPostPairs(QStringList expected) const
    {
        if (!engine->Flags().sendPostPairs)
            for (QString &p : expected)
                p.remove(QRegularExpression(QStringLiteral(" apply\\.\\d+=1")));
        return expected;
    }
    // Builds one Set from what is pending and describes each part along the chain from its head.
    // Parts with no bindings are skipped, so expectations list only what would go out.
    QStringList parts()
    {
        auto *request = new CSnmpRequest(&session, SNMP_PDU_SET, 0);
        engine->BuildSetRequests(request);
        QStringList out;
        for (const CSnmpRequest *p = request->GetHead(); p; p = p->GetNextPart())
            if (p->GetPdu().GetVarbindCount() > 0)
                out << describe(p);
        delete request->GetHead();
        return out;
    }

    TempDir dir;
    QWidget window;
    // window is declared before table, so it already exists when table attaches to it.
    FakeTable table{&window};
    FakeSession session;
    std::unique_ptr<CSnmpTableEngine> engine;
};

struct EditCase
{
    const char *what;
    std::function<void(CSnmpTableEngine &)> edits;
    QStringList parts;
};

TEST_P(Engine, EditSequencesGiveTheirParts)
{
    const QStringList none;
    const std::vector<EditCase> cases = {
        {"added, then deleted: nothing", [](auto &e) { e.AddRow("3\tc\tlow\tz"); e.DeleteRow(2); }, none},
        {"changed, then deleted: the deletion alone, each D binding in a part of its own",
         [](auto &e) { e.AddOrUpdateRow("1\tA\tlow\tx"); e.DeleteRow(0); }, {"status.1=6", "other.1=1"}},
        {"changed twice: only what differs from the first text, B pairs first in a part of their own",
         [](auto &e) { e.AddOrUpdateRow("1\tA\tlow\tx"); e.AddOrUpdateRow("1\tA\thigh\tx"); },
         {"lock.1=1", "name.1=A level.1=2 apply.1=1"}},
        {"changed back: nothing", [](auto &e) { e.AddOrUpdateRow("1\tA\tlow\tx"); e.AddOrUpdateRow("1\ta\tlow\tx"); }, none},
        {"deleted and added back with the same text: nothing",
         [](auto &e) { e.DeleteRow(0); EXPECT_EQ(e.AddRow("1\ta\tlow\tx"), 1); }, none},
        {"changed, deleted, added back with the changed text: the device gets the row as shown",
         [](auto &e) { e.AddOrUpdateRow("1\tA\tlow\tx"); e.DeleteRow(0); EXPECT_EQ(e.AddRow("1\tA\tlow\tx"), 1); },
         {"status.1=6", "other.1=1", "name.1=A level.1=1 status.1=4"}},
        {"changed, deleted, added back with the device's text: nothing",
         [](auto &e) { e.AddOrUpdateRow("1\tA\tlow\tx"); e.DeleteRow(0); EXPECT_EQ(e.AddRow("1\ta\tlow\tx"), 1); },
         none},
        {"same index, other cells: refused while shown, a creation beside the deletion once deleted",
         [](auto &e) {
             // An index already shown is refused with -1; once that row is deleted, the same index
             // may come back as a new row.
             EXPECT_EQ(e.AddRow("1\tz\thigh\tq"), -1);
             e.DeleteRow(0);
             EXPECT_EQ(e.AddRow("1\tz\thigh\tq"), 1);
         },
         {"status.1=6", "other.1=1", "name.1=z level.1=2 status.1=4"}},
        {"read-only and empty cells of a new row are not set",
         [](auto &e) { e.AddRow("3\t\thigh\tq"); }, {"level.3=2 status.3=4"}},
        {"a read-only cell changed alone: nothing", [](auto &e) { e.AddOrUpdateRow("2\tb\thigh\tchanged"); }, none},
        {"two deleted rows with two D pairs each: four parts",
         [](auto &e) { e.DeleteRow(0); e.DeleteRow(0); }, {"status.1=6", "other.1=1", "status.2=6", "other.2=1"}},
        {"index cells that give no instance are refused",
         [](auto &e) { EXPECT_EQ(e.AddRow("\tc"), -1); EXPECT_EQ(e.AddRow("x\tc"), -1); EXPECT_EQ(e.AddOrUpdateRow("\tc"), -1); },
         none},
    };
    // SetUp runs again, so each case starts from a fresh engine and fresh files.
    for (const EditCase &c : cases) {
        SetUp();
        c.edits(*engine);
        QStringList expected = c.parts;
        EXPECT_EQ(parts(), withoutPostPairs(expected)) << c.what;
        // No case may leave more than one entry in ChangedRows.
        EXPECT_FALSE(engine->ChangedRows().size() > 1) << c.what;
    }
}

// The operator edits while the Set is out: its answer settles only what it sent.
TEST_P(Engine, EditsWhileTheSetIsOutStayPending)
{
    const QStringList none;
    const std::vector<EditCase> cases = {
        {"nothing edited: nothing", [](auto &) {}, none},
        {"a changed row changed again: the new cell",
         [](auto &e) { e.AddOrUpdateRow("1\tB\tlow\tx"); }, {"lock.1=1", "name.1=B apply.1=1"}},
        {"a changed row changed back: the device's old cell again",
         [](auto &e) { e.AddOrUpdateRow("1\ta\tlow\tx"); }, {"lock.1=1", "name.1=a apply.1=1"}},
        {"a changed row deleted: its deletion", [](auto &e) { e.DeleteRow(0); }, {"status.1=6", "other.1=1"}},
        {"a created row edited: the change", [](auto &e) { e.AddOrUpdateRow("3\td\tlow\tz"); },
         {"lock.3=1", "name.3=d apply.3=1"}},
        {"a created row deleted: its deletion", [](auto &e) { e.DeleteRow(1); }, {"status.3=6", "other.3=1"}},
        {"a deleted row added back: its creation", [](auto &e) { e.AddRow("2\tb\thigh\ty"); },
         {"name.2=b level.2=2 status.2=4"}},
        {"another row created: its creation",
         [](auto &e) { e.AddRow("4\te\tlow\tv"); }, {"name.4=e level.4=1 status.4=4"}},
    };
    // Before each case's edits, a Set goes out for row 1 changed, row 2 deleted and row 3 created.
    // Row 3 then stands second, which is why DeleteRow(1) deletes it.
    for (const EditCase &c : cases) {
        SetUp();
        std::vector<CSnmpRequest *> queued;
        // Requests the engine sends by itself, such as follow-ups after an answer, are queued here
        // instead of going out.
        engine->SetRequestSink([&](CSnmpRequest *r) { queued.push_back(r); });
        // Out: row 1 changed, row 2 deleted, row 3 created (shown second).
        engine->AddOrUpdateRow(QStringLiteral("1\tA\tlow\tx"));
        engine->DeleteRow(1);
        engine->AddRow(QStringLiteral("3\tc\tlow\tz"));
        auto *set = new CSnmpRequest(&session, SNMP_PDU_SET, 0);
        engine->BuildSetRequests(set);
        c.edits(*engine);
        // The Set is answered only after the edits, as if they happened while it was out.
        queued.push_back(set->GetHead());
        // Answers are handled in order. Any follow-up queued while one is handled is answered in
        // turn, until none is left.
        while (!queued.empty()) { // the set and its follow-up answered
            CSnmpRequest *answered = queued.front();
            queued.erase(queued.begin());
            engine->OnSnmpResponse(answered);
        }
        // Something stays pending exactly when a part is expected.
        EXPECT_EQ(engine->IsModified(), !c.parts.isEmpty()) << c.what;
        EXPECT_EQ(parts(), withoutPostPairs(c.parts)) << c.what;
    }
}

// Row 0 starts with its check box off. Updating it with its own text returns position 0, clears
// the check box and sends nothing, and no modification remains after the Set.
TEST_P(Engine, AnUnchangedEditLeavesNothingAndAnEditedRowLosesItsCheckBox)
{
    EXPECT_EQ(engine->GetCheckState(0), ROW_CHECK_OFF);
    EXPECT_EQ(engine->AddOrUpdateRow(engine->GetRowText(0)), 0);
    EXPECT_EQ(engine->GetCheckState(0), ROW_CHECK_NONE);
    EXPECT_TRUE(parts().isEmpty());
    EXPECT_FALSE(engine->IsModified()) << "the entry of a row that did not change is dropped at Set";
}

// Rows 0 and 2 are checked, and row 1 leaves the view without counting as a deletion, so only the
// two checked rows remain. Deleting them must leave no rows shown and record two deletions, not
// three.
TEST_P(Engine, CheckedRowsAreDeletedOnceEachEvenWithoutText)
{
    engine->AddRow(QStringLiteral("3\tc\tlow\tz"));
    engine->ClearPending();
    engine->SetCheckState(0, ROW_CHECK_ON);
    engine->SetCheckState(2, ROW_CHECK_ON);
    engine->RemoveItem(1);
    EXPECT_EQ(engine->DeleteCheckedRows(), 2);
    EXPECT_EQ(engine->GetRowCount(), 0);
    EXPECT_EQ(engine->DeletedRows().size(), 2);
}

// A walk asks each row's columns at the instance answered last, and formats each row by the
// dictionary as it stood at most a second before, however the engine keeps what it read for the
// walk.
TEST_P(Engine, AWalkAsksAtTheLastInstanceAndFormatsEachRowByARecentDictionary)
{
    std::vector<CSnmpRequest *> queued;
    engine->SetRequestSink([&](CSnmpRequest *r) { queued.push_back(r); });
    // AddToGetRequest fills the walk's first GETNEXT; later steps reach the test through the sink.
    auto *walk = new CSnmpRequest(&session, SNMP_PDU_GETNEXT, 0);
    engine->AddToGetRequest(walk);
    queued.push_back(walk);
    // Answers the single queued step. It must ask columns 2 to 4 at the instance answered last
    // (none at first), and the reply places each at the next instance: .2 gives .3.
    const auto answer = [&](const QString &instance, const QString &name, const QString &level) {
        ASSERT_EQ(queued.size(), 1u);
        CSnmpRequest *asked = queued.front();
        queued.clear();
        QStringList oids;
        for (int i = 0; i < asked->GetPdu().GetVarbindCount(); ++i)
            oids << asked->GetPdu().GetVbItemOid(i);
        EXPECT_EQ(oids, (QStringList{kEntry + "2" + instance, kEntry + "3" + instance, kEntry + "4" + instance}));
        CSnmp_pdu pdu;
        pdu.SetPduType(SNMP_PDU_RESPONSE);
        const QString next = QStringLiteral(".%1").arg(instance.isEmpty() ? 1 : instance.mid(1).toInt() + 1);
        pdu.AddToVbItem(kEntry + "2" + next, name, SNMP_SYNTAX_OCTETS);
        pdu.AddToVbItem(kEntry + "3" + next, level, SNMP_SYNTAX_INT);
        pdu.AddToVbItem(kEntry + "4" + next, QStringLiteral("x"), SNMP_SYNTAX_OCTETS);
        // The reply replaces the asked request's PDU before the engine handles it.
        asked->GetPdu() = pdu;
        engine->OnSnmpResponse(asked);
    };
    ASSERT_NO_FATAL_FAILURE(answer(QString(), QStringLiteral("a"), QStringLiteral("2")));
    ASSERT_NO_FATAL_FAILURE(answer(QStringLiteral(".1"), QStringLiteral("b"), QStringLiteral("1")));
    // The level's labels are dropped from the dictionary between two rows; a walk checks the
    // file at most once a second.
    dir.write("OID.INI", dir.read("OID.INI").replace("W 2,low(1),high(2)", "W 2"));
    // Waits past one second, so the walk rereads the changed dictionary before the third row.
    QThread::msleep(1100);
    ASSERT_NO_FATAL_FAILURE(answer(QStringLiteral(".2"), QStringLiteral("c"), QStringLiteral("2")));
    ASSERT_EQ(queued.size(), 1u);
    // The step after row 3 asks at .3 with empty values.
    EXPECT_EQ(describe(queued.front()), "name.3= level.3= ro.3=");
    delete queued.front();
    queued.clear();
    EXPECT_EQ(engine->GetRowCount(), 3);
    // Rows 1 and 2 were formatted with labels, so 2 shows high and 1 shows low. Row 3 came after
    // the labels were dropped and keeps the raw 2.
    EXPECT_EQ(engine->GetRowText(0), "1\ta\thigh\tx");
    EXPECT_EQ(engine->GetRowText(1), "2\tb\tlow\tx");
    EXPECT_EQ(engine->GetRowText(2), "3\tc\t2\tx");
}

// A walk's next step goes before its row is offered and shown, so the agent answers meanwhile;
// a row the owner keeps out neither stops the walk nor is shown.
TEST_P(Engine, AWalksNextStepGoesBeforeItsRowIsOffered)
{
    std::vector<CSnmpRequest *> queued;
    engine->SetRequestSink([&](CSnmpRequest *r) { queued.push_back(r); });
    QStringList offered;
    // Records each offered row with the number of requests queued at that moment, and keeps out
    // rows whose index is 2.
    engine->SetRowFilter([&](QString &row) {
        offered << row + QStringLiteral(" (%1 out)").arg(queued.size());
        return !row.startsWith(u'2');
    });
    auto *walk = new CSnmpRequest(&session, SNMP_PDU_GETNEXT, 0);
    engine->AddToGetRequest(walk);
    queued.push_back(walk);
    // Rows 1 to 3, then an answer past the table.
    for (int row = 1; row <= 4; ++row) {
        ASSERT_EQ(queued.size(), 1u);
        CSnmpRequest *asked = queued.front();
        queued.clear();
        // Rows 1 to 3 answer inside the entry. The fourth answer lies under another prefix, past
        // the table, and must end the walk.
        const QString at = row <= 3 ? kEntry + "%1." + QString::number(row) : QStringLiteral("1.3.6.1.4.1.32473.99.41.%1");
        CSnmp_pdu pdu;
        pdu.SetPduType(SNMP_PDU_RESPONSE);
        pdu.AddToVbItem(at.arg(2), QStringLiteral("n%1").arg(row), SNMP_SYNTAX_OCTETS);
        pdu.AddToVbItem(at.arg(3), QStringLiteral("1"), SNMP_SYNTAX_INT);
        pdu.AddToVbItem(at.arg(4), QStringLiteral("x"), SNMP_SYNTAX_OCTETS);
        asked->GetPdu() = pdu;
        engine->OnSnmpResponse(asked);
    }
    EXPECT_TRUE(queued.empty()) << "the walk did not end";
    // Every row was offered while its next step was already queued, row 2 included.
    EXPECT_EQ(offered, (QStringList{"1\tn1\tlow\tx (1 out)", "2\tn2\tlow\tx (1 out)", "3\tn3\tlow\tx (1 out)"}));
    QStringList rows;
    for (int r = 0; r < engine->GetRowCount(); ++r)
        rows << engine->GetRowText(r);
    // Row 2 was offered but is not shown, and row 3 still follows it.
    EXPECT_EQ(rows, (QStringList{"1\tn1\tlow\tx", "3\tn3\tlow\tx"}));
}

// A table whose columns each miss cells, the first column among them, and whose first column
// ends before the others: the walk joins every cell to the row of its own index, a missing cell
// leaves only itself empty, and the walk goes on until every column has left the table.
TEST_P(Engine, AWalkJoinsCellsByTheirIndexAroundMissingCells)
{
    // The agent's objects in SNMP order: column 2 name, 3 level, 4 ro, then one object after.
    const std::map<std::vector<int>, std::pair<QString, int>> objects = {
        {{2, 1}, {"a", SNMP_SYNTAX_OCTETS}},  {{2, 3}, {"c", SNMP_SYNTAX_OCTETS}},  {{2, 5}, {"e", SNMP_SYNTAX_OCTETS}},
        {{3, 2}, {"1", SNMP_SYNTAX_INT}},     {{3, 3}, {"2", SNMP_SYNTAX_INT}},     {{3, 7}, {"1", SNMP_SYNTAX_INT}},
        {{4, 1}, {"x", SNMP_SYNTAX_OCTETS}},  {{4, 2}, {"y", SNMP_SYNTAX_OCTETS}},  {{4, 10}, {"z", SNMP_SYNTAX_OCTETS}},
        {{5, 1}, {"1", SNMP_SYNTAX_INT}},
    };
    // Object past the table, returned once nothing in objects follows the asked OID.
    const QString after = QStringLiteral("1.3.6.1.4.1.32473.99.41.0");
    // The next object after an OID of the table (or before it).
    const auto next = [&](const QString &oid) -> std::pair<QString, std::pair<QString, int>> {
        std::vector<int> asked;
        // An OID of the entry splits into column and index numbers. Any other OID leaves the list
        // empty, which sorts before every object.
        if (oid.startsWith(kEntry))
            for (const QString &part : oid.mid(kEntry.size()).split(u'.'))
                asked.push_back(part.toInt());
        // Finds the first object strictly after the asked one, ordered by column, then index.
        // Asking at kEntry + "2" gives {2}, so the object {2,1}. Asking at {2,5} gives {3,2},
        // which tells the walk the name column has ended.
        const auto it = objects.upper_bound(asked);
        if (it == objects.end())
            return {after, {QStringLiteral("0"), SNMP_SYNTAX_INT}};
        return {kEntry + QString::number(it->first[0]) + u'.' + QString::number(it->first[1]), it->second};
    };
    std::vector<CSnmpRequest *> queued;
    engine->SetRequestSink([&](CSnmpRequest *r) { queued.push_back(r); });
    auto *walk = new CSnmpRequest(&session, SNMP_PDU_GETNEXT, 0);
    engine->AddToGetRequest(walk);
    queued.push_back(walk);
    // At most 50 answers, so a walk that never ends fails instead of hanging.
    for (int turn = 0; turn < 50 && !queued.empty(); ++turn) {
        CSnmpRequest *asked = queued.front();
        queued.erase(queued.begin());
        CSnmp_pdu pdu;
        pdu.SetPduType(SNMP_PDU_RESPONSE);
        for (int i = 0; i < asked->GetPdu().GetVarbindCount(); ++i) {
            const auto [oid, value] = next(asked->GetPdu().GetVbItemOid(i));
            pdu.AddToVbItem(oid, value.first, value.second);
        }
        asked->GetPdu() = pdu;
        engine->OnSnmpResponse(asked);
    }
    ASSERT_TRUE(queued.empty()) << "the walk did not end";
    QStringList rows;
    for (int r = 0; r < engine->GetRowCount(); ++r)
        rows << engine->GetRowText(r);
    // The first step answers name and ro at index 1 but level at index 2. So level goes to row 2,
    // and row 1 keeps that cell empty. Indexes 5, 7 and 10 each have a cell in one column only.
    EXPECT_EQ(rows, (QStringList{"1\ta\t\tx", "2\t\tlow\ty", "3\tc\thigh\t", "5\te\t\t", "7\t\tlow\t", "10\t\t\tz"}));
}

std::string flagsName(const ::testing::TestParamInfo<int> &info)
{
    // Names in the order of the parameter values 0, 1 and 2 that SetUp reads.
    static const char *const names[] = {"TableView", "ListControl", "ListBox"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Flags, Engine, ::testing::Values(0, 1, 2), flagsName);

} // namespace
