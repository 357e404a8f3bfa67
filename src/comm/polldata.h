// The poller of one window: one get and one get-next request built once from the window's
// variable lists and sent again whenever the window asks, never while the previous one of the same
// kind is unanswered. Answers are formatted by each variable's poll type and written into the
// window's controls or handed to it as texts.
#pragma once

#include "comm/cinicontents.h"
#include "comm/snmppp.h"

#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

// What the poller tells its owner window. A window without this interface is polled but told nothing.
class CPollDataOwner
{
public:
    enum class Delivery {
        Controls, // each text into the child control the variable names
        Values,   // the texts of one answer, in list order, to OnPollValues
    };
    virtual ~CPollDataOwner() = default;
    virtual Delivery PollDelivery() const { return Delivery::Controls; }
    virtual void OnPollValues(const QStringList &texts) { (void)texts; }
    // A request got no answer ("SNMP Request timed out"), failed or could not be sent (the
    // session's text).
    virtual void OnPollFailed(const QString &text) { (void)text; }
    // Cable-modem pages show "NA" when their values are cleared; other owners keep theirs.
    virtual bool ClearsToNotAvailable() const { return false; }
};

class CPollData
{
public:
    // Variables of one kind sent in one request, at most.
    static constexpr int kRoom = 25;

    explicit CPollData(QWidget *owner);
    CPollData();
    virtual ~CPollData();
    CPollData(const CPollData &) = delete;
    CPollData &operator=(const CPollData &) = delete;

    void SetTarget(const QString &address, const QString &readCommunity, const QString &writeCommunity);
    void SetCommunities(const QString &readCommunity, const QString &writeCommunity);
    void GetTargetAddress(QString &address) const;

    // Keeps a copy of the list as the list of that kind (1 get, 0 get-next); every defined element
    // joins the request of its own poll kind.
    virtual void AddItems(const CIniContentsContainer &list, int kind);
    // Sends each kind that has variables and no request outstanding.
    void Poll();
    // "NA" in the owner's controls when it is a cable-modem page.
    void ClearValues();
    // "NA" in the control of every element of both lists.
    void ShowNotAvailable(QWidget *window);

    static void GetCallback(int reason, Snmp *session, Pdu &pdu, CTarget &target, void *data);
    static void GetNextCallback(int reason, Snmp *session, Pdu &pdu, CTarget &target, void *data);
    // Formats and delivers an answer of that kind; FALSE for an answer with an error status.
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
    // The owner's control of each element sent of that kind, in binding order (null for none).
    const std::vector<QPointer<QWidget>> &ControlsOf(int kind, QWidget *owner);
    void Cancel();

    std::unique_ptr<Snmp> m_session;
    CTarget m_target;
    int m_status = SNMP_CLASS_SUCCESS;
    QPointer<QWidget> m_owner;
    bool m_hadOwner = false;
    QMetaObject::Connection m_ownerGone;
    CIniContentsContainer m_lists[2];   // [0] get-next list, [1] get list
    std::vector<CIniContents> m_sent[2]; // per kind, the element of each binding
    std::vector<Vb> m_room[2];           // per kind, the bindings sent, built once
    int m_counts[2] = {0, 0};
    int m_ready[2] = {1, 1};
    struct Controls
    {
        QPointer<QWidget> owner;
        std::vector<QPointer<QWidget>> controls;
        std::ptrdiff_t found = 0;
    };
    Controls m_controls[2];
};
