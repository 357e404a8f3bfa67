// One asynchronous SET of up to ten bindings to one agent (a cable modem, or the CTV) through
// SNMP++, and its outcome told to the owner exactly once: the answer (with or without an SNMP
// error), a time-out, or that the SET could not be sent and why. Even a SET that is not sent has
// its outcome, so an owner that waits for each outcome before the next modem never stalls.
// Nothing is told to an owner that is gone, nor after the object is deleted.
#pragma once

#include "comm/snmppp.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>

class CCmEntry;

// A page of the operations on many modems: told by direct calls, with texts chosen by what the page
// does. Any other owner window gets WM_MULTISET_DONE or WM_COLLECTION_TIMEOUT posted instead.
class CCmMultiSetOwner
{
public:
    enum class Operation {
        Download, // software download
        Reboot,
        Ucc,      // upstream channel change, sent to the CTV
        Other,
    };
    virtual ~CCmMultiSetOwner() = default;
    virtual Operation MultiSetOperation() const = 0;
    // The outcome for the modem at address: the text its row shows.
    virtual void OnOperationResult(const QString &address, const QString &status) = 0;
    virtual void AddMessage(const QString &text) = 0;
};

// Where a modem answers SNMP: its agent (address and [SNMP] CmPort), its communities, its time-out
// (milliseconds a try, given to SNMP++ in hundredths) and retries.
CTarget ModemTarget(const CCmEntry &modem);

class CCmMultiSetObj
{
public:
    static constexpr int kMaxBindings = 10;

    CCmMultiSetObj();
    explicit CCmMultiSetObj(QWidget *owner);
    virtual ~CCmMultiSetObj();
    CCmMultiSetObj(const CCmMultiSetObj &) = delete;
    CCmMultiSetObj &operator=(const CCmMultiSetObj &) = delete;

    // The modem's agent (address and [SNMP] CmPort), its communities, time-out and retries.
    void SetTarget(const CCmEntry &modem);
    // The address, and the community as read and write community; SNMP++'s default timing.
    void SetTarget(const QString &address, const QString &community);
    // Binding i gets the OID of names[i] from the dictionary. More than kMaxBindings names are
    // refused whole: false, and no binding is left to send.
    virtual bool SetObjects(const QStringList &names);
    // Values by binding position: the server as an IpAddress, the file as an OCTET STRING, 1.
    void SetDownloadValues(const QString &server, const QString &file);
    void SetResetValue();       // 1
    void SetIntValue(int value);
    void SetCleanValue();       // 2

    // Sends the SET of the bindings SetObjects named: SNMP_CLASS_SUCCESS, or the status of a SET
    // that could not be sent, whose outcome (with the reason) then reaches the owner from the
    // event loop.
    int Send();
    // Why the last Send could not send its SET; empty after one that went out.
    const QString &GetNotSentReason() const { return m_notSentReason; }

    int GetStatus() const { return m_status; }
    int GetBindingCount() const { return m_bindingCount; }
    // The address of the last outcome, without a port.
    const QString &GetAnsweredAddress() const { return m_answeredAddress; }
    const CTarget &GetTarget() const { return m_target; }

    static void SnmpCallback(int reason, Snmp *session, Pdu &pdu, CTarget &target, void *callbackData);

private:
    void OnResponse(const Pdu &answer, const CTarget &target);
    void OnTimeout(const CTarget &target);
    void OnNotSent(const CTarget &target, const QString &address, const QString &reason);
    // Why the SET as it stands cannot go out; empty when nothing is known against it.
    QString CheckSendable() const;
    // "SNMP Error occured while setting ..." for an answer with an error status.
    QString ErrorText(const Pdu &answer, const QString &device, const QString &address) const;
    QWidget *Owner() const;
    void TakeAddress(const CTarget &target);

    QString m_answeredAddress;
    std::unique_ptr<Snmp> m_session;
    CTarget m_target;
    QString m_targetText; // the address as given, to name it when it is none
    QStringList m_names;  // of the bindings, as SetObjects got them
    QStringList m_sentNames; // of the SET in flight
    QString m_objectsRefused;
    // A value that cannot travel in its binding, by binding.
    std::array<QString, kMaxBindings> m_badValues;
    QString m_notSentReason;
    int m_status = SNMP_CLASS_SUCCESS;
    Pdu m_request;
    std::array<Vb, kMaxBindings> m_bindings;
    QPointer<QWidget> m_owner;
    bool m_hadOwner = false;
    int m_bindingCount = 0;
    // Outcomes of SETs that were not sent are queued on it: they die with the object.
    std::unique_ptr<QObject> m_queue;
};
