// The SNMP session base of the console, over net-snmp (SNMPv1).
#pragma once

#include "comm/snmppdu.h"
#include "platform/winmsg.h"

#include <QString>
#include <memory>

class QObject;

// Failure codes posted as wParam of WM_SNMP_RESPONSE; 0 is an answer.
constexpr WPARAM SNMP_NOTIFY_TIMEOUT = 108;     // nothing answered in time
constexpr WPARAM SNMP_NOTIFY_SEND_FAILED = 101; // the transport refused the datagram
constexpr WPARAM SNMP_NOTIFY_BAD_ANSWER = 102;  // an answer that does not fit its request

class CPelmSNMP
{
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

    // owner: the window that receives `message` for every answer, failure or time-out.
    // timeoutSeconds: how long a request waits in all before it is reported as timed out;
    // sends: how often it is sent in that time (the console passes 5 and 3, so a silent
    // device is reported after five seconds, the datagram having been repeated twice).
    CPelmSNMP(QObject *owner, unsigned timeoutSeconds, unsigned sends, UINT message);
    virtual ~CPelmSNMP();
    CPelmSNMP(const CPelmSNMP &) = delete;
    CPelmSNMP &operator=(const CPelmSNMP &) = delete;

    // The timing of the requests sent from now on: the whole time a request may wait (10 ms to
    // 60 s) and how often it is sent in that time (1 to 10).
    void SetTiming(int timeoutMs, int sends);

    // 1 = sent. The PDU's target is "address" or "address:port" (IPv4, port 161 by default).
    virtual int SendPDU(CSnmp_pdu &pdu);
    // Non-zero = the outcome that lParam stands for was read into pdu: the answer (wParam 0), or
    // for a failure the failed request's type, target and request id. Every outcome is read once.
    virtual int ReceivePDU(CSnmp_pdu &pdu, WPARAM wParam, LPARAM lParam);
    // The text of the PDU's error status.
    virtual void GetSNMPErrMessage(const CSnmp_pdu &pdu, QString &text, int size = 256);
    // The text of the failure being handled: that of the oldest failure notification not yet
    // read by ReceivePDU, else the last error of this session.
    virtual void GetSNMPApiErrMessage(QString &text, int size = 256);

    // Requests sent and neither answered nor timed out yet.
    int PendingRequests() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};
