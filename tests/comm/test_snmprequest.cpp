// Requests built from object names: splitting into parts, delays, dictionary look-ups, set
// syntaxes, and the PDU's refusal of values its syntax cannot carry.
#include "comm/noticerecorder.h"
#include "comm/snmppdu.h"
#include "comm/snmpreq.h"
#include "support/programfolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Stands in for the owner a request asks for its target and its binding limit; a limit of 10
// bindings per PDU is what makes every split in these tests happen at 10, so 25 bindings come out
// as 10, 10 and 5.
class FakeSession : public CSnmpRequestOwner
{
public:
    QString GetTargetAddress() const override { return address; }
    QString GetTargetCommunity() const override { return community; }
    int GetMaxVarbinds() const override { return 10; }
    QString address = QStringLiteral("127.0.0.1:1161");
    QString community = QStringLiteral("private");
};

class RequestTest : public ProgramFolderTest
{
protected:
    // Each test starts from a program folder with tracing off and an Object-Id dictionary of its
    // own, so look-ups never depend on an installed dictionary.
    void SetUp() override
    {
        // Each entry gives an OID ending in .0, a W, and a type number with optional extras; the
        // cases below tie type 13 to TimeTicks, 14 to OCTET STRING, 15 to Gauge32, and the
        // up(1),down(2) labels of type 2 to integer values.
        useProgramFolder("[Trace]\nTraceLevel=0\n",
                         "[Object-Id]\n"
                         "sysName=1.3.6.1.2.1.1.5.0 W 14,255\n"
                         "sysUpTime=1.3.6.1.2.1.1.3.0 W 13\n"
                         "ifAdminStatus=1.3.6.1.2.1.2.2.1.7.0 W 2,up(1),down(2)\n"
                         "gaugeObject=1.3.6.1.4.1.32473.9.1.0 W 15\n"
                         "macObject=1.3.6.1.4.1.32473.9.2.0 W 17,6\n"
                         "dateObject=1.3.6.1.4.1.32473.9.3.0 W 25\n"
                         "addressObject=1.3.6.1.4.1.32473.9.4.0 W 64\n");
    }

    // Shared by every request a test builds; requests take its address and community when they are
    // created, as SplitMovesRowTextAndKeepsTargetOfCreation checks.
    FakeSession session;
    // Collects the notices raised by requests and by the dictionary; EdgeCases clears it before
    // each case so messages of one case cannot leak into the next.
    NoticeRecorder told;
};

// Walks from the head through GetNextPart until null, so the vector is head first; the request
// passed in only supplies GetHead.
std::vector<CSnmpRequest *> partsOf(CSnmpRequest *last)
{
    std::vector<CSnmpRequest *> parts;
    for (CSnmpRequest *p = last->GetHead(); p; p = p->GetNextPart())
        parts.push_back(p);
    return parts;
}

// One call of AddVarbind, repeated `times` times; a null value or instance is passed as an empty
// QString, which is how a binding without a value or without an instance suffix is added. Before
// and After are not objects: they set the delays of parts, as the cases show.
struct Add
{
    const char *name;
    const char *value = nullptr;
    const char *instance = nullptr;
    int times = 1;
};

// sizes, before and after are indexed by part, so each must hold one entry per expected part; only
// sizes is asserted against the real part count.
struct RequestCase
{
    const char *title;
    int type;
    std::vector<Add> adds;
    std::vector<int> sizes;       // bindings per part, head first
    std::vector<int> before;      // before delay per part
    std::vector<int> after;       // after delay per part
    QStringList messages = {};    // notices about the binding, in order
    // When null, the head's first binding is not checked and syntax and value are ignored.
    const char *oid = nullptr;    // first binding of the head, when checked
    int syntax = -1;
    QByteArray value = {};        // its wire value (checked with the syntax)
};

TEST_F(RequestTest, EdgeCases)
{
    // Worked splits: three bindings and then Before 200 close the first part at 3, and the next
    // twelve fill a part of 10 and one of 2, both keeping 200; After 300 after two bindings delays
    // only the part of 1 it opens. The TimeTicks case converts 300:0:0 as 300 h × 3600 s × 100 =
    // 108000000 hundredths. A refused name or value leaves one empty part, not none.
    const std::vector<RequestCase> cases = {
        {"twenty-five objects give parts of 10, 10 and 5", SNMP_PDU_GET, {{"sysName", nullptr, nullptr, 25}},
         {10, 10, 5}, {0, 0, 0}, {0, 0, 0}, {}, "1.3.6.1.2.1.1.5.0", SNMP_SYNTAX_NULL, QByteArray()},
        {"Before 500 in front gives one part that waits", SNMP_PDU_GET, {{"Before", "500"}, {"sysName"}},
         {1}, {500}, {0}, {}},
        {"Before after three objects closes the part; later parts keep the delay", SNMP_PDU_GET,
         {{"sysName", nullptr, nullptr, 3}, {"Before", "200"}, {"sysName", nullptr, nullptr, 12}},
         {3, 10, 2}, {0, 200, 200}, {0, 0, 0}, {}},
        {"After applies to the part it opens", SNMP_PDU_GET,
         {{"sysName", nullptr, nullptr, 2}, {"After", "300"}, {"sysName"}}, {2, 1}, {0, 0}, {0, 300}, {}},
        {"a delay that is no number is no delay", SNMP_PDU_GET, {{"Before", "soon"}, {"sysName"}}, {1}, {0}, {0}, {}},
        {"a name missing from the dictionary adds nothing", SNMP_PDU_GET, {{"noSuchObject"}}, {0}, {0}, {0},
         {QStringLiteral("Object noSuchObject not defined"),
          QStringLiteral("Can't translate object name 'noSuchObject' to object id")}},
        {"an instance suffix replaces the trailing .0", SNMP_PDU_GET, {{"ifAdminStatus", nullptr, ".3.7"}}, {1},
         {0}, {0}, {}, "1.3.6.1.2.1.2.2.1.7.3.7", SNMP_SYNTAX_NULL, QByteArray()},
        {"a set of type 13 travels as TimeTicks in hundredths", SNMP_PDU_SET, {{"sysUpTime", "300:0:0"}}, {1}, {0},
         {0}, {}, "1.3.6.1.2.1.1.3.0", SNMP_SYNTAX_TIMETICKS, "108000000"},
        {"a set of type 15 travels as Gauge32", SNMP_PDU_SET, {{"gaugeObject", "4000000000"}}, {1}, {0}, {0}, {},
         "1.3.6.1.4.1.32473.9.1.0", SNMP_SYNTAX_GAUGE32, "4000000000"},
        {"a set of type 14 travels as OCTET STRING", SNMP_PDU_SET, {{"sysName", "ctv-7"}}, {1}, {0}, {0}, {},
         "1.3.6.1.2.1.1.5.0", SNMP_SYNTAX_OCTETS, "ctv-7"},
        {"a set of a MAC address travels as its six octets", SNMP_PDU_SET, {{"macObject", "00-10-A4-01-02-FF"}},
         {1}, {0}, {0}, {}, "1.3.6.1.4.1.32473.9.2.0", SNMP_SYNTAX_OCTETS,
         QByteArray::fromHex("0010a40102ff")},
        {"a label of an integer is set as its number", SNMP_PDU_SET, {{"ifAdminStatus", "down", ".4"}}, {1}, {0},
         {0}, {}, "1.3.6.1.2.1.2.2.1.7.4", SNMP_SYNTAX_INT, "2"},
        {"an IpAddress is set from its dotted text", SNMP_PDU_SET, {{"addressObject", "10.1.2.3"}}, {1}, {0}, {0},
         {}, "1.3.6.1.4.1.32473.9.4.0", SNMP_SYNTAX_IPADDR, "10.1.2.3"},
        {"an integer that is no number is refused by the PDU", SNMP_PDU_SET, {{"ifAdminStatus", "sideways"}}, {0},
         {0}, {0}, {QStringLiteral("Can't create a variable binding for 'ifAdminStatus'")}},
        {"an address that is no address is refused by the PDU", SNMP_PDU_SET, {{"addressObject", "10.1.2"}}, {0},
         {0}, {0}, {QStringLiteral("Can't create a variable binding for 'addressObject'")}},
    };

    for (const RequestCase &c : cases) {
        SCOPED_TRACE(c.title);
        told.clear();
        SnmpReceiver receiver;
        // Heap allocated because splitting adds parts ahead of this one and the whole chain is
        // freed through its head at the end of the case; user value 7 is checked on every part, so
        // parts made by a split inherit it.
        auto *request = new CSnmpRequest(&session, c.type, 7);
        CSnmpRequest *creator = request;
        for (const Add &a : c.adds)
            for (int i = 0; i < a.times; ++i)
                request->AddVarbind(QString::fromLatin1(a.name), &receiver,
                                    a.value ? QString::fromLatin1(a.value) : QString(),
                                    a.instance ? QString::fromLatin1(a.instance) : QString());

        // Collected only after all adds, since each add may open a new part.
        const auto parts = partsOf(creator);
        ASSERT_EQ(parts.size(), c.sizes.size());
        // A split is expected to insert new parts before the creator, so the object the caller
        // holds ends the chain while the head changes.
        EXPECT_EQ(parts.back(), creator) << "the creator's object stays last";
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i]->GetPdu().GetVarbindCount(), c.sizes[i]) << "part " << i;
            // One receiver entry per binding of the part, so an empty part has an empty list.
            EXPECT_EQ(parts[i]->GetReceivers(), QList<SnmpReceiver *>(c.sizes[i], &receiver)) << "part " << i;
            EXPECT_EQ(parts[i]->GetBeforeDelay(), c.before[i]) << "part " << i;
            EXPECT_EQ(parts[i]->GetAfterDelay(), c.after[i]) << "part " << i;
            EXPECT_EQ(parts[i]->GetHead(), parts.front());
            EXPECT_EQ(parts[i]->GetUserValue(), 7);
            EXPECT_EQ(parts[i]->GetPdu().GetPduType(), c.type);
            // Each part has its own request id, equal to its PDU's, and FindPart must return that
            // part for it.
            EXPECT_EQ(parts[i]->GetPdu().GetRequestId(), parts[i]->GetRequestId());
            EXPECT_EQ(CSnmpRequest::FindPart(parts[i]->GetRequestId()), parts[i]);
        }
        EXPECT_EQ(told.texts(), c.messages);
        for (const SnmpNotice &notice : told.notices) {
            // The dictionary's own notice is about no binding; the request's is about its receiver.
            const bool dictionary = notice.text.startsWith(QLatin1String("Object "));
            EXPECT_EQ(notice.about, dictionary ? nullptr : &receiver) << notice.text.toStdString();
        }
        // Only the head's first binding is inspected; for a GET the value is empty with NULL
        // syntax, and the data length must equal the expected byte count, e.g. 9 for "108000000".
        if (c.oid) {
            const CSnmp_pdu &pdu = parts.front()->GetPdu();
            EXPECT_EQ(pdu.GetVbItemOid(0), QString::fromLatin1(c.oid));
            EXPECT_EQ(pdu.GetVbItemSyntax(0), c.syntax);
            EXPECT_EQ(pdu.GetVbItemValue(0), c.value);
            EXPECT_EQ(pdu.GetVbItemDataLength(0), c.value.size());
        }
        // Deleting a part also removes the parts after it, as
        // DeletedPartsAreNoLongerFoundAndLeaveTheChain shows, so deleting the head frees the whole
        // chain, creator included.
        delete creator->GetHead();
    }
}

// The text is read day first, with a comma before an unpadded time and spaces allowed; the
// expected octets are year 2000 as 07 d0, then month 1, day 2, hour 13 (0d), minute 5 and second
// 9, the start of an SNMP DateAndTime. Only that prefix is checked, so what follows the seconds is
// left open.
TEST_F(RequestTest, DateAndTimeIsSetAsOctetString)
{
    // A request on the stack is enough because one binding never splits; a null receiver is
    // accepted.
    CSnmpRequest request(&session, SNMP_PDU_SET, 0);
    ASSERT_TRUE(request.AddVarbind(QStringLiteral("dateObject"), nullptr, QStringLiteral("2/1/2000 , 13:5:9 ")));
    const CSnmp_pdu &pdu = request.GetPdu();
    EXPECT_EQ(pdu.GetVbItemSyntax(0), SNMP_SYNTAX_OCTETS);
    EXPECT_TRUE(pdu.GetVbItemValue(0).startsWith(QByteArray::fromHex("07d001020d0509")));
}

TEST_F(RequestTest, SplitMovesRowTextAndKeepsTargetOfCreation)
{
    // Eleven bindings exceed the session's limit of 10, so a head part is created in front of the
    // creator.
    auto *creator = new CSnmpRequest(&session, SNMP_PDU_SET, 3);
    creator->SetRowText(QStringLiteral("1\tname"));
    session.address = QStringLiteral("127.0.0.9"); // later target changes do not reach the request
    for (int i = 0; i < 11; ++i)
        creator->AddVarbind(QStringLiteral("sysName"), nullptr, QStringLiteral("x"));
    CSnmpRequest *head = creator->GetHead();
    ASSERT_NE(head, creator);
    // The row text set on the creator moves to the head at the split and the creator's is cleared,
    // so only one part carries it.
    EXPECT_EQ(head->GetRowText(), QStringLiteral("1\tname"));
    EXPECT_TRUE(creator->GetRowText().isEmpty());
    for (CSnmpRequest *p = head; p; p = p->GetNextPart()) {
        // Every part, including those made after the address changed, must still target the
        // address and community read when the creator was built.
        EXPECT_EQ(p->GetPdu().GetIPAddress(), QStringLiteral("127.0.0.1:1161"));
        EXPECT_EQ(p->GetPdu().GetCommunity(), QStringLiteral("private"));
    }
    delete head;
}

TEST_F(RequestTest, DeletedPartsAreNoLongerFoundAndLeaveTheChain)
{
    // 25 bindings split into parts of 10, 10 and 5.
    auto *creator = new CSnmpRequest(&session, SNMP_PDU_GET, 0);
    for (int i = 0; i < 25; ++i)
        creator->AddVarbind(QStringLiteral("sysName"), nullptr);
    auto parts = partsOf(creator);
    ASSERT_EQ(parts.size(), 3u);
    // Ids are saved first because the part pointers dangle after the deletes.
    const std::uint32_t middle = parts[1]->GetRequestId();
    const std::uint32_t last = parts[2]->GetRequestId();

    delete parts[1]; // a failed part goes with the parts after it
    EXPECT_EQ(CSnmpRequest::FindPart(middle), nullptr);
    EXPECT_EQ(CSnmpRequest::FindPart(last), nullptr);
    // Removing the middle part cuts the chain in front of it, so the head's next pointer is
    // cleared rather than left dangling.
    EXPECT_EQ(parts[0]->GetNextPart(), nullptr);
    EXPECT_EQ(CSnmpRequest::FindPart(parts[0]->GetRequestId()), parts[0]);

    const std::uint32_t first = parts[0]->GetRequestId();
    delete parts[0];
    EXPECT_EQ(CSnmpRequest::FindPart(first), nullptr);
    // Once all parts are gone, no part is registered under id 0 either.
    EXPECT_EQ(CSnmpRequest::FindPart(0), nullptr);
}

// What a PDU accepts for each syntax: the values the console's conversions produce, and nothing a
// syntax cannot carry (a refused binding is reported instead of being sent as garbage).
TEST(SnmpPdu, AddToVbItemChecksValueAgainstSyntax)
{
    // Each row adds one binding to a fresh PDU and checks both the return and the binding count,
    // so a refused value must leave no binding behind.
    struct Case
    {
        const char *oid;
        QByteArray value;
        int syntax;
        bool accepted;
    };
    // One byte past SNMP_MAX_VALUE_LEN, the shortest OCTET STRING that must be refused.
    const QByteArray big(SNMP_MAX_VALUE_LEN + 1, 'x');
    // Worked limits: INT takes -2147483648 but not 2147483648; TimeTicks takes 4294967295 while
    // Gauge32 refuses one more; Counter32 refuses -1; Counter64 takes 18446744073709551615 but not
    // one more. An IpAddress needs four numbers up to 255, and 010 passes while 0001 does not.
    // BITS takes hex pairs in either case. Syntaxes 25 and 0 are refused, as are OIDs with an
    // empty arc, an arc of 4294967296, a single arc or none; a leading dot is accepted.
    const std::vector<Case> cases = {
        {"1.3.6.1.2.1.1.5.0", "", SNMP_SYNTAX_NULL, true},
        {".1.3.6.1.2.1.1.5.0", "", SNMP_SYNTAX_NULL, true},
        {"1.3.6.1.2.1.1.5.0", QByteArray("a\0b", 3), SNMP_SYNTAX_OCTETS, true},
        {"1.3.6.1.2.1.1.5.0", big, SNMP_SYNTAX_OCTETS, false},
        {"1.3.6.1.2.1.1.7.0", "-2147483648", SNMP_SYNTAX_INT, true},
        {"1.3.6.1.2.1.1.7.0", "2147483648", SNMP_SYNTAX_INT, false},
        {"1.3.6.1.2.1.1.7.0", "12abc", SNMP_SYNTAX_INT, false},
        {"1.3.6.1.2.1.1.7.0", "", SNMP_SYNTAX_INT, false},
        {"1.3.6.1.2.1.1.3.0", "4294967295", SNMP_SYNTAX_TIMETICKS, true},
        {"1.3.6.1.2.1.1.3.0", "4294967296", SNMP_SYNTAX_GAUGE32, false},
        {"1.3.6.1.2.1.1.3.0", "-1", SNMP_SYNTAX_CNTR32, false},
        {"1.3.6.1.2.1.1.3.0", "18446744073709551615", SNMP_SYNTAX_CNTR64, true},
        {"1.3.6.1.2.1.1.3.0", "18446744073709551616", SNMP_SYNTAX_CNTR64, false},
        {"1.3.6.1.2.1.4.20.1.1.0", "192.168.0.1", SNMP_SYNTAX_IPADDR, true},
        {"1.3.6.1.2.1.4.20.1.1.0", "192.168.0.256", SNMP_SYNTAX_IPADDR, false},
        {"1.3.6.1.2.1.4.20.1.1.0", "1.2.3.4.5", SNMP_SYNTAX_IPADDR, false},
        {"1.3.6.1.2.1.4.20.1.1.0", "010.0.0.1", SNMP_SYNTAX_IPADDR, true},
        {"1.3.6.1.2.1.4.20.1.1.0", "0001.2.3.4", SNMP_SYNTAX_IPADDR, false},
        {"1.3.6.1.2.1.1.2.0", "1.3.6.1.4.1.32473", SNMP_SYNTAX_OID, true},
        {"1.3.6.1.2.1.1.2.0", "1.3.x", SNMP_SYNTAX_OID, false},
        {"1.3.6.1.2.1.1.2.0", "0A0b", SNMP_SYNTAX_BITS, true},
        {"1.3.6.1.2.1.1.2.0", "0G", SNMP_SYNTAX_BITS, false},
        {"1.3.6.1.2.1.1.2.0", "1", 25, false},
        {"1.3.6.1.2.1.1.2.0", "1", 0, false},
        {"1..3.6", "", SNMP_SYNTAX_NULL, false},
        {"1.3.6.4294967296", "", SNMP_SYNTAX_NULL, false},
        {"1", "", SNMP_SYNTAX_NULL, false},
        {"", "", SNMP_SYNTAX_NULL, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.oid) + " syntax " + std::to_string(c.syntax) + " value "
                     + c.value.left(40).toStdString());
        CSnmp_pdu pdu;
        // The length is passed separately so an OCTET STRING may hold a zero byte, as "a\0b" does;
        // a nonzero return means the binding was added.
        EXPECT_EQ(pdu.AddToVbItem(QString::fromLatin1(c.oid), c.value, c.syntax, int(c.value.size())) != 0,
                  c.accepted);
        EXPECT_EQ(pdu.GetVarbindCount(), c.accepted ? 1 : 0);
    }

    // Starts with two numbers and adds SNMP_MAX_OID_LEN - 1 more, so the OID has SNMP_MAX_OID_LEN
    // + 1 numbers, one more than the PDU takes.
    QString longOid = QStringLiteral("1.3");
    for (int i = 2; i < SNMP_MAX_OID_LEN + 1; ++i)
        longOid += QStringLiteral(".1");
    CSnmp_pdu pdu;
    EXPECT_EQ(pdu.AddToVbItem(longOid, QString(), SNMP_SYNTAX_NULL), 0) << "an OID longer than 128 numbers";
    // The QString overload must turn the value into octets; a euro sign has no single-octet form,
    // so the binding is refused.
    EXPECT_EQ(pdu.AddToVbItem(QStringLiteral("1.3.6.1.2.1.1.5.0"), QStringLiteral("\u20ac"), SNMP_SYNTAX_OCTETS), 0)
        << "a character that is no octet";
    // Both bindings were refused, so indexes 5 and -1 are out of range; the getters must give an
    // empty OID and syntax 0 instead of failing.
    EXPECT_EQ(pdu.GetVbItemOid(5), QString());
    EXPECT_EQ(pdu.GetVbItemSyntax(-1), 0);
}

} // namespace
