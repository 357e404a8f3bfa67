// The poller of one owner (an information page): one get and one get-next request built once from
// its variable lists and sent again whenever it asks, never while the previous one of the same kind
// is unanswered. Answers are formatted by each variable's poll type and handed to the owner as
// texts, each with the variable it answers.
#pragma once

#include "comm/cinicontents.h"
#include "comm/snmppp.h"

#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <vector>

class QObject;

// What the poller tells its owner. The poller finds it on the owner it was made for: an owner
// without it is polled but told nothing.
class PollReceiver
{
public:
    virtual ~PollReceiver() = default;
    // The texts of one answer, in the order of the elements sent of its kind (their control ids and
    // names say where each goes; an answer short of bindings gives fewer texts); "NA" for a binding
    // that answered another object.
    virtual void pollAnswered(const std::vector<CIniContents> &elements,
                              const QStringList &texts) = 0;
    // A request got no answer ("SNMP Request timed out"), failed or could not be sent (the
    // session's text).
    virtual void pollFailed(const QString &text) { (void)text; }
    // The values shown are out of date: every element of both lists.
    virtual void pollCleared(const std::vector<CIniContents> &elements) { (void)elements; }
};

class CPollData
{
public:
    // Variables of one kind sent in one request, at most.
    static constexpr int kRoom = 25;

    // Nothing is sent or told once the owner is gone, even when the poller outlives it.
    explicit CPollData(QObject *owner);
    CPollData();
    virtual ~CPollData();
    CPollData(const CPollData &) = delete;
    CPollData &operator=(const CPollData &) = delete;

    void SetTarget(const QString &address, const QString &readCommunity,
                   const QString &writeCommunity);
    void SetCommunities(const QString &readCommunity, const QString &writeCommunity);
    void GetTargetAddress(QString &address) const;

    // Keeps a copy of the list as the list of that kind (1 get, 0 get-next); every defined element
    // joins the request of its own poll kind.
    virtual void AddItems(const CIniContentsContainer &list, int kind);
    // Sends each kind that has variables and no request outstanding.
    void Poll();
    // Tells the owner that the values it shows are out of date.
    void ClearValues();

    static void GetCallback(int reason, Snmp *session, Pdu &pdu, CTarget &target, void *data);
    static void GetNextCallback(int reason, Snmp *session, Pdu &pdu, CTarget &target, void *data);
    // Formats and hands over an answer of that kind; FALSE for an answer with an error status.
    // Binding i belongs to the element sent i-th; extra bindings are ignored. A binding that
    // does not answer its element (AnswersElement) shows "NA".
    int ProcessResponse(int kind, const Pdu &pdu);

    // Whether an answered OID carries the element's value: a get's names the object asked for; a
    // get-next's lies in the asked column and, when the element has an instance, is the row after
    // it (pages ask at the instance before the row they show). Anything else is another object's
    // value: an agent without that row answers the next column or table.
    static bool AnswersElement(const CIniContents &element, const Oid &answered);
    // The same with the element's OID already parsed.
    static bool AnswersElement(const CIniContents &element, const Oid &asked, const Oid &answered);

    // The display text of a value by the element's poll type.
    static QString FormatValue(const CIniContents &element, const Vb &vb);

    // 1 while no request of that kind is outstanding.
    int IsReady(int kind) const { return m_ready[kind ? 1 : 0]; }
    // Elements of that kind that go out, in the order of their bindings.
    const std::vector<CIniContents> &SentItems(int kind) const { return m_sent[kind ? 1 : 0]; }

private:
    void Answered(int kind, int reason, const Pdu &pdu);
    void TellFailure(const QString &text);
    PollReceiver *Receiver() const;
    void Cancel();

    std::unique_ptr<Snmp> m_session;
    CTarget m_target;
    int m_status = SNMP_CLASS_SUCCESS;
    QPointer<QObject> m_owner;
    bool m_hadOwner = false;
    QMetaObject::Connection m_ownerGone;
    CIniContentsContainer m_lists[2];    // [0] get-next list, [1] get list
    std::vector<CIniContents> m_sent[2]; // per kind, the element of each binding
    std::vector<Vb> m_room[2];           // per kind, the bindings sent, built once
    int m_counts[2] = {0, 0};
    int m_ready[2] = {1, 1};
};
