/*
 * Builds and parses the fixed 96-byte discovery datagrams and drives a find-then-assign exchange
 * with devices over one UDP socket. Find broadcasts a request, and each distinct MAC that answers
 * goes into an open-addressed table, which also notes a second host claiming the same MAC. Assign
 * sends the chosen MAC its new address, netmask and community together with its find value.
 * OnDatagram accepts the echo only when every field matches and it comes from the same address and
 * port as that device's find answer. m_state decides which reply type is accepted, and a confirmed
 * echo sets the application's current device address and community.
 */
#include "operations/autodiscovery.h"

#include "comm/snmpsession.h"
#include "comm/snmputility.h"
#include "comm/utility.h"
#include "platform/appstate.h"
#include "platform/dialogs.h"
#include "platform/strings.h"

#include <QUdpSocket>
#include <QtEndian>

#include <cstring>

namespace discovery {

namespace {

void put16(char *p, quint16 v) { qToBigEndian(v, p); }
void put32(char *p, quint32 v) { qToBigEndian(v, p); }

// Byte layout: magic at 0, type at 4, marker at 6, value at 8, address at 12, netmask at 16, MAC
// plus two filler bytes at 20, and a 64-byte community field at 28; the rest stays zero. Every
// field is big-endian except an assign's value.
QByteArray Request(quint16 type)
{
    QByteArray d(kDatagramSize, '\0');
    put32(d.data(), kMagic);
    put16(d.data() + 4, type);
    put16(d.data() + 6, kRequestMarker);
    std::memset(d.data() + 20, ' ', 8); // MAC and filler of a find; the filler of an assign
    return d;
}

} // namespace

QByteArray FindRequest()
{
    return Request(kFind);
}

QByteArray AssignRequest(quint32 value, quint32 ip, quint32 netmask, const Mac &mac, const QByteArray &community)
{
    QByteArray d = Request(kAssign);
    qToLittleEndian(value, d.data() + 8);
    put32(d.data() + 12, ip);
    put32(d.data() + 16, netmask);
    std::memcpy(d.data() + 20, mac.data(), mac.size());
    // At most 63 bytes are copied into the zeroed field, so its last byte (offset 91) stays zero
    // and the community is always terminated.
    std::memcpy(d.data() + 28, community.constData(), size_t(qMin<qsizetype>(community.size(), kMaxCommunity)));
    return d;
}

std::optional<Reply> ParseReply(const char *data, qsizetype size)
{
    // Requests carry marker 0xFFFF at offset 6, so any request, including this console's own
    // broadcast, is refused here.
    if (size != kDatagramSize || qFromBigEndian<quint32>(data) != kMagic || qFromBigEndian<quint16>(data + 6) != 0)
        return std::nullopt;
    Reply r;
    r.type = qFromBigEndian<quint16>(data + 4);
    r.value = qFromBigEndian<quint32>(data + 8);
    r.ip = qFromBigEndian<quint32>(data + 12);
    r.netmask = qFromBigEndian<quint32>(data + 16);
    std::memcpy(r.mac.data(), data + 20, r.mac.size());
    // strnlen stops at 64, so a field with no zero byte still yields at most 64 bytes and reads
    // nothing past the datagram.
    if (r.type == kAssign)
        r.community = QByteArray(data + 28, qsizetype(strnlen(data + 28, kCommunityField)));
    return r;
}

QString MacText(const Mac &mac)
{
    static const char hex[] = "0123456789ABCDEF";
    // 17 characters are six pairs plus five blanks; byte i fills positions 3i and 3i+1, so 0x0A
    // becomes "0A".
    QString text(17, QLatin1Char(' '));
    for (size_t i = 0; i < mac.size(); ++i) {
        text[qsizetype(3 * i)] = QLatin1Char(hex[mac[i] >> 4]);
        text[qsizetype(3 * i + 1)] = QLatin1Char(hex[mac[i] & 0xF]);
    }
    return text;
}

bool ParseMacText(const QString &text, Mac &mac)
{
    // Runs of blanks are skipped and lower case is accepted, so "0 1a  FF 2 3 4" parses, while
    // "100" in any field fails the 0xFF check.
    const QStringList fields = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() != int(mac.size()))
        return false;
    for (size_t i = 0; i < mac.size(); ++i) {
        bool ok = false;
        const uint v = fields[qsizetype(i)].toUInt(&ok, 16);
        if (!ok || v > 0xFF)
            return false;
        mac[i] = quint8(v);
    }
    return true;
}

bool Endpoint(QHostAddress &address, quint16 &port, QString *error)
{
    QString text;
    ReadProfileString(QStringLiteral("Discovery"), QStringLiteral("Address"), text);
    // Broadcast is used when no address is set.
    if (text.isEmpty())
        text = QStringLiteral("255.255.255.255");
    quint8 octets[4];
    if (!ParseDottedQuad(text, octets)) {
        if (error)
            *error = QStringLiteral("[Discovery] Address is no IPv4 address: %1").arg(text);
        return false;
    }
    // The octets are in network order, so reading them big-endian gives the host-order value
    // QHostAddress expects.
    address = QHostAddress(qFromBigEndian<quint32>(octets));
    QString portText;
    ReadProfileString(QStringLiteral("Discovery"), QStringLiteral("Port"), portText);
    if (portText.isEmpty()) {
        port = kDefaultPort;
        return true;
    }
    bool ok = false;
    const uint p = portText.toUInt(&ok);
    if (!ok || p == 0 || p > 65535) {
        if (error)
            *error = QStringLiteral("[Discovery] Port is no UDP port: %1").arg(portText);
        return false;
    }
    port = quint16(p);
    return true;
}

} // namespace discovery

using namespace discovery;

CAutoDiscovery::CAutoDiscovery(CDiscoveryObserver *observer, QObject *parent) : QObject(parent), m_observer(observer) {}

CAutoDiscovery::~CAutoDiscovery() = default;

quint64 CAutoDiscovery::Key(const Mac &mac)
{
    // Packs the MAC big-endian into the low 48 bits, so 00 11 22 33 44 55 becomes 0x001122334455.
    quint64 k = 0;
    for (quint8 b : mac)
        k = k << 8 | b;
    return k;
}

int CAutoDiscovery::DeviceTable::Slot(quint64 mac) const
{
    // The product's top 10 bits pick a start slot, and linear probing then walks on to the key
    // (stored with kUsed) or to an empty slot. With at most 256 keys in 1024 slots an empty slot
    // always exists, so the loop ends.
    int slot = int((mac * 0x9E3779B97F4A7C15ull) >> 54); // 10 bits: 1024 slots
    while (m_keys[size_t(slot)] && m_keys[size_t(slot)] != (mac | kUsed))
        slot = (slot + 1) % kSlots;
    return slot;
}

CAutoDiscovery::Sender CAutoDiscovery::SenderOf(const QHostAddress &address, quint16 port)
{
    return {address.toIPv4Address(), port};
}

CAutoDiscovery::Device *CAutoDiscovery::DeviceTable::Find(quint64 mac)
{
    const int slot = Slot(mac);
    // Slot returns either the key's own slot or the first empty one, so a nonzero entry there can
    // only be this MAC.
    return m_keys[size_t(slot)] ? &m_values[size_t(slot)] : nullptr;
}

bool CAutoDiscovery::DeviceTable::Insert(quint64 mac, const Device &device)
{
    // Capping at 256 keeps at least three quarters of the slots empty, which keeps probe runs
    // short.
    if (m_count >= discovery::kMaxDevices)
        return false;
    const int slot = Slot(mac);
    m_keys[size_t(slot)] = mac | kUsed;
    m_values[size_t(slot)] = device;
    ++m_count;
    return true;
}

quint16 CAutoDiscovery::LocalPort() const
{
    // Zero until the first Find or Assign has created the socket.
    return m_socket ? m_socket->localPort() : 0;
}

std::optional<quint32> CAutoDiscovery::GetDeviceValue(const QString &macText) const
{
    Mac mac;
    if (!ParseMacText(macText, mac))
        return std::nullopt;
    const Device *device = m_devices.Find(Key(mac));
    if (!device)
        return std::nullopt;
    return device->value;
}

void CAutoDiscovery::ReportSocketError(int code)
{
    messageBox(nullptr, loadString(31).arg(code), QString(), MB_OK | MB_ICONEXCLAMATION);
}

bool CAutoDiscovery::EnsureSocket()
{
    // The socket is bound once; later calls reuse it even if the settings change, though Send
    // reads the destination again each time.
    if (m_socket)
        return true;
    QHostAddress address;
    quint16 port = 0;
    QString error;
    if (!Endpoint(address, port, &error)) {
        messageBox(nullptr, error, QString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    auto socket = std::make_unique<QUdpSocket>();
    // Other consoles and, in tests, the devices themselves share the port; Qt's UDP sockets may
    // broadcast. Answers to a loopback broadcast come from this machine: the socket then listens
    // on loopback only.
    const QHostAddress local(address.isLoopback() ? QHostAddress::LocalHost : QHostAddress::AnyIPv4);
    // The socket shares the port so that other listeners can bind it too; a refused bind is
    // reported with the socket's error code.
    if (!socket->bind(local, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        ReportSocketError(int(socket->error()));
        return false;
    }
    connect(socket.get(), &QUdpSocket::readyRead, this, &CAutoDiscovery::OnReceive);
    m_socket = std::move(socket);
    return true;
}

bool CAutoDiscovery::Send(const QByteArray &datagram)
{
    QHostAddress address;
    quint16 port = 0;
    if (!Endpoint(address, port))
        return false;
    // Anything less than the whole datagram counts as a failed send.
    return m_socket->writeDatagram(datagram, address, port) == datagram.size();
}

int CAutoDiscovery::Find()
{
    if (!EnsureSocket())
        return 0;
    if (!Send(FindRequest())) {
        ReportSocketError(int(m_socket->error()));
        return 0;
    }
    // The device table is kept across finds; only the list-full notice is armed again.
    m_state = FindSent;
    m_toldFull = false;
    return 1;
}

int CAutoDiscovery::Assign(const QString &macText, const QString &ip, const QString &netmask, const QString &community)
{
    Mac mac{};
    ParseMacText(macText, mac);
    // An unlisted MAC is still sent, with value 0 and no sender; the check in OnDatagram then
    // ignores every echo for it.
    const Device *found = m_devices.Find(Key(mac));
    if (found && found->otherHost) {
        messageBox(nullptr,
                   QStringLiteral("Two hosts answered for the MAC address %1: %2 and %3. No address is assigned, "
                                  "because the Cable Tovrinhubline cannot be told apart from the other host. Make "
                                  "sure only the device answers, then click Back to search again.")
                       .arg(MacText(mac), QHostAddress(found->from.ip).toString(),
                            QHostAddress(*found->otherHost).toString()),
                   QString(), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    quint8 ipOctets[4] = {}, maskOctets[4] = {};
    ParseDottedQuad(ip, ipOctets);
    ParseDottedQuad(netmask, maskOctets);
    m_mac = mac;
    m_ip = qFromBigEndian<quint32>(ipOctets);
    m_netmask = qFromBigEndian<quint32>(maskOctets);
    m_community = community.toLatin1().left(kMaxCommunity);
    // The value echoed is the one this device answered with.
    const quint32 value = found ? found->value : 0;
    m_deviceSender = found ? std::optional(found->from) : std::nullopt;
    if (!EnsureSocket() || !Send(AssignRequest(value, m_ip, m_netmask, m_mac, m_community))) {
        messageBox(nullptr, loadString(16), QString(), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    m_state = AssignSent;
    return 1;
}

void CAutoDiscovery::OnReceive()
{
    char buffer[kDatagramSize + 1];
    QHostAddress from;
    quint16 fromPort = 0;
    // Drains every waiting datagram; the null check guards a socket that has not been created yet.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        // A longer datagram arrives cut to the buffer and is refused by its size.
        const qint64 n = m_socket->readDatagram(buffer, sizeof buffer, &from, &fromPort);
        if (n > 0)
            OnDatagram(buffer, n, from, fromPort);
    }
}

void CAutoDiscovery::OnDatagram(const char *data, qsizetype size, const QHostAddress &from,
                                quint16 fromPort)
{
    const std::optional<Reply> reply = ParseReply(data, size);
    if (!reply)
        return;
    // A find reply is taken only while FindSent, so late find answers after an Assign are dropped.
    if (m_state == FindSent && reply->type == kFind) {
        const quint64 key = Key(reply->mac);
        const Device device{reply->value, SenderOf(from, fromPort), std::nullopt};
        if (Device *listed = m_devices.Find(key)) {
            // The same host may answer again, from another port too; another host is only noted.
            if (listed->from.ip == device.from.ip) {
                listed->value = device.value;
                listed->from = device.from;
            } else if (!listed->otherHost) {
                listed->otherHost = device.from.ip;
            }
            return;
        }
        // A full table raises OnListFull once per Find; m_toldFull is set even when there is no
        // observer.
        if (!m_devices.Insert(key, device)) {
            if (!m_toldFull && m_observer)
                m_observer->OnListFull();
            m_toldFull = true;
            return;
        }
        if (m_observer)
            m_observer->OnDeviceFound(MacText(reply->mac));
        return;
    }
    // Every echoed field must equal what the last Assign sent, with the community compared up to
    // its first zero byte.
    if (m_state == AssignSent && reply->type == kAssign && reply->ip == m_ip && reply->netmask == m_netmask
        && reply->mac == m_mac && reply->community == m_community) {
        // Its port too: a device sends both answers from the same port.
        if (m_deviceSender != SenderOf(from, fromPort)) {
            const QString device = m_deviceSender
                                       ? QStringLiteral("the device answered from %1:%2")
                                             .arg(QHostAddress(m_deviceSender->ip).toString())
                                             .arg(m_deviceSender->port)
                                       : QStringLiteral("the device never answered a find");
            SnmpSession::TraceText(
                QStringLiteral("Discovery: the confirmation for %1 from %2:%3 is ignored: %4\r\n")
                    .arg(MacText(m_mac), from.toString())
                    .arg(fromPort)
                    .arg(device));
            return;
        }
        quint8 octets[4];
        qToBigEndian(m_ip, octets);
        appState().currentDeviceIp = QStringLiteral("%1.%2.%3.%4").arg(octets[0]).arg(octets[1]).arg(octets[2]).arg(octets[3]);
        appState().currentCommunity = QString::fromLatin1(m_community);
        // Leaving AssignSent makes any repeated echo fail the state check above.
        m_state = Confirmed;
        if (m_observer)
            m_observer->OnAssignConfirmed();
    }
}
