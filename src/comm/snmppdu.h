// One SNMP PDU as the console builds and reads it: type, target, community, request id, error
// fields and variable bindings. Values travel as bytes: numbers (INTEGER, Counter32, Gauge32,
// TimeTicks, UInteger32, Counter64) as decimal text, OCTET STRING and Opaque as their octets,
// IpAddress and OBJECT IDENTIFIER as dotted text, BIT STRING and NsapAddress as hexadecimal text;
// get and get-next bindings carry the empty value with syntax 5.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <cstdint>

// PDU types.
constexpr int SNMP_PDU_GET = 160;
constexpr int SNMP_PDU_GETNEXT = 161;
constexpr int SNMP_PDU_RESPONSE = 162;
constexpr int SNMP_PDU_SET = 163;

// Syntaxes (BER tags).
constexpr int SNMP_SYNTAX_INT = 2;
constexpr int SNMP_SYNTAX_BITS = 3;
constexpr int SNMP_SYNTAX_OCTETS = 4;
constexpr int SNMP_SYNTAX_NULL = 5;
constexpr int SNMP_SYNTAX_OID = 6;
constexpr int SNMP_SYNTAX_IPADDR = 64;
constexpr int SNMP_SYNTAX_CNTR32 = 65;
constexpr int SNMP_SYNTAX_GAUGE32 = 66;
constexpr int SNMP_SYNTAX_TIMETICKS = 67;
constexpr int SNMP_SYNTAX_OPAQUE = 68;
constexpr int SNMP_SYNTAX_NSAPADDR = 69;
constexpr int SNMP_SYNTAX_CNTR64 = 70;
constexpr int SNMP_SYNTAX_UINT32 = 71;

// Error statuses of SNMPv1.
constexpr int SNMP_ERROR_NOERROR = 0;
constexpr int SNMP_ERROR_TOOBIG = 1;
constexpr int SNMP_ERROR_NOSUCHNAME = 2;
constexpr int SNMP_ERROR_BADVALUE = 3;
constexpr int SNMP_ERROR_READONLY = 4;
constexpr int SNMP_ERROR_GENERR = 5;

// Bounds of what a PDU holds, whether built here or read from an answer.
constexpr int SNMP_MAX_OID_LEN = 128;     // sub-identifiers of one OID
constexpr int SNMP_MAX_VALUE_LEN = 65535; // octets of one value
constexpr int SNMP_MAX_VARBINDS = 1024;   // bindings of one PDU

class CSnmp_pdu
{
public:
    struct Varbind
    {
        QString oid;      // dotted, no leading '.'
        QByteArray value; // wire form, see above
        int syntax = SNMP_SYNTAX_NULL;
    };

    void SetPduType(int type) { m_type = type; }
    int GetPduType() const { return m_type; }
    void SetIPAddress(const QString &address) { m_address = address; }
    QString GetIPAddress() const { return m_address; }
    void SetCommunity(const QString &community) { m_community = community; }
    QString GetCommunity() const { return m_community; }
    void SetRequestId(std::uint32_t id) { m_requestId = id; }
    std::uint32_t GetRequestId() const { return m_requestId; }

    // Non-zero = added. The value is text (each character one octet, as the console's strings
    // hold wire values) or bytes with a length; a value that the syntax cannot carry (a number
    // that is no number, an address that is no address, an unknown syntax) is refused.
    int AddToVbItem(const QString &oid, const QString &value, int syntax);
    int AddToVbItem(const QString &oid, const QByteArray &value, int syntax, int length);

    int GetVarbindCount() const { return int(m_varbinds.size()); }
    // Out-of-range indexes give an empty OID, an empty value, length 0 and syntax 0.
    QString GetVbItemOid(int index) const;
    QByteArray GetVbItemValue(int index) const;
    int GetVbItemDataLength(int index) const;
    int GetVbItemSyntax(int index) const;

    int GetErrStat() const { return m_errStat; }
    int GetErrIndex() const { return m_errIndex; } // 1-based; 0 when no binding is named
    int GetErrComm() const { return m_errComm; }   // the library's failure code, 0 for none

    // For the engine that fills a PDU from an answer or a failure.
    void SetErrors(int status, int index, int libraryCode);
    void ClearVarbinds() { m_varbinds.clear(); }
    void ReserveVarbinds(int count) { m_varbinds.reserve(count); }
    // Appends a binding as it is, unchecked: the caller has bounded it (an answer as received, a
    // request binding built from parts the caller has checked).
    void AppendReceived(const Varbind &vb) { m_varbinds.push_back(vb); }
    const QVector<Varbind> &Varbinds() const { return m_varbinds; }

    // Reads a dotted OID ("1.3.6.1" or ".1.3.6.1"): 2 to SNMP_MAX_OID_LEN sub-identifiers of
    // 32 bits each. False for anything else.
    static bool ParseOid(const QString &text, QVector<std::uint32_t> &out);
    // The same into a fixed buffer: the count of sub-identifiers, or -1.
    static int ParseOid(QStringView text, std::uint32_t (&out)[SNMP_MAX_OID_LEN]);
    // Checks a value against its syntax as AddToVbItem does.
    static bool ValueFitsSyntax(const QByteArray &value, int syntax);

private:
    int m_type = SNMP_PDU_GET;
    QString m_address;
    QString m_community;
    std::uint32_t m_requestId = 0;
    int m_errStat = 0;
    int m_errIndex = 0;
    int m_errComm = 0;
    QVector<Varbind> m_varbinds;
};
