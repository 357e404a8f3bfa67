// The object-oriented SNMP classes the pollers use (session, target, PDU, binding, OID and address
// types), with only the calls the console makes, over our SNMP engine. Requests are asynchronous;
// their callbacks run on the user-interface thread.
#pragma once

#include "comm/snmppdu.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

// Results of the session's calls and reasons given to a callback.
constexpr int SNMP_CLASS_SUCCESS = 0;
constexpr int SNMP_CLASS_ERROR = -1;
constexpr int SNMP_CLASS_RESOURCE_UNAVAIL = -2;
constexpr int SNMP_CLASS_TIMEOUT = -5;
constexpr int SNMP_CLASS_ASYNC_RESPONSE = -6;
constexpr int SNMP_CLASS_TL_FAILED =
    -12; // the request failed in transport or its answer was unusable

class Oid
{
public:
    Oid() = default;
    explicit Oid(const QString &dotted);
    // An OID text the engine produced (dotted, canonical): taken as it is.
    static Oid fromEngine(const QString &dotted)
    {
        Oid o;
        o.m_text = dotted;
        return o;
    }
    bool valid() const { return !m_text.isEmpty(); }
    // Dotted, without a leading dot; empty when invalid.
    const QString &get_printable() const { return m_text; }

private:
    QString m_text;
};

// An IPv4 address as a value ("a.b.c.d").
class IpAddress
{
public:
    explicit IpAddress(const QString &dotted);
    bool valid() const { return m_valid; }
    QString get_printable() const { return m_valid ? m_text : QString(); }

private:
    QString m_text;
    bool m_valid = false;
};

// The address of a peer: "a.b.c.d" or "a.b.c.d:port".
class GenAddress
{
public:
    GenAddress() = default;
    explicit GenAddress(const QString &text);
    bool valid() const { return m_valid; }
    QString get_printable() const { return m_valid ? m_text : QString(); }

private:
    QString m_text;
    bool m_valid = false;
};

// Six octets; printed as hex pairs joined by ':'.
class MacAddress
{
public:
    explicit MacAddress(const QByteArray &octets);
    bool valid() const { return m_octets.size() == 6; }
    QString get_printable() const;

private:
    QByteArray m_octets;
};

// One variable binding: OID, syntax (BER tag) and value in the engine's wire form.
class Vb
{
public:
    Vb() = default;
    explicit Vb(const Oid &oid) : m_oid(oid) {}
    void set_oid(const Oid &oid) { m_oid = oid; }
    const Oid &get_oid() const { return m_oid; }
    int get_syntax() const { return m_syntax; }
    // The value in the engine's wire form (see snmppdu.h).
    void set_value(int syntax, const QByteArray &value);
    void set_value(long value) { set_value(SNMP_SYNTAX_INT, QByteArray::number(value)); }
    // An invalid address gives an IpAddress value the session refuses to send.
    void set_value(const IpAddress &address)
    {
        set_value(SNMP_SYNTAX_IPADDR, address.get_printable().toLatin1());
    }
    void set_octets(const QByteArray &octets) { set_value(SNMP_SYNTAX_OCTETS, octets); }
    const QByteArray &get_raw_value() const { return m_value; }
    // Numbers decimal; TimeTicks "D days, HH:MM:SS.cc"; IpAddress and OID dotted; octets as text
    // when every octet prints, else blank-separated hex pairs; null and no value empty.
    QString get_printable_value() const;
    // The value as a number (0 when it is none).
    long long get_integer_value() const;

private:
    Oid m_oid;
    int m_syntax = 5;
    QByteArray m_value;
};

class Pdu
{
public:
    // The PDU carries copies of the first count bindings.
    void set_vblist(const Vb *vbs, int count);
    int get_vb_count() const { return int(m_vbs.size()); }
    // False for an index out of range.
    bool get_vb(Vb &vb, int index) const;
    void append_vb(const Vb &vb) { m_vbs.push_back(vb); }
    int get_error_status() const { return m_errorStatus; }
    int get_error_index() const { return m_errorIndex; }
    void set_error_status(int status, int index = 0)
    {
        m_errorStatus = status;
        m_errorIndex = index;
    }

private:
    std::vector<Vb> m_vbs;
    int m_errorStatus = 0;
    int m_errorIndex = 0;
};

// The device asked: address, communities (gets read with the read community, sets write with the
// write community), the time a try waits and the retries after the first; 1 s a try and one retry
// unless changed.
class CTarget
{
public:
    CTarget() = default;
    CTarget(const GenAddress &address, const QString &readCommunity, const QString &writeCommunity)
        : m_address(address), m_read(readCommunity), m_write(writeCommunity)
    {
    }
    void set_address(const GenAddress &address) { m_address = address; }
    const GenAddress &get_address() const { return m_address; }
    void set_readcommunity(const QString &c) { m_read = c; }
    void set_writecommunity(const QString &c) { m_write = c; }
    const QString &get_readcommunity() const { return m_read; }
    const QString &get_writecommunity() const { return m_write; }
    // Hundredths of a second a try, and retries after the first try.
    unsigned long get_timeout() const { return m_timeout; }
    int get_retry() const { return m_retry; }
    void set_timeout(unsigned long hundredths) { m_timeout = hundredths; }
    void set_retry(int retries) { m_retry = retries; }
    bool valid() const { return m_address.valid(); }

private:
    GenAddress m_address;
    QString m_read;
    QString m_write;
    unsigned long m_timeout = 100;
    int m_retry = 1;
};

class Snmp;
using snmp_callback = void (*)(int reason, Snmp *session, Pdu &pdu, CTarget &target,
                               void *callbackData);

// A session of asynchronous requests. Every accepted request ends in exactly one callback, unless
// the session is deleted first: then nothing more is sent or told. Each request is tried and
// timed out as its target says (at least 10 ms a try, at most 10 tries, 60 s in all).
class Snmp
{
public:
    // status: SNMP_CLASS_SUCCESS, or SNMP_CLASS_RESOURCE_UNAVAIL when the engine is not running.
    explicit Snmp(int &status);
    ~Snmp();
    Snmp(const Snmp &) = delete;
    Snmp &operator=(const Snmp &) = delete;

    // SNMP_CLASS_SUCCESS when sent (the callback will follow), else an error and no callback.
    int get(Pdu &pdu, const CTarget &target, snmp_callback callback, void *callbackData);
    int get_next(Pdu &pdu, const CTarget &target, snmp_callback callback, void *callbackData);
    // The bindings' values, with the target's write community.
    int set(Pdu &pdu, const CTarget &target, snmp_callback callback, void *callbackData);

    // Requests sent and not yet told.
    int pending() const;
    // Why the last request was refused by a call above, or why the last one told as failed
    // (SNMP_CLASS_TL_FAILED) failed; empty when the session has no such text.
    QString error_text() const;

    struct Impl;

private:
    int send(int pduType, Pdu &pdu, const CTarget &target, snmp_callback callback,
             void *callbackData);
    std::unique_ptr<Impl> d;
};
