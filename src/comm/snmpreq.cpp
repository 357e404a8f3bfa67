/*
 * Builds SNMP get, get-next and set requests from dictionary object names as a chain of parts,
 * each holding one PDU and, index for index, the receiver of each of its bindings. Every part is
 * registered in a process-wide table under a fresh request id, which its PDU carries and FindPart
 * looks up. Each binding added first calls MakeRoom, which may Split the filled PDU off into a new
 * part linked before this object and repoint every part's head. A part's destructor unregisters it
 * and deletes the parts after it, so deleting the head deletes the whole chain.
 */
#include "comm/snmpreq.h"

#include "comm/oiddict.h"
#include "comm/oidtypes.h"
#include "comm/snmpnotice.h"
#include "comm/snmputility.h"
#include "platform/chartext.h"
#include "platform/strings.h"

#include <QRandomGenerator>
#include <unordered_map>

namespace {

// Parts alive, by request id. An answer finds its part only through this table, so a stale or
// forged id can never reach a part that is gone.
std::unordered_map<std::uint32_t, CSnmpRequest *> &liveParts()
{
    // A function-local static, so the table exists before the first part registers, whatever order
    // static objects are set up in.
    static std::unordered_map<std::uint32_t, CSnmpRequest *> parts;
    return parts;
}

// Starts at a random number, so that the ids a run hands out cannot be foreseen.
std::uint32_t lastId = QRandomGenerator::system()->generate();

// The leading decimal number of a delay value; no number or a negative one is no delay.
int delayValue(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == u'-' || t[end] == u'+'))
        ++end;
    // The length test caps the text read at ten characters, sign included. For example, "250ms"
    // reads as 250, "-5" and "abc" give 0, and "99999999999" reads as 9999999999 and is clamped to
    // 0x7FFFFFFF.
    while (end < t.size() && chartext::isDigit(t[end]) && end < 10)
        ++end;
    bool ok = false;
    const long long value = t.left(end).toLongLong(&ok);
    if (!ok || value < 0)
        return 0;
    return int(std::min<long long>(value, 0x7FFFFFFF));
}

void reportName(int stringId, const QString &name, const SnmpReceiver *receiver)
{
    QString text = loadString(stringId);
    // Only the first "%s" is replaced with the object name.
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, name);
    SnmpNotices::tell({text, SnmpNotice::Icon::Exclamation, receiver});
}

} // namespace

void SnmpReceiver::takeAnswer(CSnmpRequest *head)
{
    // Deleting the head also deletes every later part, through the destructor.
    delete head;
}

void SnmpReceiver::requestDropped(const CSnmpRequest *) {}

std::uint32_t CSnmpRequest::RegisterPart(CSnmpRequest *part)
{
    auto &parts = liveParts();
    do {
        // Skips 0 and any id still held by a live part. The counter wraps around at 2^32.
        ++lastId;
    } while (lastId == 0 || parts.count(lastId));
    parts.emplace(lastId, part);
    return lastId;
}

CSnmpRequest *CSnmpRequest::FindPart(std::uint32_t requestId)
{
    auto &parts = liveParts();
    auto it = parts.find(requestId);
    return it == parts.end() ? nullptr : it->second;
}

CSnmpRequest::CSnmpRequest(CSnmpRequestOwner *session, int pduType, int userValue)
    : m_session(session), m_head(this), m_type(pduType), m_userValue(userValue)
{
    if (session) {
        m_max = session->GetMaxVarbinds();
        m_address = session->GetTargetAddress();
        m_community = session->GetTargetCommunity();
    }
    // A maximum below 1 is forced to 1, so every part can take at least one binding.
    if (m_max < 1)
        m_max = 1;
    m_id = RegisterPart(this);
    NewPdu();
}

CSnmpRequest::CSnmpRequest(const CSnmpRequest &full, int)
    : m_session(full.m_session), m_head(full.m_head), m_type(full.m_type), m_before(full.m_before),
      m_after(full.m_after), m_userValue(full.m_userValue), m_max(full.m_max),
      m_address(full.m_address), m_community(full.m_community)
{
    m_id = RegisterPart(this);
}

CSnmpRequest::~CSnmpRequest()
{
    CSnmpRequest *next = m_next;
    m_next = nullptr;
    // The part before this one is cut loose from it, so it never points at freed memory.
    if (m_head && m_head != this) {
        for (CSnmpRequest *p = m_head; p; p = p->m_next) {
            if (p->m_next == this) {
                p->m_next = nullptr;
                break;
            }
        }
    }
    liveParts().erase(m_id);
    m_receivers.clear();
    // The rest of the chain is deleted recursively, one part after another.
    delete next;
}

void CSnmpRequest::NewPdu()
{
    m_pdu = CSnmp_pdu();
    m_pdu.SetPduType(m_type);
    m_pdu.SetIPAddress(m_address);
    m_pdu.SetCommunity(m_community);
    m_pdu.SetRequestId(m_id);
    // A walk builds a request per row: its parts fill without growing.
    m_pdu.ReserveVarbinds(std::min(m_max, 32));
}

void CSnmpRequest::MakeRoom(int n)
{
    // An empty part is never split, so it can take a binding even when n exceeds the maximum. For
    // example, with a maximum of 10 and 10 bindings held, n=1 gives 11 > 10 and the part splits.
    if (m_pdu.GetVarbindCount() > 0 && m_pdu.GetVarbindCount() + n > m_max)
        Split();
}

void CSnmpRequest::StartNewPart()
{
    // Passing the maximum makes any part that holds at least one binding split.
    MakeRoom(m_max);
}

// The filled bindings move to a new part linked in front of this one, so the parts run in the order
// they were filled and the creator's object stays last.
void CSnmpRequest::Split()
{
    auto *part = new CSnmpRequest(*this, 0);
    part->m_pdu = m_pdu;
    // The filled PDU is restamped with the new part's own id. NewPdu then gives this object a
    // fresh PDU that keeps this object's id.
    part->m_pdu.SetRequestId(part->m_id);
    part->m_receivers = m_receivers;
    part->m_rowText = m_rowText;
    m_receivers.clear();
    m_rowText.clear();
    NewPdu();

    part->m_next = this;
    // When this object was the head, the new part becomes the head of every part. Otherwise the
    // new part is spliced in after this object's predecessor.
    if (m_head == this) {
        for (CSnmpRequest *p = part; p; p = p->m_next)
            p->m_head = part;
    } else {
        for (CSnmpRequest *p = m_head; p; p = p->m_next) {
            if (p->m_next == this) {
                p->m_next = part;
                break;
            }
        }
    }
}

bool CSnmpRequest::AddVarbind(const QString &name, SnmpReceiver *receiver, const QString &value,
                              const QString &instance)
{
    if (name == QLatin1String("Before")) {
        StartNewPart();
        m_before = delayValue(value);
        return false;
    }
    if (name == QLatin1String("After")) {
        StartNewPart();
        m_after = delayValue(value);
        return false;
    }
    return AddBinding(name, receiver, value, instance, false);
}

bool CSnmpRequest::AddColumnVarbind(const QString &name, SnmpReceiver *receiver,
                                    const QString &instance)
{
    return AddBinding(name, receiver, QString(), instance, true);
}

bool CSnmpRequest::AddOidVarbind(const QString &oid, SnmpReceiver *receiver, bool checked)
{
    MakeRoom(1);
    // A checked OID skips parsing through AppendReceived while the PDU has room. Otherwise
    // AddToVbItem parses the OID and may refuse it.
    if (checked && m_pdu.GetVarbindCount() < SNMP_MAX_VARBINDS)
        m_pdu.AppendReceived({oid, QByteArray(), SNMP_SYNTAX_NULL});
    else if (!m_pdu.AddToVbItem(oid, QByteArray(), SNMP_SYNTAX_NULL, 0))
        return false;
    // Receivers are kept one-to-one with the bindings, so a binding's index also finds its
    // receiver.
    m_receivers.append(receiver);
    return true;
}

bool CSnmpRequest::AddBinding(const QString &name, SnmpReceiver *receiver, const QString &value,
                              const QString &instance, bool columnStart)
{
    MakeRoom(1);
    QString oid = GetObjectOid(name);
    if (oid.isEmpty()) {
        reportName(32, name, receiver);
        return false;
    }
    if (!instance.isEmpty() || columnStart)
        oid = oid.left(std::max<qsizetype>(0, oid.size() - 2)) + instance;

    int added = 0;
    // A get or get-next sends null values. A set turns the display value into wire form and uses
    // the wire syntax of the object's dictionary type.
    if (m_type == SNMP_PDU_GET || m_type == SNMP_PDU_GETNEXT) {
        added = m_pdu.AddToVbItem(oid, QString(), SNMP_SYNTAX_NULL);
    } else {
        QString wire = value;
        ParseObjectValue(name, wire);
        added = m_pdu.AddToVbItem(oid, wire, OidTypeInfoOf(GetObjectType(name)).wireSyntax);
    }
    if (!added) {
        reportName(33, name, receiver);
        return false;
    }
    m_receivers.append(receiver);
    return true;
}
