/*
 * Builds cable-modem records and addresses them over SNMP. Every constructor starts from the
 * default one, which takes the read and write communities from the settings, and those given an
 * upstream index derive slot and channel from it through setUpstream. The settings come through
 * one cached lookup shared by the three static accessors.
 */
#include "device/cmentry.h"

#include "comm/polldata.h"
#include "comm/snmputility.h"
#include "comm/utility.h"
#include "platform/numtext.h"

namespace {

struct DefaultCommunities
{
    QString settingsPath;
    QString read;
    QString write;
    quint16 port = 161;
};

// Entries are built by the thousand per poll: the settings are looked up once per settings file.
const DefaultCommunities &defaults()
{
    // Refilled whenever SettingsPath names another file, so a change of settings file shows at the
    // next call.
    static DefaultCommunities cached;
    static bool filled = false;
    const QString path = SettingsPath();
    if (!filled || cached.settingsPath != path) {
        cached.settingsPath = path;
        ReadProfileString(QStringLiteral("SNMP"), QStringLiteral("CmReadCommunity"), cached.read);
        ReadProfileString(QStringLiteral("SNMP"), QStringLiteral("CmWriteCommunity"), cached.write);
        // An empty or missing key falls back to the shipped community.
        if (cached.read.isEmpty())
            cached.read = QStringLiteral("qorvex");
        if (cached.write.isEmpty())
            cached.write = QStringLiteral("mintark");
        QString port;
        ReadProfileString(QStringLiteral("SNMP"), QStringLiteral("CmPort"), port);
        bool ok = false;
        const uint number = port.toUInt(&ok);
        // Only 1 to 65535 is taken; a missing, non-numeric, zero or too large text such as "70000"
        // gives 161.
        cached.port = ok && number > 0 && number < 65536 ? quint16(number) : 161;
        filled = true;
    }
    return cached;
}

} // namespace

QString CCmEntry::DefaultReadCommunity()
{
    return defaults().read;
}

QString CCmEntry::DefaultWriteCommunity()
{
    return defaults().write;
}

quint16 CCmEntry::SnmpPort()
{
    return defaults().port;
}

QString CCmEntry::GetSnmpAddress() const
{
    const quint16 port = SnmpPort();
    // An empty address stays empty rather than becoming ":port"; with port 1161 an address A
    // becomes "A:1161".
    return port == 161 || m_ip.isEmpty() ? m_ip : QStringLiteral("%1:%2").arg(m_ip).arg(port);
}

CCmEntry::CCmEntry()
    : m_readCommunity(DefaultReadCommunity()), m_writeCommunity(DefaultWriteCommunity())
{
}

// Takes the leading integers of the index texts; the upstream counts as known unless its text is
// blank after trimming, so "  " is unknown.
CCmEntry::CCmEntry(const QString &ip, const QString &mac, const QString &downIndex,
                   const QString &upIndex, int status)
    : CCmEntry(ip, mac, leadingInt(downIndex), leadingInt(upIndex),
               !QStringView(upIndex).trimmed().isEmpty(), status)
{
}

// Modem type is 1 when an upstream index is given, 0 otherwise; status and upstreamKnown are set
// after delegation, which leaves them at their defaults.
CCmEntry::CCmEntry(const QString &ip, const QString &mac, int downIndex, int upIndex,
                   bool upstreamKnown, int status)
    : CCmEntry(ip, mac, upIndex != 0 ? 1 : 0, downIndex, upIndex)
{
    m_status = status;
    m_upstreamKnown = upstreamKnown;
}

CCmEntry::CCmEntry(const QString &ip, int modemType) : CCmEntry()
{
    m_ip = ip;
    m_modemType = modemType;
    // A fixed placeholder MAC when none is given.
    m_mac = QStringLiteral("XX:XX:XX:XX:XX:XX");
}

CCmEntry::CCmEntry(const QString &ip, const QString &mac) : CCmEntry()
{
    m_ip = ip;
    m_mac = mac;
}

CCmEntry::CCmEntry(const QString &ip, int modemType, const QString &mac) : CCmEntry()
{
    m_ip = ip;
    m_modemType = modemType;
    m_mac = mac;
}

CCmEntry::CCmEntry(const QString &ip, const QString &writeCommunity, const QString &mac,
                   int modemType)
    : CCmEntry()
{
    m_ip = ip;
    m_writeCommunity = writeCommunity;
    m_mac = mac;
    m_modemType = modemType;
}

CCmEntry::CCmEntry(const QString &ip, const QString &mac, int modemType, int downIndex, int upIndex)
    : CCmEntry()
{
    m_ip = ip;
    m_mac = mac;
    m_modemType = modemType;
    m_downIndex = downIndex;
    setUpstream(upIndex);
}

// Slot and channel are recomputed from the index so the three agree after each call.
void CCmEntry::setUpstream(int upIndex)
{
    m_upIndex = upIndex;
    m_slot = SlotFromUpstreamIndex(upIndex);
    m_channel = ChannelFromUpstreamIndex(upIndex);
}

QString RegistrationStatusText(int status)
{
    static const char *const texts[] = {"Unknown",
                                        "Other",
                                        "Ranging",
                                        "Ranging Aborted",
                                        "Ranging Complete",
                                        "IP Complete",
                                        "Registration Complete",
                                        "Access Denied"};
    // Outside 0..7 the array is not read.
    if (status < 0 || status > 7)
        return QStringLiteral("Invalid Value");
    return QString::fromLatin1(texts[status]);
}

void SetTarget(CPollData &poller, const CCmEntry &modem)
{
    poller.SetTarget(modem.GetSnmpAddress(), modem.GetReadCommunity(), modem.GetWriteCommunity());
}
