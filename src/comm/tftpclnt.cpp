#include "comm/tftpclnt.h"

#include "comm/utility.h"
#include "platform/atomicfile.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSaveFile>
#include <QUdpSocket>

#include <netdb.h>

#include <cstring>

namespace {

enum Opcode : quint16 { RRQ = 1, WRQ = 2, DATA = 3, ACK = 4, ERROR = 5 };

void put16(QByteArray &b, quint16 v)
{
    b.append(char(v >> 8));
    b.append(char(v & 0xff));
}

quint16 get16(const QByteArray &b, int at)
{
    return quint16((quint8(b[at]) << 8) | quint8(b[at + 1]));
}

quint16 configuredPort()
{
    QString value;
    ReadProfileString(QStringLiteral("TFTP"), QStringLiteral("Port"), value);
    bool ok = false;
    const uint port = value.toUInt(&ok);
    if (ok && port > 0 && port < 65536)
        return quint16(port);
    if (const servent *s = ::getservbyname("tftp", "udp"))
        return ntohs(quint16(s->s_port));
    return 69;
}

QByteArray errorPacket(quint16 code, const QString &text)
{
    QByteArray packet;
    put16(packet, ERROR);
    put16(packet, code);
    packet.append(text.toLatin1()).append('\0');
    return packet;
}

// The text of a server's ERROR, fit to show: it ends at its zero byte or at the end of a packet,
// and no control character of it reaches a box or a row (a line break would pass for a line of
// ours).
QString serverText(const QByteArray &packet)
{
    QByteArray bytes = packet.mid(4, CTFTPClient::kPacketSize - 4);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    QString text = QString::fromUtf8(bytes);
    for (QChar &c : text) {
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format: // direction overrides among them
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph: c = QLatin1Char('?'); break;
        default: break;
        }
    }
    return text.trimmed();
}

} // namespace

CTFTPClient::CTFTPClient(QObject *parent) : QObject(parent), m_serverPort(configuredPort())
{
    m_resend.setSingleShot(true);
    connect(&m_resend, &QTimer::timeout, this, &CTFTPClient::onResendTimer);
}

CTFTPClient::~CTFTPClient()
{
    closeOwnFile();
}

QString CTFTPClient::reasonText(int code)
{
    static const char *const texts[] = {"Undefined error code",
                                        "File not found",
                                        "Access violation",
                                        "Disk full or allocation exceeded",
                                        "Illegal TFTP operation",
                                        "Unknown transfer ID",
                                        "File already exists",
                                        "No such user",
                                        "Timeout"};
    return QString::fromLatin1(code >= 0 && code <= 8 ? texts[code] : texts[0]);
}

bool CTFTPClient::Transfer(const QString &host, int type, const QString &remoteName,
                           const QString &mode, const Local &local, qint64 *counter,
                           Progress progress)
{
    m_host = host.section(QLatin1Char(':'), 0, 0).trimmed();
    m_type = type;
    m_remoteName = remoteName;
    m_mode = mode;
    m_progress = std::move(progress);
    m_counter = counter ? counter : &m_ownCounter;
    m_errorCode = -1;
    m_errorFromServer = false;
    m_result.clear();
    m_retries = 0;
    m_lastBlockSent = false;
    m_portLatched = false;
    m_path.clear();
    m_received.clear();

    if (type < ReadToMemory || type > WriteFromFile) {
        SetError(4);
        return false;
    }
    m_socket = new QUdpSocket(this);
    if (!m_server.setAddress(m_host) || m_server.protocol() != QAbstractSocket::IPv4Protocol
        || !m_socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        SetError(0);
        return false;
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &CTFTPClient::OnReceive);

    switch (type) {
    case ReadToMemory:
    case WriteFromMemory:
        m_memory = local.memory;
        m_capacity = local.capacity;
        break;
    case ReadToFile:
    case WriteFromFile: m_file = local.file; break;
    case ReadToPath: {
        // The old file stays whole until the new one has arrived; here only whether it can be replaced.
        QSaveFile probe(resolvePath(local.path));
        if (!probe.open(QIODevice::WriteOnly)) {
            SetError(1);
            return false;
        }
        probe.cancelWriting();
        m_path = local.path;
        break;
    }
    default: {
        const QByteArray path = QFile::encodeName(resolvePath(local.path));
        m_file = std::fopen(path.constData(), "rb");
        if (!m_file) {
            SetError(1);
            return false;
        }
        m_ownFile = true;
        if (type == WriteFromPath && !counter) {
            std::fseek(m_file, 0, SEEK_END);
            m_ownCounter = std::ftell(m_file);
            std::rewind(m_file);
        }
    }
    }
    if ((type == WriteFromMemory || type == WriteFromFile || type == WriteFromPath)
        && *m_counter < 0) {
        SetError(4);
        return false;
    }

    m_active = true;
    m_block = isRead() ? 1 : 0;
    if (!sendRequest())
        return false;

    QEventLoop loop;
    m_loop = &loop;
    armResend();
    if (m_active && m_errorCode < 0)
        loop.exec();
    m_loop = nullptr;
    m_resend.stop();
    // The loop only returns early when the application quits: the transfer cannot go on.
    if (m_active && m_errorCode < 0)
        SetError(0);
    return m_errorCode < 0;
}

bool CTFTPClient::sendRequest()
{
    const QByteArray name = m_remoteName.toLatin1();
    const QByteArray mode = m_mode.toLatin1();
    if (name.isEmpty() || name.contains('\0')
        || 2 + name.size() + 1 + mode.size() + 1 > kBlockSize) {
        m_active = false; // nothing went out: no ERROR packet for the server
        SetError(4);
        return false;
    }
    m_send.resize(0);
    put16(m_send, isRead() ? RRQ : WRQ);
    m_send.append(name).append('\0').append(mode).append('\0');
    return sendLast();
}

bool CTFTPClient::sendLast()
{
    if (m_socket->writeDatagram(m_send, m_server, m_serverPort) != m_send.size()) {
        SetError(0);
        return false;
    }
    return true;
}

void CTFTPClient::onResendTimer()
{
    if (!m_active || m_errorCode >= 0)
        return;
    // A valid packet since the timer was set moved the deadline: wait for the rest of it.
    const qint64 left = m_deadline.remainingTime();
    if (left > 0) {
        m_resend.start(int(left));
        return;
    }
    if (++m_retries > kMaxRetries) {
        SetError(8);
        return;
    }
    if (sendLast())
        armResend();
}

void CTFTPClient::armResend()
{
    m_deadline.setRemainingTime(m_resendMs);
    m_resend.start(m_resendMs);
}

void CTFTPClient::OnReceive()
{
    // Read before asking whether more is pending: the answer to this datagram goes out without a
    // second system call in front of it, which is what a lock-step transfer waits on.
    // One byte more than a packet holds tells a longer datagram from a full one.
    char buffer[kPacketSize + 1];
    do {
        QHostAddress from;
        quint16 port = 0;
        const qint64 n = m_socket->readDatagram(buffer, sizeof buffer, &from, &port);
        if (n < 0)
            break;
        if (m_active && m_errorCode < 0)
            handleDatagram(QByteArray::fromRawData(buffer, int(n)), from, port);
    } while (m_socket && m_socket->hasPendingDatagrams());
}

void CTFTPClient::handleDatagram(const QByteArray &data, const QHostAddress &from, quint16 port)
{
    // Only the server's host is heard, before anything else is looked at: an answer to another
    // host would go wherever a forged datagram names.
    bool sameHost = false;
    if (from.toIPv4Address(&sameHost) != m_server.toIPv4Address() || !sameHost)
        return;
    if (m_portLatched && port != m_serverPort) {
        answerStranger(data, from, port);
        return;
    }
    if (data.size() < 4) {
        SetError(4);
        return;
    }
    if (!m_portLatched) {
        // The server answers from its transfer port, which stays the transfer's id.
        m_serverPort = port;
        m_portLatched = true;
    }
    const quint16 opcode = get16(data, 0);
    if (opcode == ERROR) {
        onServerError(data);
        return;
    }
    if (isRead()) {
        if (opcode != DATA) {
            SetError(4);
            return;
        }
        // A longer block cut to the block size would be stored damaged and pass for the whole file.
        if (data.size() > kPacketSize) {
            SetError(4);
            return;
        }
        // Block numbers travel modulo 65536.
        if (get16(data, 2) == quint16(m_block))
            onReadData(QByteArray::fromRawData(data.constData() + 4, data.size() - 4));
        return;
    }
    if (opcode != ACK) {
        SetError(4);
        return;
    }
    if (get16(data, 2) == quint16(m_block))
        onAck(get16(data, 2));
}

void CTFTPClient::onReadData(const QByteArray &data)
{
    if (m_type == ReadToMemory) {
        if (*m_counter + data.size() > m_capacity) {
            SetError(3);
            return;
        }
        if (!data.isEmpty()) {
            std::memcpy(m_memory, data.constData(), size_t(data.size()));
            m_memory += data.size();
        }
    } else if (m_type == ReadToPath) {
        m_received.append(data);
    } else if (!data.isEmpty()
               && std::fwrite(data.constData(), 1, size_t(data.size()), m_file)
                      != size_t(data.size())) {
        SetError(3);
        return;
    }
    *m_counter += data.size();
    m_deadline.setRemainingTime(m_resendMs); // the timer itself is set again only when it fires
    // The file is replaced before the last ACK: a server told of a failed write knows the copy is lost.
    if (data.size() < kBlockSize && m_type == ReadToPath
        && !writeFileAtomically(m_path, m_received)) {
        SetError(3);
        return;
    }
    m_send.resize(0);
    put16(m_send, ACK);
    put16(m_send, quint16(m_block));
    if (!sendLast())
        return;
    ++m_block;
    if (m_progress)
        m_progress(*this);
    if (data.size() < kBlockSize && m_active && m_errorCode < 0)
        finish();
}

void CTFTPClient::onAck(quint16)
{
    m_deadline.setRemainingTime(m_resendMs);
    if (m_lastBlockSent) {
        finish();
        return;
    }
    sendNextBlock();
}

void CTFTPClient::sendNextBlock()
{
    const qint64 want = qMin<qint64>(kBlockSize, *m_counter);
    m_send.resize(4 + int(want));
    char *block = m_send.data() + 4;
    qint64 got = want;
    if (m_type == WriteFromMemory) {
        if (want > 0)
            std::memcpy(block, m_memory, size_t(want));
        m_memory += want;
    } else {
        got = want > 0 ? qint64(std::fread(block, 1, size_t(want), m_file)) : 0;
    }
    if (got < want) {
        // The file ended before the size announced: sending what there is would be reported as a
        // complete file.
        SetError(0);
        return;
    }
    *m_counter -= got;
    m_lastBlockSent = got < kBlockSize;
    ++m_block;
    m_send[0] = 0;
    m_send[1] = char(DATA);
    m_send[2] = char(quint16(m_block) >> 8);
    m_send[3] = char(m_block & 0xff);
    if (!sendLast())
        return;
    if (m_progress)
        m_progress(*this);
}

void CTFTPClient::finish()
{
    closeOwnFile();
    m_active = false;
    m_resend.stop();
    m_result = QStringLiteral("Success");
    if (m_loop)
        m_loop->quit();
}

void CTFTPClient::closeOwnFile()
{
    if (m_ownFile && m_file)
        std::fclose(m_file);
    if (m_ownFile)
        m_file = nullptr;
    m_ownFile = false;
}

// A packet of another transfer: its sender is told, and this transfer goes on as if it had not
// come. An ERROR is never answered, so two ends that both take the other for a stranger do not
// talk for ever.
void CTFTPClient::answerStranger(const QByteArray &data, const QHostAddress &from, quint16 port)
{
    if (data.size() >= 2 && get16(data, 0) == ERROR)
        return;
    m_socket->writeDatagram(errorPacket(5, reasonText(5)), from, port);
}

// The server's ERROR ends the transfer; it is not answered.
void CTFTPClient::onServerError(const QByteArray &packet)
{
    const quint16 code = get16(packet, 2);
    const QString text = serverText(packet);
    m_errorFromServer = true;
    end(code,
        text.isEmpty()
            ? QStringLiteral("TFTP error %1 from server (%2)").arg(code).arg(reasonText(code))
            : QStringLiteral("TFTP error %1 from server: %2").arg(code).arg(text),
        false);
}

void CTFTPClient::SetError(int code)
{
    end(code, reasonText(code), true);
}

void CTFTPClient::end(int code, const QString &reason, bool tellServer)
{
    m_errorCode = code;
    if (tellServer && m_active && m_socket)
        m_socket->writeDatagram(errorPacket(quint16(code), reasonText(code)), m_server,
                                m_serverPort);
    m_active = false;
    m_resend.stop();
    closeOwnFile();
    m_result =
        QStringLiteral("TFTP error while %1\nFile:%2\nBlock:%3\nRetries:%4\nReason:%5")
            .arg(isRead() ? QStringLiteral("receiving") : QStringLiteral("sending"), m_remoteName)
            .arg(m_block)
            .arg(m_retries)
            .arg(reason);
    if (m_loop)
        m_loop->quit();
}
