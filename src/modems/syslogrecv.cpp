/*
 * Turns received syslog datagrams into one-line text, keeps the newest 99 in a list that can be
 * saved as colon-separated lines, and reads the listening endpoint from the settings.
 * CListeningSocket owns its UDP socket, reads what is waiting when readyRead fires, and passes the
 * sender, the arrival time and the cleaned text to the handler given at construction.
 */
#include "modems/syslogrecv.h"

#include "comm/utility.h"

#include <QSaveFile>
#include <QUdpSocket>

QString SyslogText(const QByteArray &datagram)
{
    QByteArray text = datagram.left(CListeningSocket::kBufferSize);
    if (const qsizetype zero = text.indexOf('\0'); zero >= 0)
        text.truncate(zero);
    // Bytes below 0x20 and DEL become blanks before decoding, so "a\r\nb" turns into "a  b" and
    // the message stays on one row.
    for (char &c : text)
        if (uchar(c) < 0x20 || uchar(c) == 0x7f)
            c = ' ';
    QString decoded = QString::fromUtf8(text);
    // Line breaks and direction controls of Unicode would break the row or turn the text around.
    for (QChar &c : decoded) {
        const char16_t u = c.unicode();
        if (u == 0x0085 || (u >= 0x2028 && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069))
            c = u' ';
    }
    return decoded;
}

bool CSyslogList::Add(const QString &sender, const QDateTime &received, const QString &text)
{
    // The newest row goes to the front; the add that makes the count 100 drops the back row, which
    // is the oldest, and returns true.
    m_rows.push_front({sender, received, text});
    if (size() <= kMaxRows)
        return false;
    m_rows.pop_back();
    return true;
}

QStringList CSyslogList::Columns(const Row &row)
{
    const QTime t = row.received.time();
    const QDate d = row.received.date();
    // Fields are not zero-padded, so 09:05:07 shows as "9:5:7".
    return {row.sender, QStringLiteral("%1:%2:%3").arg(t.hour()).arg(t.minute()).arg(t.second()),
            QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year()), row.text};
}

QByteArray CSyslogList::SaveText() const
{
    QByteArray out;
    for (const Row &row : m_rows) {
        for (const QString &column : Columns(row))
            out += column.toUtf8() + ':';
        out += "\r\n";
    }
    return out;
}

bool CSyslogList::Save(const QString &path, QString *error) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place and errorString gives the reason.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        const QByteArray text = SaveText();
        if (file.write(text) == text.size() && file.commit())
            return true;
    }
    if (error)
        *error = file.errorString();
    return false;
}

CListeningSocket::CListeningSocket(Handler handler, QObject *parent)
    : QObject(parent), m_socket(new QUdpSocket(this)), m_handler(std::move(handler))
{
    connect(m_socket, &QUdpSocket::readyRead, this, &CListeningSocket::OnReceive);
}

bool CListeningSocket::Create(const QHostAddress &address, quint16 port)
{
    if (!m_socket->bind(address, port, QAbstractSocket::DontShareAddress))
        return false;
    // Room for a burst from many modems at once (the kernel caps it at its own maximum); the
    // default holds a few hundred short datagrams.
    m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBuffer);
    return true;
}

QString CListeningSocket::errorString() const
{
    return m_socket->errorString();
}

quint16 CListeningSocket::localPort() const
{
    return m_socket->localPort();
}

void CListeningSocket::OnReceive()
{
    // A bounded share per turn of the event loop, so that a flood cannot hold the console; what
    // is left wakes the socket's notifier again at the next turn.
    for (int n = 0; n < kDatagramsPerTurn && m_socket->hasPendingDatagrams(); ++n) {
        QByteArray buffer(kBufferSize, '\0');
        QHostAddress sender;
        // At most 2048 bytes are read, so a longer datagram arrives cut; truncating to the count
        // read drops the zero bytes left over from the buffer.
        const qint64 got = m_socket->readDatagram(buffer.data(), buffer.size(), &sender);
        // A read error ends this turn's loop; whatever is still waiting is left for a later
        // notification.
        if (got < 0)
            break;
        buffer.truncate(got);
        bool ok = false;
        // An IPv4-mapped sender is shown in plain dotted form rather than as an IPv6 address.
        const quint32 v4 = sender.toIPv4Address(&ok);
        const QString from = ok ? QHostAddress(v4).toString() : sender.toString();
        if (m_handler)
            m_handler(from, QDateTime::currentDateTime(), SyslogText(buffer));
    }
}

bool SyslogEndpoint(QHostAddress &address, quint16 &port, QString *error)
{
    QString addressText;
    QString portText;
    ReadProfileString(QStringLiteral("Syslog"), QStringLiteral("Address"), addressText);
    ReadProfileString(QStringLiteral("Syslog"), QStringLiteral("Port"), portText);
    addressText = addressText.trimmed();
    portText = portText.trimmed();
    // An empty setting means every IPv4 interface; text that does not parse yields a null address,
    // which is refused below.
    address = addressText.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(addressText);
    if (address.isNull()) {
        if (error)
            *error = QStringLiteral("Syslog: [Syslog] Address \"%1\" is not an address; syslog is not received").arg(addressText);
        return false;
    }
    bool ok = portText.isEmpty();
    // An empty port means 514; "0", "65536" or "abc" are each refused.
    const uint number = ok ? 514 : portText.toUInt(&ok);
    if (!ok || number == 0 || number > 65535) {
        if (error)
            *error = QStringLiteral("Syslog: [Syslog] Port \"%1\" is not a port number; syslog is not received").arg(portText);
        return false;
    }
    port = quint16(number);
    return true;
}
