// Variable lists of the information pages and the poller: value texts by poll type, the lists from
// the settings file and the dictionary, and polls of the simulated CTV through a relay that sees and
// holds requests.
#include "comm/noticerecorder.h"
#include "platform/controls.h"
#include "snmpui/polldataowner.h"
#include "support/snmptest.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace sessiontest;

namespace {

// Drives the poller end to end: SetUp writes a dictionary, a settings file and a simulator image,
// list() turns names into variable lists through CIniContentsContainer::Load, and poller() binds a
// CPollData to a PollPage owner and to the relay in front of the simulator. Each network test adds
// lists by kind, calls Poll, and waits until the relay has seen the expected requests and both
// kinds are ready before it reads the page's edits. FormatValue and ProcessResponse are also
// driven directly with built bindings, with no network. In the dictionary, G and N mark a variable
// polled by get or get-next, and the trailing number is the poll type that picks its text;
// upChannel and upNext share one OID.
const QByteArray kDictionary = "[Object-Id]\n"
                               "state=1.3.6.1.4.1.32473.99.1.0 G R 2,up(1) down(2)\n"
                               "number=1.3.6.1.4.1.32473.99.2.0 G R 2\n"
                               "text=1.3.6.1.4.1.32473.99.3.0 G R 4\n"
                               "vendor=1.3.6.1.4.1.32473.99.4.0 G R 4,Alpha(AB) Gamma(CD)\n"
                               "address=1.3.6.1.4.1.32473.99.5.0 G R 64\n"
                               "ticks=1.3.6.1.4.1.32473.99.6.0 G R 67\n"
                               "mac=1.3.6.1.4.1.32473.99.7.0 G R 1001\n"
                               "tenths=1.3.6.1.4.1.32473.99.8.0 G R 1002\n"
                               "gauge=1.3.6.1.4.1.32473.99.9.0 G R 66\n"
                               "firstRow=1.3.6.1.4.1.32473.99.20.1.1 N R 2\n"
                               "upChannel=1.3.6.1.4.1.32473.99.21.1.1.0 G R 2\n"
                               "upNext=1.3.6.1.4.1.32473.99.21.1.1.0 N R 2\n"
                               "noTable=1.3.6.1.4.1.32473.99.19.1.1 N R 2\n"
                               "sysUpTime=1.3.6.1.2.1.1.3.0 R 13\n";

// Maps each name to the control id its value goes to. The text after ";" is dropped, so number
// lands in 1002. vendor, address, mac, tenths and gauge have no key here.
const QByteArray kSettings = "[Trace]\nTraceLevel=0\n"
                             "[Poll Page]\n"
                             "state=1001\n"
                             "number=1002 ; a comment\n"
                             "text=1003\n"
                             "ticks=1004\n"
                             "firstRow=1005\n"
                             "upChannel=1006\n"
                             "sysUpTime=1007\n"
                             "upNext=1008\n"
                             "noTable=1009\n";

const QByteArray kImage = "1.3.6.1.2.1.1.3.0 TIMETICKS 360000\n"
                          "1.3.6.1.4.1.32473.99.1.0 INTEGER 2\n"
                          "1.3.6.1.4.1.32473.99.2.0 INTEGER 42\n"
                          "1.3.6.1.4.1.32473.99.3.0 OCTETSTR \"device text\"\n"
                          "1.3.6.1.4.1.32473.99.6.0 TIMETICKS 8646012\n"
                          "1.3.6.1.4.1.32473.99.20.1.1.7 INTEGER 77\n"
                          "1.3.6.1.4.1.32473.99.21.1.1.3 INTEGER 33\n"
                          "1.3.6.1.4.1.32473.99.99.0 INTEGER 0\n";

// A window that shows polled values in edits 1001..1009, or takes them as texts.
class PollPage : public QWidget, public CPollDataOwner
{
public:
    // Makes one QLineEdit per id from 1001 to 1009, each owned by the page and starting as "old",
    // so a test can tell which controls the poller never wrote.
    PollPage()
    {
        for (int id = 1001; id <= 1009; ++id) {
            auto *edit = new QLineEdit(this);
            setControlId(edit, id);
            edit->setText(QStringLiteral("old"));
        }
    }
    QString text(int id) const { return static_cast<QLineEdit *>(childById(this, id))->text(); }
    // These overrides switch the page between the two forms used here. With Controls the poller
    // writes texts into the edits by id; with Values it hands the texts of one answer to
    // OnPollValues in list order. clears decides whether ClearValues writes "NA".
    Delivery PollDelivery() const override { return delivery; }
    void OnPollValues(const QStringList &texts) override { values << texts; }
    bool ClearsToNotAvailable() const override { return clears; }

    Delivery delivery = Delivery::Controls;
    bool clears = false;
    QList<QStringList> values;
};

class Poll : public SnmpPeerTest
{
protected:
    // Runs before each test. The program folder gets the settings and dictionary that Load reads,
    // and the image is written before any test starts the simulator.
    void SetUp() override
    {
        useProgramFolder(kSettings, kDictionary);
        simImagePath = dir.write("ctv.img", kImage);
        // The CTV answers but where a test silences it, however loaded the machine.
        startEngine(0);
    }

    // Builds the variable list for the Poll Page section. An instance of -1 keeps each dictionary
    // OID as written. An undefined name still yields an element, and Load reports it through the
    // notices that told records.
    CIniContentsContainer list(const QStringList &names, int instance = -1)
    {
        CIniContentsContainer c;
        c.Load(names, QStringLiteral("Object-Id"), QStringLiteral("Poll Page"), instance);
        return c;
    }

    // A poller of the page aimed at the relay.
    std::unique_ptr<CPollData> poller(QWidget *owner)
    {
        auto p = std::make_unique<CPollData>(owner);
        // The relay's target is used instead of the simulator's, so every request passes the
        // relay, where tests count, hold or replace it. The communities still come from the
        // simulator.
        p->SetTarget(relay->target(), sim->readCommunity(), sim->writeCommunity());
        return p;
    }

    // True when neither the get kind (1) nor the get-next kind (0) has a request outstanding.
    // Tests wait for it so that answers are processed before the controls are read.
    static bool idle(const CPollData &p) { return p.IsReady(1) && p.IsReady(0); }

    // Collects the notices raised during a test; several tests require it to stay empty.
    NoticeRecorder told;
};

// Builds a binding with state's OID and the given syntax and wire text. FormatValue takes its poll
// type from the element passed with it, and the ProcessResponse test replaces the OID where
// needed.
Vb value(int syntax, const QByteArray &wire)
{
    Vb vb(Oid(QStringLiteral("1.3.6.1.4.1.32473.99.1.0")));
    vb.set_value(syntax, wire);
    return vb;
}

TEST_F(Poll, ValueTextsByPollType)
{
    struct Case
    {
        const char *name;
        int syntax;
        QByteArray wire;
        QString expected;
    };
    // Ticks are hundredths of a second. For example, 8646012 is 86460.12 s: one day of 86400 s
    // plus 60.12 s. Likewise 4294967295 is 42949672.95 s: 497 days (42940800 s) plus 8872.95 s,
    // which is 02:27:52.95. Tenths keep the sign below one unit (-5 gives -0.5), and the lowest
    // 32-bit value gives -214748364.8. Enumerated octets match by their leading characters (CDxyz
    // gives Gamma); an unmatched value shows its first two. Unprintable octets show as spaced hex,
    // and an unhandled syntax gives "Unknown Type " with its trailing space.
    const QList<Case> cases = {
        {"state", SNMP_SYNTAX_INT, "2", "down"},
        {"state", SNMP_SYNTAX_INT, "7", "7"},
        {"number", SNMP_SYNTAX_INT, "-12", "-12"},
        {"text", SNMP_SYNTAX_OCTETS, "device text", "device text"},
        {"text", SNMP_SYNTAX_OCTETS, QByteArray("\x01\xAB\x00", 3), "01 AB 00"},
        {"text", SNMP_SYNTAX_OCTETS, "", ""},
        {"text", SNMP_SYNTAX_TIMETICKS, "360000", "0 days, 01:00:00.00"},
        {"vendor", SNMP_SYNTAX_OCTETS, "CDxyz", "Gamma"},
        {"vendor", SNMP_SYNTAX_OCTETS, "EFxyz", "EF"},
        {"address", SNMP_SYNTAX_IPADDR, "10.1.0.1", "10.1.0.1"},
        {"ticks", SNMP_SYNTAX_TIMETICKS, "8646012", "1 days, 00:01:00.12"},
        {"ticks", SNMP_SYNTAX_TIMETICKS, "4294967295", "497 days, 02:27:52.95"},
        {"mac", SNMP_SYNTAX_OCTETS, QByteArray("\x00\x10\xa4\x01\x02\xff", 6), "00:10:A4:01:02:FF"},
        // Tenths (of a dB or dBmV) in their unit with one decimal.
        {"tenths", SNMP_SYNTAX_INT, "123", "12.3"},
        {"tenths", SNMP_SYNTAX_INT, "100", "10.0"},
        {"tenths", SNMP_SYNTAX_INT, "5", "0.5"},
        {"tenths", SNMP_SYNTAX_INT, "-35", "-3.5"},
        {"tenths", SNMP_SYNTAX_INT, "-5", "-0.5"},
        {"tenths", SNMP_SYNTAX_INT, "0", "0.0"},
        {"tenths", SNMP_SYNTAX_INT, "123456", "12345.6"},
        {"tenths", SNMP_SYNTAX_INT, "-2147483648", "-214748364.8"},
        {"tenths", SNMP_SYNTAX_OCTETS, " 362 ", "36.2"},
        {"gauge", SNMP_SYNTAX_GAUGE32, "5", "Unknown Type "},
    };
    // Each element comes from the dictionary alone, so only its poll type and enumeration shape
    // the text. The streamed name and hex wire identify a failing case.
    for (const Case &c : cases) {
        CIniContents element;
        element.Init(QString::fromLatin1(c.name), QStringLiteral("Object-Id"), -1);
        EXPECT_EQ(CPollData::FormatValue(element, value(c.syntax, c.wire)), c.expected)
            << c.name << " " << c.wire.toHex().constData();
    }
    // Neither an unmatched enumeration nor an unknown syntax raises a notice.
    EXPECT_TRUE(told.notices.isEmpty());
}

TEST_F(Poll, VariableListsFromSettingsAndDictionary)
{
    // An empty name is skipped without a word; the rest come in order with their control ids.
    CIniContentsContainer c = list({"sysUpTime", "", "firstRow"});
    ASSERT_EQ(c.GetSize(), 2);
    EXPECT_TRUE(told.notices.isEmpty());
    const CIniContents up = c.GetAt(0);
    EXPECT_EQ(up.GetName(), "sysUpTime");
    EXPECT_EQ(up.GetOid(), "1.3.6.1.2.1.1.3.0");
    EXPECT_EQ(up.GetType(), 4); // a control-form entry reads as a get of type 4
    EXPECT_EQ(up.GetPollKind(), 1);
    EXPECT_EQ(up.GetControlId(), 1007);
    // firstRow is an N entry, so it reads as poll kind 0, the kind that is sent as get-next.
    EXPECT_EQ(c.GetAt(1).GetPollKind(), 0);
    EXPECT_EQ(c.GetAt(1).GetControlId(), 1005);

    // An instance replaces the ".0"; a name without a key in the section has control id 0.
    CIniContentsContainer ch = list({"upChannel", "vendor"}, 3);
    EXPECT_EQ(ch.GetAt(0).GetOid(), "1.3.6.1.4.1.32473.99.21.1.1.3");
    EXPECT_EQ(ch.GetAt(1).GetControlId(), 0);
    // vendor carries the Alpha/Gamma list in the dictionary and upChannel carries none.
    EXPECT_EQ(ch.GetAt(1).HasEnumeration(), 1);
    EXPECT_EQ(ch.GetAt(0).HasEnumeration(), 0);

    // An undefined name: three not-defined notices, an element with nothing to ask for, even
    // with an instance.
    CIniContentsContainer u = list({"nothing"}, 3);
    // The undefined name still takes a place in the list, emptied: no name, no OID and type 0.
    ASSERT_EQ(u.GetSize(), 1);
    EXPECT_EQ(u.GetAt(0).GetName(), "");
    EXPECT_EQ(u.GetAt(0).GetOid(), "");
    EXPECT_EQ(u.GetAt(0).GetType(), 0);
    EXPECT_EQ(told.texts(), QStringList(3, "Object nothing not defined"));

    told.clear();
    CIniContentsContainer empty;
    // Load returns 0 for an empty name list and raises a single notice instead.
    EXPECT_EQ(empty.Load({}, QStringLiteral("Object-Id"), QStringLiteral("Poll Page"), -1), 0);
    EXPECT_EQ(told.texts(), QStringList{"No variables to get data from"});
}

TEST_F(Poll, MixedKindsLandInTheirControls)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    PollPage page;
    auto p = poller(&page);
    // The get list holds a get-next variable and the get-next list a get variable: each goes
    // with its own kind, and its value still reaches its own control.
    p->AddItems(list({"state", "firstRow", "number"}), 1);
    p->AddItems(list({"ticks", "nothing"}), 0);
    // SentItems counts each list as it was added, so kind 1 includes firstRow. Kind 0 keeps only
    // ticks, because the undefined "nothing" was dropped.
    EXPECT_EQ(p->SentItems(1).size(), 3u);
    EXPECT_EQ(p->SentItems(0).size(), 1u);
    p->Poll();
    // Two requests in all: one get carrying state, number and ticks, and one get-next carrying
    // only firstRow, as the tag and OID checks below confirm.
    ASSERT_TRUE(waitFor([&] { return relay->requests.size() == 2 && idle(*p); }));
    EXPECT_EQ(page.text(1001), "down");
    EXPECT_EQ(page.text(1002), "42");
    EXPECT_EQ(page.text(1004), "1 days, 00:01:00.12");
    EXPECT_EQ(page.text(1005), "77");
    // text was never asked for, so its edit keeps "old".
    EXPECT_EQ(page.text(1003), "old");
    ASSERT_EQ(relay->requests[0].pduTag, 0xA0);
    EXPECT_EQ(relay->requests[0].oids, (QStringList{"1.3.6.1.4.1.32473.99.1.0", "1.3.6.1.4.1.32473.99.2.0",
                                                    "1.3.6.1.4.1.32473.99.6.0"}));
    EXPECT_EQ(relay->requests[1].pduTag, 0xA1);
    EXPECT_EQ(relay->requests[1].oids, QStringList{"1.3.6.1.4.1.32473.99.20.1.1"});

    // The chart form: the texts of one answer in list order.
    PollPage chart;
    // A Values page receives its texts through OnPollValues, and its edits stay untouched, which
    // the check on 1002 confirms.
    chart.delivery = CPollDataOwner::Delivery::Values;
    auto q = poller(&chart);
    q->AddItems(list({"number", "text"}), 1);
    q->Poll();
    ASSERT_TRUE(waitFor([&] { return !chart.values.isEmpty(); }));
    EXPECT_EQ(chart.values[0], (QStringList{"42", "device text"}));
    EXPECT_EQ(chart.text(1002), "old");
}

TEST_F(Poll, AControlRebuiltBetweenAnswersTakesTheNextOne)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    PollPage page;
    auto p = poller(&page);
    p->AddItems(list({"state", "number"}), 1);
    p->Poll();
    ASSERT_TRUE(waitFor([&] { return page.text(1002) == "42" && idle(*p); }));
    // The window rebuilds a control: the old one of the id goes, a new one takes its place.
    delete childById(&page, 1002);
    auto *rebuilt = new QLineEdit(&page);
    setControlId(rebuilt, 1002);
    // The second poll's answer must reach the new edit of id 1002, while 1001 keeps the text from
    // the first poll.
    p->Poll();
    ASSERT_TRUE(waitFor([&] { return rebuilt->text() == "42"; }));
    EXPECT_EQ(page.text(1001), "down");
}

// An answer the test writes for a request the relay saw: one binding per (OID, integer value).
QByteArray handMade(const snmpwire::Request &r, const QList<QPair<QString, int>> &bindings)
{
    QList<QByteArray> vbs;
    for (const auto &[dotted, v] : bindings) {
        QList<std::uint32_t> ids;
        for (const QString &part : dotted.split(u'.'))
            ids << part.toUInt();
        vbs << snmpwire::varbind(snmpwire::oid(ids), snmpwire::integer(v));
    }
    // 0xA2 is the SNMP response tag. The community and request id are echoed from r so the answer
    // matches that request, and the error status and index are both 0.
    return snmpwire::message(r.community, 0xA2, r.requestId, 0, 0, vbs);
}

const QString kState = QStringLiteral("1.3.6.1.4.1.32473.99.1.0");
const QString kNumber = QStringLiteral("1.3.6.1.4.1.32473.99.2.0");

TEST_F(Poll, AGetAnsweredInAnotherOrderFillsNoControl)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    PollPage page;
    auto p = poller(&page);
    p->AddItems(list({"state", "number"}), 1);
    // The agent returns number before state. Since the order differs from the order asked, neither
    // control may be filled.
    relay->answer = [](const snmpwire::Request &r) {
        return QList<QByteArray>{handMade(r, {{kNumber, 42}, {kState, 2}})};
    };
    p->Poll();
    ASSERT_TRUE(waitFor([&] { return relay->requests.size() == 1 && idle(*p); }));
    // A fixed 100 ms wait, so that a late update would show before the edits are read.
    waitFor([] { return false; }, 100);
    EXPECT_EQ(page.text(1001), "old") << "icmpOutMsgs must not show as Input Messages";
    EXPECT_EQ(page.text(1002), "old");

    // The same bindings in the order asked are shown.
    relay->answer = [](const snmpwire::Request &r) {
        return QList<QByteArray>{handMade(r, {{kState, 2}, {kNumber, 42}})};
    };
    p->Poll();
    ASSERT_TRUE(waitFor([&] { return page.text(1002) == "42"; }));
    EXPECT_EQ(page.text(1001), "down");
}

TEST_F(Poll, AGetNextValueCountsOnlyInTheAskedColumnAndRow)
{
    // The simulator holds no table under noTable and no row after .5 under upNext: the values
    // that follow belong to other objects.
    ASSERT_NO_FATAL_FAILURE(startSim());
    PollPage page;
    auto p = poller(&page);
    p->AddItems(list({"noTable"}), 0);
    CIniContentsContainer row = list({"upNext"}, 5);
    p->AddItems(row, 0);
    p->Poll();
    ASSERT_TRUE(waitFor([&] { return relay->requests.size() == 1 && idle(*p); }));
    EXPECT_EQ(relay->requests[0].oids,
              (QStringList{"1.3.6.1.4.1.32473.99.19.1.1", "1.3.6.1.4.1.32473.99.21.1.1.5"}));
    EXPECT_EQ(page.text(1009), "NA") << "the next table's value is not this one's";
    EXPECT_EQ(page.text(1008), "NA");

    // A hand-made agent answers rows and columns of its choosing.
    const QString column = QStringLiteral("1.3.6.1.4.1.32473.99.19.1.1");
    const QString up = QStringLiteral("1.3.6.1.4.1.32473.99.21.1.1");
    struct Case
    {
        const char *title;
        QString noTableAnswer;
        QString upNextAnswer;
        const char *noTableText;
        const char *upNextText;
    };
    const QList<Case> cases = {
        {"the asked column, the row after the asked instance", column + ".7", up + ".6", "71", "72"},
        {"another column", "1.3.6.1.4.1.32473.99.19.1.2.7", "1.3.6.1.4.1.32473.99.21.1.2.6", "NA", "NA"},
        {"a column whose number begins with the asked one's", "1.3.6.1.4.1.32473.99.19.1.10.7",
         "1.3.6.1.4.1.32473.99.21.1.10.6", "NA", "NA"},
        {"the asked column, another row", column + ".7.2", up + ".7", "71", "NA"},
        {"the asked column, below the row", column, up + ".6.1", "NA", "NA"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        for (int id : {1008, 1009})
            static_cast<QLineEdit *>(childById(&page, id))->setText("old");
        relay->answer = [&](const snmpwire::Request &r) {
            return QList<QByteArray>{handMade(r, {{c.noTableAnswer, 71}, {c.upNextAnswer, 72}})};
        };
        const qsizetype before = relay->requests.size();
        p->Poll();
        // The count grows by exactly one, because both variables travel in one get-next.
        ASSERT_TRUE(waitFor([&] { return relay->requests.size() == before + 1 && page.text(1008) != "old"; }));
        EXPECT_EQ(page.text(1009), c.noTableText);
        EXPECT_EQ(page.text(1008), c.upNextText);
    }
}

TEST_F(Poll, AnOutstandingRequestIsNotSentAgain)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    // Restarted with 600, as in each test here that waits out an unanswered request.
    startEngine(600);
    relay->drop = [](int n) { return n == 1; }; // the first get is held
    PollPage page;
    auto p = poller(&page);
    p->AddItems(list({"number", "firstRow"}), 1);
    p->Poll();
    // The get-next is answered while the held get keeps kind 1 busy.
    ASSERT_TRUE(waitFor([&] { return relay->requests.size() == 2 && p->IsReady(0); }));
    EXPECT_FALSE(p->IsReady(1));
    // Only the get-next goes out again: the third request is 0xA1, and no second get is sent while
    // the first is still out.
    p->Poll();
    ASSERT_TRUE(waitFor([&] { return relay->requests.size() == 3 && p->IsReady(0); }));
    EXPECT_EQ(relay->requests[2].pduTag, 0xA1);
    // The held get times out; its control keeps its text, and the next poll sends it again.
    ASSERT_TRUE(waitFor([&] { return p->IsReady(1); }));
    EXPECT_EQ(page.text(1002), "old");
    p->Poll();
    ASSERT_TRUE(waitFor([&] { return page.text(1002) == "42"; }));
    EXPECT_EQ(relay->requests[3].pduTag, 0xA0);
}

TEST_F(Poll, SilentDeviceKeepsControlsAndIsAskedAgain)
{
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options().drop()));
    startEngine(600);
    PollPage page;
    auto p = poller(&page);
    p->AddItems(list({"number", "firstRow"}), 1);
    // Each round sends both the get and the get-next, two requests per round, although the round
    // before got no answer. Each round then waits until both requests have ended.
    for (int round = 1; round <= 2; ++round) {
        p->Poll();
        ASSERT_TRUE(waitFor([&] { return relay->requests.size() == 2 * round; }));
        ASSERT_TRUE(waitFor([&] { return idle(*p); }));
    }
    EXPECT_EQ(page.text(1002), "old");
    EXPECT_EQ(page.text(1005), "old");
    EXPECT_TRUE(told.notices.isEmpty());
}

TEST_F(Poll, ErrorAnswerChangesNothingOfItsRequest)
{
    // genErr on number's OID fails the whole get of state and number, so both edits keep "old".
    // The separate get-next still fills 1005 with 77, and no notice is raised.
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options().error("1.3.6.1.4.1.32473.99.2", "genErr")));
    PollPage page;
    auto p = poller(&page);
    p->AddItems(list({"state", "number", "firstRow"}), 1);
    p->Poll();
    ASSERT_TRUE(waitFor([&] { return page.text(1005) == "77" && idle(*p); }));
    EXPECT_EQ(page.text(1001), "old");
    EXPECT_EQ(page.text(1002), "old");
    EXPECT_TRUE(told.notices.isEmpty());
}

TEST_F(Poll, UndefinedVariablesSendNothing)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    PollPage page;
    auto p = poller(&page);
    p->AddItems(list({"nothing", "neither"}), 1);
    p->Poll();
    // Both names are undefined, so the lists hold only emptied elements and no request goes out
    // within 300 ms.
    waitFor([] { return false; }, 300);
    EXPECT_TRUE(relay->requests.isEmpty());
    EXPECT_TRUE(idle(*p));
}

TEST_F(Poll, PastTwentyFiveOfAKindOnlyTheFirstGo)
{
    PollPage page;
    CPollData p(&page);
    QStringList names;
    // Thirty alternating names make one get list, and AddItems keeps the first 25. The get-next
    // list is counted separately, so its one item is still taken. No simulator runs here; only the
    // lists are checked.
    for (int i = 0; i < 30; ++i)
        names << (i % 2 ? "number" : "state");
    p.AddItems(list(names), 1);
    p.AddItems(list({"firstRow"}), 0);
    EXPECT_EQ(p.SentItems(1).size(), 25u);
    EXPECT_EQ(p.SentItems(0).size(), 1u);
}

TEST_F(Poll, NothingReachesADeletedOwner)
{
    // Answers are delayed by 300 ms so they are still in flight when the page is deleted.
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options().delay(300)));
    auto page = std::make_unique<PollPage>();
    auto p = poller(page.get());
    p->AddItems(list({"number", "firstRow"}), 1);
    p->Poll();
    ASSERT_TRUE(waitFor([&] { return relay->requests.size() == 2; }));
    page.reset(); // the answers are on their way
    waitFor([] { return false; }, 900);
    // With its owner gone, Poll sends nothing, so the relay's count stays at 2.
    p->Poll();
    waitFor([] { return false; }, 300);
    EXPECT_EQ(relay->requests.size(), 2);

    // A poller deleted with its requests out hears nothing more either.
    PollPage other;
    auto q = poller(&other);
    q->AddItems(list({"number"}), 1);
    q->Poll();
    ASSERT_TRUE(waitFor([&] { return relay->requests.size() == 3; }));
    // The poller is deleted while its request is out. The 900 ms wait gives the delayed answer
    // time to arrive, and other's edit must still read "old".
    q.reset();
    waitFor([] { return false; }, 900);
    EXPECT_EQ(other.text(1002), "old");
}

TEST_F(Poll, HandMadeAnswersWithExtraOrMissingBindings)
{
    PollPage page;
    CPollData p(&page);
    p.AddItems(list({"state", "number"}), 1);
    // Builds an answer of INT bindings. The leading ones take the OIDs of the sent get items in
    // order, and any beyond those keep state's OID from value().
    auto answer = [&](const QList<QByteArray> &values) {
        Pdu pdu;
        for (qsizetype i = 0; i < values.size(); ++i) {
            Vb vb = value(SNMP_SYNTAX_INT, values[i]);
            if (i < qsizetype(p.SentItems(1).size()))
                vb.set_oid(Oid(p.SentItems(1)[std::size_t(i)].GetOid()));
            pdu.append_vb(vb);
        }
        return pdu;
    };
    // Extra bindings are ignored.
    EXPECT_EQ(p.ProcessResponse(1, answer({"1", "5", "9"})), 1);
    EXPECT_EQ(page.text(1001), "up");
    EXPECT_EQ(page.text(1002), "5");
    // A missing binding leaves its control.
    EXPECT_EQ(p.ProcessResponse(1, answer({"2"})), 1);
    EXPECT_EQ(page.text(1001), "down");
    EXPECT_EQ(page.text(1002), "5");
    // An error status shows nothing.
    Pdu failed = answer({"1", "6"});
    failed.set_error_status(2, 1);
    EXPECT_EQ(p.ProcessResponse(1, failed), 0);
    EXPECT_EQ(page.text(1001), "down");

    // Cleared values: "NA" only on a page that asks for it.
    p.ClearValues();
    EXPECT_EQ(page.text(1001), "down");
    page.clears = true;
    p.ClearValues();
    EXPECT_EQ(page.text(1001), "NA");
    EXPECT_EQ(page.text(1002), "NA");
    EXPECT_EQ(page.text(1003), "old");
}

} // namespace
