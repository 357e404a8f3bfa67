// One cable modem as the headend reports it; passed and stored by value.
#pragma once

#include <QString>

class CPollData;

class CCmEntry
{
public:
    CCmEntry();
    // One row of the CTV's modem table: address, MAC, downstream and upstream index texts, status.
    // An empty upstream text is a cell the table did not give: the upstream is unknown.
    CCmEntry(const QString &ip, const QString &mac, const QString &downIndex,
             const QString &upIndex, int status);
    // The same row as the walk reads it; upstreamKnown false for a row without upstream index.
    CCmEntry(const QString &ip, const QString &mac, int downIndex, int upIndex, bool upstreamKnown,
             int status);
    CCmEntry(const QString &ip, int modemType);
    CCmEntry(const QString &ip, const QString &mac);
    CCmEntry(const QString &ip, int modemType, const QString &mac);
    CCmEntry(const QString &ip, const QString &writeCommunity, const QString &mac, int modemType);
    CCmEntry(const QString &ip, const QString &mac, int modemType, int downIndex, int upIndex);
    CCmEntry(const CCmEntry &) = default;
    virtual CCmEntry &operator=(const CCmEntry &) = default;
    virtual ~CCmEntry() = default;

    // Registration status, upstream and downstream index: two entries alike in these are in the
    // same state.
    struct State
    {
        int status = 0;
        int upIndex = 0;
        int downIndex = 0;
        bool upstreamKnown = true;
        bool operator==(const State &) const = default;
    };
    State GetState() const { return {m_status, m_upIndex, m_downIndex, m_upstreamKnown}; }
    bool IsSameState(const CCmEntry &other) const { return GetState() == other.GetState(); }
    // False when the CTV's row held no upstream index (index, slot and channel then read 0).
    bool IsUpstreamKnown() const { return m_upstreamKnown; }

    const QString &GetIPAddress() const { return m_ip; }
    const QString &GetMacAddress() const { return m_mac; }
    const QString &GetReadCommunity() const { return m_readCommunity; }
    const QString &GetWriteCommunity() const { return m_writeCommunity; }
    int GetModemType() const { return m_modemType; }
    int GetUpIndex() const { return m_upIndex; }
    int GetDownIndex() const { return m_downIndex; }
    int GetSlot() const { return m_slot; }
    int GetChannel() const { return m_channel; }
    int GetStatus() const { return m_status; }
    int GetWatchState() const { return m_watchState; }
    int GetRangingCount() const { return m_rangingCount; }
    int GetRegistrationCount() const { return m_registrationCount; }
    int GetDropOffs() const { return m_dropOffs; }
    int GetTimeout() const { return m_timeout; }
    int GetRetries() const { return m_retries; }

    void SetIPAddress(const QString &ip) { m_ip = ip; }
    void SetMacAddress(const QString &mac) { m_mac = mac; }
    void SetModemType(int type) { m_modemType = type; }
    void SetReadCommunity(const QString &c) { m_readCommunity = c; }
    void SetWriteCommunity(const QString &c) { m_writeCommunity = c; }
    void SetChannel(int channel) { m_channel = channel; }
    void SetWatchState(int state) { m_watchState = state; }
    void SetTimeout(int ms) { m_timeout = ms; }
    void SetRetries(int retries) { m_retries = retries; }
    void SetRangingCount(int n) { m_rangingCount = n; }
    void SetRegistrationCount(int n) { m_registrationCount = n; }
    void SetDropOffs(int n) { m_dropOffs = n; }

    // The communities a new entry starts with: [SNMP] CmReadCommunity and CmWriteCommunity of the
    // settings file; the shipped values when the keys are missing.
    static QString DefaultReadCommunity();
    static QString DefaultWriteCommunity();
    // The modems' SNMP port: [SNMP] CmPort of the settings file, 161 when it names no port (the
    // CTV's table gives a modem's address without one).
    static quint16 SnmpPort();
    // Where the modem answers SNMP: its address, with ":port" when the port is not 161.
    QString GetSnmpAddress() const;

private:
    void setUpstream(int upIndex);

    QString m_ip;
    int m_modemType = 0;
    QString m_mac;
    QString m_readCommunity;
    QString m_writeCommunity;
    int m_timeout = 2000;
    int m_retries = 3;
    int m_upIndex = 0;
    bool m_upstreamKnown = true;
    int m_downIndex = 0;
    int m_slot = 0;
    int m_channel = 0;
    int m_status = 0;
    int m_watchState = 0;
    int m_rangingCount = 0;
    int m_registrationCount = 0;
    int m_dropOffs = 0;
};

// Entries are kept by the thousand in the modem lists: they move as plain memory.
Q_DECLARE_TYPEINFO(CCmEntry, Q_RELOCATABLE_TYPE);

// Registration-status text for 0..7; "Invalid Value" otherwise.
QString RegistrationStatusText(int status);

// Aims a poller at a modem: its SNMP address, read and write communities.
void SetTarget(CPollData &poller, const CCmEntry &modem);
