// The SNMP session base of the console, over net-snmp (SNMPv1).
#pragma once

#include "comm/snmppdu.h"

#include <QObject>
#include <QString>
#include <memory>

// Failure codes of an outcome; 0 is an answer.
constexpr int SNMP_NOTIFY_TIMEOUT = 108;     // nothing answered in time
constexpr int SNMP_NOTIFY_SEND_FAILED = 101; // the transport refused the datagram
constexpr int SNMP_NOTIFY_BAD_ANSWER = 102;  // an answer that does not fit its request

class CPelmSNMP : public QObject
{
    Q_OBJECT
public:
    // Starts the SNMP engine once for the whole program; 0 on failure.
    static int LoadWinSNMPDLL();
    // Stops the engine; sessions must be gone by then.
    static void UnLoadWinSNMPDLL();
    static bool IsLoaded();
    // The text of the last engine error.
    static QString LastApiError();

    // Makes the next load fail with this text (for the start-up failure path); empty clears it.
    static void SetLoadFailureForTesting(const QString &text);
    // Time a request may wait for its answer in every session made afterwards (0: the
    // constructor's figure); tests shorten it so that a silent peer is reported quickly.
    static void SetTimeoutForTesting(int milliseconds);

    // timeoutSeconds: how long a request waits in all before it is reported as timed out;
    // sends: how often it is sent in that time (the console passes 5 and 3, so a silent
    // device is reported after five seconds, the datagram having been repeated twice).
    CPelmSNMP(unsigned timeoutSeconds, unsigned sends, QObject *parent = nullptr);
    ~CPelmSNMP() override;
    CPelmSNMP(const CPelmSNMP &) = delete;
    CPelmSNMP &operator=(const CPelmSNMP &) = delete;

    // The timing of the requests sent from now on: the whole time a request may wait (10 ms to
    // 60 s) and how often it is sent in that time (1 to 10).
    void SetTiming(int timeoutMs, int sends);

    // 1 = sent: outcome() follows. The PDU's target is "address" or "address:port" (IPv4, port 161
    // by default).
    virtual int SendPDU(CSnmp_pdu &pdu);
    // Non-zero = the outcome that key stands for was read into pdu: the answer (code 0), or for a
    // failure the failed request's type, target and request id. Every outcome is read once.
    virtual int ReceivePDU(CSnmp_pdu &pdu, int code, qint64 key);
    // The text of the PDU's error status.
    virtual void GetSNMPErrMessage(const CSnmp_pdu &pdu, QString &text, int size = 256);
    // The text of the failure being handled: that of the oldest failure notification not yet
    // read by ReceivePDU, else the last error of this session.
    virtual void GetSNMPApiErrMessage(QString &text, int size = 256);

    // Requests sent and neither answered nor timed out yet.
    int PendingRequests() const;

    struct Impl;

signals:
    // How a request sent ended, told once from the event loop (never from inside SendPDU): code 0
    // for an answer, else an SNMP_NOTIFY_* failure; key reads it with ReceivePDU. Nothing is told
    // once the object is gone.
    void outcome(int code, qint64 key);

private:
    std::unique_ptr<Impl> d;
};
