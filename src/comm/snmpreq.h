// One SNMP get, get-next or set request built from MIB object names, split into a chain of parts of
// at most the session's maximum bindings each (one PDU per part).
#pragma once

#include "comm/snmppdu.h"

#include <QList>
#include <QString>
#include <cstdint>

class CSnmpRequest;

// Who the answer of a binding is for: a bound control of a window, a collector's table. A session
// hands a request's outcome to the receiver of its first binding.
class SnmpReceiver
{
public:
    virtual ~SnmpReceiver() = default;
    // An answered request (its head); the receiver owns it from now on: it deletes it, or queues
    // it again for a walk's next row.
    virtual void takeAnswer(CSnmpRequest *head);
    // A request let go unanswered (refused, failed, timed out, or a walk the agent ended), just
    // before it is deleted; its answered parts carry their answers.
    virtual void requestDropped(const CSnmpRequest *head);
};

// What a request reads from the session that makes it. The window's SNMP session implements it.
class CSnmpRequestOwner
{
public:
    virtual ~CSnmpRequestOwner() = default;
    // The target of requests made from now on: "address" or "address:port", and the community.
    virtual QString GetTargetAddress() const = 0;
    virtual QString GetTargetCommunity() const = 0;
    // Bindings one PDU may carry.
    virtual int GetMaxVarbinds() const = 0;
};

class CSnmpRequest
{
public:
    // The first and only part: its own head, no delays, a PDU of the given type for the session's
    // current target and community, stamped with this part's request id.
    CSnmpRequest(CSnmpRequestOwner *session, int pduType, int userValue);
    // Deletes the PDU and every following part; a part is also taken out of its chain.
    ~CSnmpRequest();
    CSnmpRequest(const CSnmpRequest &) = delete;
    CSnmpRequest &operator=(const CSnmpRequest &) = delete;

    // Adds one binding of the object `name` (or, for "Before" and "After", a delay in
    // milliseconds taken from value). instance, when not empty, replaces the OID's trailing ".0"
    // and begins with its own '.'. A set converts value from display to wire form by the
    // object's dictionary type. A failure is told as a notice about the receiver; false when
    // nothing was added.
    bool AddVarbind(const QString &name, SnmpReceiver *receiver, const QString &value = QString(),
                    const QString &instance = QString());
    // A walk's binding of the table column `name` at the row instance: an empty instance names
    // the column itself (its OID less the trailing ".0"), so that a get-next answers its first
    // row, a row at instance 0 included.
    bool AddColumnVarbind(const QString &name, SnmpReceiver *receiver, const QString &instance);
    // A get or get-next binding of an OID the caller has already read from the dictionary; false,
    // and no notice, when it is no OID. checked: the caller vouches that it is one, no leading
    // '.' (a walk checks its columns once, and each answered instance once), so it is not read again.
    bool AddOidVarbind(const QString &oid, SnmpReceiver *receiver, bool checked = false);
    // Starts a new part when this part holds bindings and n more would exceed the maximum.
    void MakeRoom(int n);
    // Closes this part when it holds any binding, so the next binding starts a new PDU.
    void StartNewPart();

    CSnmpRequestOwner *GetSession() const { return m_session; }
    int GetPduType() const { return m_type; }
    CSnmp_pdu &GetPdu() { return m_pdu; }
    const CSnmp_pdu &GetPdu() const { return m_pdu; }
    // The receiver of each binding of this part, in binding order (entries may be null).
    const QList<SnmpReceiver *> &GetReceivers() const { return m_receivers; }
    CSnmpRequest *GetNextPart() const { return m_next; }
    CSnmpRequest *GetHead() const { return m_head; }
    int GetBeforeDelay() const { return m_before; }
    int GetAfterDelay() const { return m_after; }
    const QString &GetRowText() const { return m_rowText; }
    void SetRowText(const QString &text) { m_rowText = text; }
    int GetUserValue() const { return m_userValue; }
    void SetUserValue(int value) { m_userValue = value; }
    int GetMaxVarbinds() const { return m_max; }
    // The number that identifies this part; its PDU carries it as request id.
    std::uint32_t GetRequestId() const { return m_id; }

    // The live part with that request id; null when no part has it (answered and deleted,
    // never made, or a stray number).
    static CSnmpRequest *FindPart(std::uint32_t requestId);

private:
    // A part made by a split: copies the settings of `full`, takes no bindings yet.
    CSnmpRequest(const CSnmpRequest &full, int);
    void Split();
    void NewPdu();
    bool AddBinding(const QString &name, SnmpReceiver *receiver, const QString &value,
                    const QString &instance, bool columnStart);
    static std::uint32_t RegisterPart(CSnmpRequest *part);

    CSnmpRequestOwner *m_session = nullptr;
    CSnmp_pdu m_pdu;
    QList<SnmpReceiver *> m_receivers;
    CSnmpRequest *m_next = nullptr;
    CSnmpRequest *m_head = nullptr;
    QString m_rowText;
    int m_type = SNMP_PDU_GET;
    int m_before = 0;
    int m_after = 0;
    int m_userValue = 0;
    int m_max = 10;
    std::uint32_t m_id = 0;
    QString m_address;
    QString m_community;
};
