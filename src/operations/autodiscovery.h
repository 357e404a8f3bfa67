// Device discovery and first addressing over UDP: a broadcast find lists the CTVs out of the box by
// their MAC address; an assign gives the chosen one an address, a netmask and a community, which
// become the application's current device once the CTV echoes them back.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class QUdpSocket;

namespace discovery {

constexpr int kDatagramSize = 96;
constexpr quint32 kMagic = 0xDEADFACE;
constexpr quint16 kFind = 1;
constexpr quint16 kAssign = 2;
// Requests carry this marker; a device's answers carry 0.
constexpr quint16 kRequestMarker = 0xFFFF;
constexpr int kCommunityField = 64;
// The community stays zero-terminated in its field.
constexpr int kMaxCommunity = kCommunityField - 1;
// Devices listed at most; later ones are ignored.
constexpr int kMaxDevices = 256;
constexpr quint16 kDefaultPort = 6667;

using Mac = std::array<quint8, 6>;

struct Reply
{
    quint16 type = 0;
    quint32 value = 0; // a find reply's value, read big-endian
    quint32 ip = 0;    // host order
    quint32 netmask = 0;
    Mac mac{};
    QByteArray community; // up to its first zero byte
};

QByteArray FindRequest();
// value: the find reply's value of the device; it travels little-endian. ip and netmask in host order.
QByteArray AssignRequest(quint32 value, quint32 ip, quint32 netmask, const Mac &mac, const QByteArray &community);
// A device's answer: exactly 96 bytes, the magic, marker 0; nullopt otherwise.
std::optional<Reply> ParseReply(const char *data, qsizetype size);
// "%02X %02X %02X %02X %02X %02X"
QString MacText(const Mac &mac);
// Six hexadecimal fields separated by blanks, each 0 to FF.
bool ParseMacText(const QString &text, Mac &mac);

// Where requests go: [Discovery] Address (255.255.255.255) and Port (6667) of the settings; false
// with the reason when a value is no IPv4 address or port.
bool Endpoint(QHostAddress &address, quint16 &port, QString *error = nullptr);

} // namespace discovery

// What the discovery tells the window that shows it.
class CDiscoveryObserver
{
public:
    virtual ~CDiscoveryObserver() = default;
    // A device answered a find for the first time.
    virtual void OnDeviceFound(const QString &macText) = 0;
    // The device confirmed its assignment; the current device is set.
    virtual void OnAssignConfirmed() {}
    // A device answered that the full list could not take; told once for each find.
    virtual void OnListFull() {}
};

class CAutoDiscovery : public QObject
{
    Q_OBJECT
public:
    enum State { Idle = 0, FindSent = 1, AssignSent = 2, Confirmed = 3 };

    explicit CAutoDiscovery(CDiscoveryObserver *observer = nullptr, QObject *parent = nullptr);
    ~CAutoDiscovery() override;

    void SetObserver(CDiscoveryObserver *observer) { m_observer = observer; }
    // Broadcasts a find (the socket is made on the first); 1 when sent, 0 after its message.
    int Find();
    // Broadcasts an assign for the listed device of the MAC text; 1 when sent, 0 after its message.
    int Assign(const QString &macText, const QString &ip, const QString &netmask, const QString &community);

    State GetState() const { return m_state; }
    int GetDeviceCount() const { return m_devices.Count(); }
    // The find value a listed device answered with, by its MAC text.
    std::optional<quint32> GetDeviceValue(const QString &macText) const;
    bool HasSocket() const { return m_socket != nullptr; }
    quint16 LocalPort() const;

    // One received datagram, as the socket delivers it, and who sent it.
    void OnDatagram(const char *data, qsizetype size, const QHostAddress &from, quint16 fromPort);

private:
    // Where a device's answer came from (IPv4, host order).
    struct Sender
    {
        quint32 ip = 0;
        quint16 port = 0;
        bool operator==(const Sender &) const = default;
    };
    // A listed device: its find value and where its answer came from. A second host answering for
    // the same MAC does not take its place: either could be the device, so the MAC is not assigned.
    struct Device
    {
        quint32 value = 0;
        Sender from;
        std::optional<quint32> otherHost; // the second host's address (host order)
    };
    static quint64 Key(const discovery::Mac &mac);
    static Sender SenderOf(const QHostAddress &address, quint16 port);
    bool EnsureSocket();
    void OnReceive();
    void ReportSocketError(int code);
    bool Send(const QByteArray &datagram);

    CDiscoveryObserver *m_observer = nullptr;
    std::unique_ptr<QUdpSocket> m_socket;
    State m_state = Idle;
    // The listed devices, MAC -> its find value and sender: at most 256 in a table of four times
    // that many slots, so a lookup for each of many answers costs about as much as reading the
    // answer.
    class DeviceTable
    {
    public:
        // A listed MAC's entry, or null.
        Device *Find(quint64 mac);
        const Device *Find(quint64 mac) const { return const_cast<DeviceTable *>(this)->Find(mac); }
        // False when the table is full.
        bool Insert(quint64 mac, const Device &device);
        int Count() const { return m_count; }

    private:
        static constexpr int kSlots = 4 * discovery::kMaxDevices;
        static_assert(kSlots == 1024, "Slot() takes 10 bits of the hash");
        static constexpr quint64 kUsed = quint64(1) << 63; // a MAC has 48 bits
        int Slot(quint64 mac) const;
        std::array<quint64, kSlots> m_keys{};
        std::array<Device, kSlots> m_values{};
        int m_count = 0;
    };
    DeviceTable m_devices;
    bool m_toldFull = false;
    // What the last assign sent, compared with the echo.
    quint32 m_ip = 0;
    quint32 m_netmask = 0;
    discovery::Mac m_mac{};
    QByteArray m_community;
    // Where the addressed device's find answer came from: only an echo from there confirms (its
    // MAC, address and community are seen by every host on the segment). None when it never
    // answered.
    std::optional<Sender> m_deviceSender;
};
