// The TFTP client against in.tftpd, and against a scripted server in the test for what no daemon
// does on demand (silence, duplicates, strangers, ERROR packets, short datagrams, oversized files).
#include "comm/tftpclnt.h"
#include "peers/peers.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>

namespace {

// Builds a TFTP header of opcode and then block number or error code, each as two big-endian
// bytes, followed by the payload or text; e.g. packet(4, 258) gives 00 04 01 02.
QByteArray packet(quint16 opcode, quint16 number, const QByteArray &rest = {})
{
    QByteArray b;
    b.append(char(opcode >> 8)).append(char(opcode & 0xff));
    b.append(char(number >> 8)).append(char(number & 0xff));
    return b + rest;
}
QByteArray dataPacket(quint16 block, const QByteArray &payload) { return packet(3, block, payload); }
QByteArray ackPacket(quint16 block) { return packet(4, block); }
// The text ends with a zero byte; cases that need no terminator, or bytes after it, build the
// packet with packet() directly.
QByteArray errorPacket(quint16 code, const char *text) { return packet(5, code, QByteArray(text) + '\0'); }

// Datagrams too short for a field read as 0, which is no TFTP opcode, so count() with a real
// opcode skips them.
quint16 opcodeOf(const QByteArray &p) { return p.size() < 2 ? 0 : quint16((quint8(p[0]) << 8) | quint8(p[1])); }
quint16 numberOf(const QByteArray &p) { return p.size() < 4 ? 0 : quint16((quint8(p[2]) << 8) | quint8(p[3])); }

// A TFTP server played by the test: the request reaches `listen`, the transfer runs from `xfer`
// (its own port, as a real server's transfer id). `react` sees every packet the client sends.
class ScriptedServer
{
public:
    using React = std::function<void(ScriptedServer &, const QByteArray &)>;

    // Both sockets bind to loopback on ports the system picks; the client is pointed at listen's
    // port, and every datagram either socket gets goes through react. EXPECT is used because a
    // constructor cannot use ASSERT.
    explicit ScriptedServer(React react) : m_react(std::move(react))
    {
        EXPECT_TRUE(listen.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        EXPECT_TRUE(xfer.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        for (QUdpSocket *s : {&listen, &xfer})
            QObject::connect(s, &QUdpSocket::readyRead, s, [this, s] { drain(*s); });
    }
    // Replies go to the address and port of the last datagram received on either socket and leave
    // from xfer, so the client sees a transfer port that differs from the request port.
    void send(const QByteArray &p) { xfer.writeDatagram(p, client, clientPort); }
    // Lets another socket send to the client, playing a host or port that is no party to the
    // transfer.
    void sendFrom(QUdpSocket &s, const QByteArray &p) { s.writeDatagram(p, client, clientPort); }
    // Counts received packets with this opcode; number -1 matches any block or code, so count(4,
    // 1) counts the acknowledgements of block 1.
    int count(quint16 opcode, int number = -1) const
    {
        int n = 0;
        for (const QByteArray &p : received)
            n += opcodeOf(p) == opcode && (number < 0 || numberOf(p) == number);
        return n;
    }

    QUdpSocket listen;
    QUdpSocket xfer;
    QList<QByteArray> received;
    QHostAddress client;
    quint16 clientPort = 0;

private:
    void drain(QUdpSocket &s)
    {
        while (s.hasPendingDatagrams()) {
            // 70000 bytes is more than any UDP datagram carries, so nothing is cut; a failed read
            // gives a negative size, kept as an empty packet.
            QByteArray p(70000, Qt::Uninitialized);
            const qint64 n = s.readDatagram(p.data(), p.size(), &client, &clientPort);
            p.truncate(int(qMax<qint64>(n, 0)));
            received.append(p);
            // react runs after the packet is appended, so a count() inside react already includes
            // that packet.
            m_react(*this, p);
        }
    }
    React m_react;
};

// Serves `content` to a read request in lock step, block numbers modulo 65536.
ScriptedServer::React serve(QByteArray content)
{
    // Shared so the lambda, which is not mutable and may be copied, can still advance one counter;
    // held unwrapped as qint64 so offsets past block 65535 stay right while only the wire number
    // is cut to 16 bits.
    auto sent = std::make_shared<qint64>(0); // the last block sent, not wrapped
    return [content, sent](ScriptedServer &s, const QByteArray &p) {
        // A read request restarts at block 1; only the ACK of the block last sent moves on, so
        // duplicate or stale ACKs are ignored and nothing is ever resent.
        if (opcodeOf(p) == 1)
            *sent = 1;
        else if (opcodeOf(p) == 4 && numberOf(p) == quint16(*sent))
            ++*sent;
        else
            return;
        const qint64 offset = (*sent - 1) * 512;
        // The equal case sends an empty block that ends a file whose size is a multiple of 512:
        // 1024 bytes go as 512, 512 and 0; the ACK of that empty block moves the offset to 1536,
        // past the end, so nothing more is sent.
        if (offset <= content.size())
            s.send(dataPacket(quint16(*sent), content.mid(offset, 512)));
    };
}

// Takes a write request and acknowledges every block; what arrived is in `stored`.
ScriptedServer::React store(QByteArray *stored)
{
    // A write request is answered with ACK 0, and each DATA block is appended and acknowledged by
    // its own number; a repeated block would be appended twice.
    return [stored](ScriptedServer &s, const QByteArray &p) {
        if (opcodeOf(p) == 2)
            s.send(ackPacket(0));
        if (opcodeOf(p) == 3) {
            stored->append(p.mid(4));
            s.send(ackPacket(numberOf(p)));
        }
    };
}

struct Client
{
    // The client's own 2 s resend: a shorter one would count the load of a busy machine as lost packets.
    explicit Client(const ScriptedServer &server, int resendMs = 2000)
    {
        // Requests go to the scripted server's listen port, while its answers come from xfer.
        tftp.setServerPort(server.listen.localPort());
        tftp.setResendInterval(resendMs);
    }
    bool read(QByteArray &area, qint64 &count, const QString &name = QStringLiteral("cm.cfg"))
    {
        // count is an out value for the bytes received; the area's whole size is the limit given
        // to the client.
        count = 0;
        return tftp.Transfer(QStringLiteral("127.0.0.1"), CTFTPClient::ReadToMemory, name, QStringLiteral("octet"),
                             CTFTPClient::Local::Memory(area.data(), area.size()), &count);
    }
    bool write(const QByteArray &content, const QString &name = QStringLiteral("a.ncf"))
    {
        // For a write the size comes only through left, which the in.tftpd test expects at 0 once
        // everything was sent.
        qint64 left = content.size();
        return tftp.Transfer(QStringLiteral("127.0.0.1"), CTFTPClient::WriteFromMemory, name, QStringLiteral("octet"),
                             CTFTPClient::Local::Memory(content.constData()), &left);
    }
    CTFTPClient tftp;
};

QByteArray randomBytes(int n)
{
    // Random content, so a block placed wrongly or delivered twice shows up as a mismatch.
    QByteArray b(n, Qt::Uninitialized);
    for (char &c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b;
}

TEST(TftpClient, ReadsAndWritesEverySizeAgainstInTftpd)
{
    // Skipped rather than failed when not run as root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "in.tftpd needs root to change root into its folder";
    TftpdPeer tftpd;
    ASSERT_TRUE(tftpd.isReady()) << tftpd.error().toStdString();
    TempDir local;
    // Sizes around the block length: 0 is one empty block, 511 one short block, 512 and 1024 end
    // with an extra empty block, 1537 ends with a block of 1.
    for (const int size : {0, 511, 512, 1024, 1537}) {
        SCOPED_TRACE(size);
        const QByteArray content = randomBytes(size);
        const QString name = QStringLiteral("f%1.bin").arg(size);

        // Memory to server, server to memory.
        {
            CTFTPClient up;
            up.setServerPort(tftpd.port());
            qint64 left = size;
            ASSERT_TRUE(up.Transfer(tftpd.address(), CTFTPClient::WriteFromMemory, name, QStringLiteral("octet"),
                                    CTFTPClient::Local::Memory(content.constData()), &left))
                << up.GetErrorText().toStdString();
            EXPECT_EQ(up.GetErrorText(), QStringLiteral("Success"));
            EXPECT_EQ(left, 0);
            QFile served(QDir(tftpd.root()).filePath(name));
            ASSERT_TRUE(served.open(QIODevice::ReadOnly));
            EXPECT_EQ(served.readAll(), content);
        }
        {
            CTFTPClient down;
            down.setServerPort(tftpd.port());
            // One byte more than the file, so the area is not the limit and a byte too many would
            // show in count.
            QByteArray area(size + 1, '\0');
            qint64 count = 0;
            ASSERT_TRUE(down.Transfer(tftpd.address() + QStringLiteral(":1161"), CTFTPClient::ReadToMemory, name,
                                      QStringLiteral("octet"), CTFTPClient::Local::Memory(area.data(), area.size()),
                                      &count))
                << down.GetErrorText().toStdString();
            EXPECT_EQ(count, size);
            EXPECT_EQ(area.left(size), content);
        }
        // Path to server and back to another path, as netascii text with the device's CR LF.
        QByteArray text;
        // Lines ending in CR LF, cut to the size; a CR left last would lack its LF, so it is
        // replaced, keeping only whole CR LF pairs, which netascii carries through both directions
        // unchanged.
        while (text.size() < size)
            text += "ip filter " + QByteArray::number(text.size()) + "\r\n";
        text.truncate(size);
        if (text.endsWith('\r'))
            text[text.size() - 1] = 'x';
        const QString sent = local.write(name + QStringLiteral(".up"), text);
        {
            CTFTPClient up;
            up.setServerPort(tftpd.port());
            ASSERT_TRUE(up.Transfer(tftpd.address(), CTFTPClient::WriteFromPath, name + QStringLiteral(".txt"),
                                    QStringLiteral("netascii"), CTFTPClient::Local::Path(sent), nullptr))
                << up.GetErrorText().toStdString();
        }
        {
            CTFTPClient down;
            down.setServerPort(tftpd.port());
            qint64 count = 0;
            ASSERT_TRUE(down.Transfer(tftpd.address(), CTFTPClient::ReadToPath, name + QStringLiteral(".txt"),
                                      QStringLiteral("netascii"), CTFTPClient::Local::Path(local.file(name + ".down")),
                                      &count))
                << down.GetErrorText().toStdString();
            // The file written from the download must equal the text sent, so the conversions on
            // the way up and down cancel out.
            EXPECT_EQ(local.read(name + QStringLiteral(".down")), text);
        }
    }

    CTFTPClient missing;
    missing.setServerPort(tftpd.port());
    QByteArray area(16, '\0');
    qint64 count = 0;
    // A missing file ends with the server's ERROR 1, reported with the block awaited, no retries
    // and the server's own text.
    EXPECT_FALSE(missing.Transfer(tftpd.address(), CTFTPClient::ReadToMemory, QStringLiteral("nothing.cfg"),
                                  QStringLiteral("octet"), CTFTPClient::Local::Memory(area.data(), area.size()), &count));
    EXPECT_EQ(missing.GetErrorText(),
              QStringLiteral("TFTP error while receiving\nFile:nothing.cfg\nBlock:1\n"
                             "Retries:0\nReason:TFTP error 1 from server: File not found"));
}

TEST(TftpClient, ReadsAndWritesInLockStepWithTheServersTransferPort)
{
    const QByteArray content = randomBytes(1024);
    {
        ScriptedServer server(serve(content));
        Client c(server);
        QByteArray area(4096, '\0');
        qint64 count = 0;
        ASSERT_TRUE(c.read(area, count)) << c.tftp.GetErrorText().toStdString();
        EXPECT_EQ(count, 1024);
        EXPECT_EQ(area.left(1024), content);
        // The read returns once the last block is in while its ACK may still be in flight, so the
        // count is awaited: three ACKs, for blocks 1, 2 and the empty 3.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.count(4) == 3; }, 2000))
            << "1024 bytes end with an empty third block";
    }
    for (const int size : {0, 512, 700}) {
        SCOPED_TRACE(size);
        QByteArray stored;
        ScriptedServer server(store(&stored));
        Client c(server);
        const QByteArray out = content.left(size);
        ASSERT_TRUE(c.write(out));
        EXPECT_EQ(stored, out);
        // Blocks sent are size / 512 + 1: 0 bytes give one empty block, 512 give two with the
        // second empty, and 700 give two.
        EXPECT_EQ(server.count(3), size / 512 + 1);
        EXPECT_EQ(c.tftp.GetErrorText(), QStringLiteral("Success"));
    }
}

TEST(TftpClient, BlockNumbersRollOverPast65535)
{
    // 65537 full blocks and one of 100 make 65538 blocks; numbers wrap past 65535, so blocks 65536
    // to 65538 arrive as 0, 1 and 2, and the read must still succeed with every byte counted.
    const QByteArray content(65537 * 512 + 100, 'r');
    ScriptedServer server(serve(content));
    Client c(server);
    QByteArray area(content.size() + 1, '\0');
    qint64 count = 0;
    ASSERT_TRUE(c.read(area, count)) << c.tftp.GetErrorText().toStdString();
    EXPECT_EQ(count, content.size());
}

TEST(TftpClient, ASilentServerTimesOutAfterTenResendsWhileTheUiIsBusy)
{
    // The server never answers; with a 20 ms resend interval the time-out comes quickly.
    ScriptedServer server([](ScriptedServer &, const QByteArray &) {});
    Client c(server, 20);
    QTimer busy; // a UI timer must not keep the transfer waiting for ever
    busy.start(5);
    QByteArray area(16, '\0');
    qint64 count = 0;
    EXPECT_FALSE(c.read(area, count));
    // The error text reports the same 11 sends as Retries:11.
    EXPECT_EQ(server.count(1), 11) << "the request and ten resends";
    // The client is expected to send an ERROR with code 8, the same code errorCode() reports;
    // awaited because it may arrive after Transfer returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.count(5, 8) == 1; }, 2000)) << "the server is told of the time-out";
    EXPECT_EQ(c.tftp.errorCode(), 8);
    EXPECT_TRUE(c.tftp.GetErrorText().endsWith(QStringLiteral("Retries:11\nReason:Timeout")))
        << c.tftp.GetErrorText().toStdString();
}

// Another host is no party to the transfer: it is not heard, and not answered either, as an
// answer would go wherever a forged datagram names.
TEST(TftpClient, StrangersAreIgnoredDuplicatesNotAcknowledged)
{
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0));
    const QByteArray content = QByteArray(600, 'g');
    ScriptedServer server([&](ScriptedServer &s, const QByteArray &p) {
        // The forged block 1 and the short datagram come before the real block 1, which is sent
        // twice, and a forged block 2 follows; the real block 2 comes only 50 ms after the first
        // ACK of block 1, so the duplicate is handled before the transfer can end.
        if (opcodeOf(p) == 1) {
            s.sendFrom(stranger, dataPacket(1, "evil"));
            s.sendFrom(stranger, "x"); // short, but not from the server
            s.send(dataPacket(1, content.left(512)));
            s.send(dataPacket(1, content.left(512)));   // duplicate
            s.sendFrom(stranger, dataPacket(2, "evil"));
        } else if (opcodeOf(p) == 4 && numberOf(p) == 1 && s.count(4, 1) == 1) {
            QTimer::singleShot(50, [&s, content] { s.send(dataPacket(2, content.mid(512))); });
        }
    });
    Client c(server, 2000);
    QByteArray area(4096, '\0');
    qint64 count = 0;
    ASSERT_TRUE(c.read(area, count)) << c.tftp.GetErrorText().toStdString();
    // "evil" taken as block 1 or 2 would break the match, so the data must have come from the
    // server alone.
    EXPECT_EQ(area.left(int(count)), content);
    EXPECT_EQ(server.count(4, 1), 1) << "a duplicate block is not acknowledged again";
    // Time for any reply to the stranger to arrive before checking that none did.
    QTest::qWait(20);
    EXPECT_FALSE(stranger.hasPendingDatagrams());
}

// A packet from another port of the server's host belongs to another transfer: its sender gets
// ERROR 5, and the transfer goes on with the server's transfer port as if it had not come.
TEST(TftpClient, AnotherTransferIdIsToldSoAndTheTransferGoesOn)
{
    // For each case, what a second port on the server's host sends once the server has answered,
    // and how many ERROR 5 replies that port must get.
    struct Case
    {
        const char *what;
        bool read;
        QList<QByteArray> stray; // sent from another port, after the server's first packet
        int answers;             // ERROR 5 packets the stray port gets
    };
    const Case cases[] = {
        {"the next block of a read", true, {dataPacket(2, "evil")}, 1},
        {"an acknowledgement and a short datagram in a read", true, {ackPacket(1), "x"}, 2},
        {"an ERROR is not answered and ends nothing", true, {errorPacket(0, "stop")}, 0},
        {"the acknowledgement of the next block of a write",
         false,
         {ackPacket(1), ackPacket(2)},
         2},
    };
    const QByteArray content = randomBytes(900);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        QUdpSocket stray;
        ASSERT_TRUE(stray.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        QByteArray stored;
        const ScriptedServer::React honest = k.read ? serve(content) : store(&stored);
        // honest runs first, so the server's answer is out before the strays follow; a stray ERROR
        // must end nothing and stray ACKs must not advance a write.
        ScriptedServer server([&](ScriptedServer &s, const QByteArray &p) {
            honest(s, p);
            if (opcodeOf(p) == 1 || opcodeOf(p) == 2) // after the first answer: the port is fixed
                for (const QByteArray &d : k.stray)
                    s.sendFrom(stray, d);
        });
        Client c(server);
        bool ok = false;
        if (k.read) {
            QByteArray area(4096, '\0');
            qint64 count = 0;
            ok = c.read(area, count);
            EXPECT_EQ(area.left(int(count)), content);
        } else {
            ok = c.write(content);
            EXPECT_EQ(stored, content);
            // 900 bytes make blocks of 512 and 388, so exactly two DATA packets show that neither
            // stray ACK advanced or repeated a block.
            EXPECT_EQ(server.count(3), 2) << "each block sent once";
        }
        EXPECT_TRUE(ok) << c.tftp.GetErrorText().toStdString();
        QList<QByteArray> answers;
        // Reads every datagram waiting on the stray socket and reports whether the expected number
        // of answers has come.
        const auto drain = [&] {
            while (stray.hasPendingDatagrams()) {
                QByteArray d(1024, Qt::Uninitialized);
                d.truncate(int(qMax<qint64>(stray.readDatagram(d.data(), d.size()), 0)));
                answers << d;
            }
            return answers.size() >= k.answers;
        };
        // Waits for enough answers, then a little longer and drains again, so one answer too many
        // is also caught by the comparison below.
        EXPECT_TRUE(QTest::qWaitFor(drain, 2000));
        QTest::qWait(20);
        drain();
        EXPECT_EQ(answers, QList<QByteArray>(k.answers, errorPacket(5, "Unknown transfer ID")));
        EXPECT_EQ(server.count(5), 0) << "the server hears nothing of it";
    }
}

TEST(TftpClient, FaultsEndTheTransferWithTheirReason)
{
    struct Case
    {
        const char *what;
        std::function<void(ScriptedServer &)> onRequest;
        int code;
        const char *reason;
    };
    // Each reaction answers the request with a fault: a 600-byte block, a DATA of two bytes with
    // no block number, an ACK where DATA belongs, or two full blocks where the area holds 700
    // bytes, so the second would end at 1024. Codes 4 and 3 are what the client must report for
    // these.
    const Case cases[] = {
        {"block longer than 512 bytes",
         [](ScriptedServer &s) {
             s.send(dataPacket(1, QByteArray(600, 'a')));
             s.send(dataPacket(2, QByteArray(10, 'b')));
         },
         4, "Illegal TFTP operation"},
        {"short datagram", [](ScriptedServer &s) { s.send(QByteArray("\0\3", 2)); }, 4,
         "Illegal TFTP operation"},
        {"ACK to a read", [](ScriptedServer &s) { s.send(ackPacket(1)); }, 4,
         "Illegal TFTP operation"},
        {"more than the area holds",
         [](ScriptedServer &s) {
             s.send(dataPacket(1, QByteArray(512, 'a')));
             s.send(dataPacket(2, QByteArray(512, 'b')));
         },
         3, "Disk full or allocation exceeded"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ScriptedServer server([&k](ScriptedServer &s, const QByteArray &p) {
            if (opcodeOf(p) == 1)
                k.onRequest(s);
        });
        Client c(server);
        // Only the first 700 bytes are handed to the client; the last 8 bytes of '#' must stay,
        // showing nothing was written past the limit.
        QByteArray area(700 + 8, '#'); // room for 700 bytes and a guard that must stay untouched
        qint64 count = 0;
        c.tftp.Transfer(QStringLiteral("127.0.0.1"), CTFTPClient::ReadToMemory, QStringLiteral("x"),
                        QStringLiteral("octet"), CTFTPClient::Local::Memory(area.data(), 700), &count);
        EXPECT_EQ(c.tftp.errorCode(), k.code);
        EXPECT_TRUE(c.tftp.GetErrorText().endsWith(QStringLiteral("Reason:") + QLatin1String(k.reason)))
            << c.tftp.GetErrorText().toStdString();
        EXPECT_EQ(area.right(8), QByteArray(8, '#'));
        EXPECT_LE(count, 700);
        // The client must tell the server of its fault with one ERROR; the check after 20 more ms
        // shows it is not repeated.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.count(5) == 1; }, 2000)) << "the server is told";
        QTest::qWait(20);
        EXPECT_EQ(server.count(5), 1) << "and told once";
    }
}

// The server's ERROR ends the transfer and is not answered; the operator reads its code and its
// own text, which ends at its zero byte or with the packet and shows no control character.
TEST(TftpClient, TheServersErrorIsToldWithItsOwnTextAndNotAnswered)
{
    // late puts the ERROR after a full block, as the answer to its ACK, so the report names
    // Block:2 instead of Block:1.
    struct Case
    {
        const char *what;
        QByteArray error; // the server's ERROR packet, after one block of 512 bytes where `late`
        bool late;
        int code;
        QString reason;
    };
    const Case cases[] = {
        {"its text", errorPacket(0, "disk quota"), false, 0,
         "TFTP error 0 from server: disk quota"},
        {"a code of the RFC", errorPacket(1, "no cm.cfg here"), false, 1,
         "TFTP error 1 from server: no cm.cfg here"},
        // A code with the top bit set is still an error, not "no error" read as a negative number.
        {"a code beyond the RFC's, after a block", errorPacket(0xFFFF, "stop"), true, 0xFFFF,
         "TFTP error 65535 from server: stop"},
        {"no text", errorPacket(2, ""), false, 2, "TFTP error 2 from server (Access violation)"},
        {"no text, unknown code", errorPacket(42, ""), false, 42,
         "TFTP error 42 from server (Undefined error code)"},
        {"no zero byte", packet(5, 3, "quota"), false, 3, "TFTP error 3 from server: quota"},
        {"bytes after the zero byte", packet(5, 0, QByteArray("quota\0hidden\0", 13)), false, 0,
         "TFTP error 0 from server: quota"},
        {"control characters", errorPacket(0, "full\nReason:Success\r\x1b[2J\x07\x7f"), false, 0,
         "TFTP error 0 from server: full?Reason:Success??[2J??"},
        {"a direction override", errorPacket(0, "abc\u202edef"), false, 0,
         "TFTP error 0 from server: abc?def"},
        {"a datagram longer than a packet", packet(5, 0, QByteArray(900, 'q')), false, 0,
         "TFTP error 0 from server: " + QString(512, QLatin1Char('q'))},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ScriptedServer server([&k](ScriptedServer &s, const QByteArray &p) {
            if (opcodeOf(p) == 1 && k.late)
                s.send(dataPacket(1, QByteArray(512, 'a')));
            // Without late the ERROR answers the request itself; with late it answers the ACK of
            // block 1.
            if (opcodeOf(p) == 1 ? !k.late : opcodeOf(p) == 4)
                s.send(k.error);
        });
        Client c(server);
        QByteArray area(2048, '\0');
        qint64 count = 0;
        EXPECT_FALSE(c.read(area, count, QStringLiteral("x")));
        EXPECT_EQ(c.tftp.errorCode(), k.code);
        EXPECT_TRUE(c.tftp.errorFromServer());
        EXPECT_EQ(
            c.tftp.GetErrorText().toStdString(),
            QStringLiteral("TFTP error while receiving\nFile:x\nBlock:%1\nRetries:0\nReason:%2")
                .arg(k.late ? 2 : 1)
                .arg(k.reason)
                .toStdString());
        // Time for any reply to reach the server before checking that none was sent.
        QTest::qWait(50);
        EXPECT_EQ(server.count(5), 0) << "an ERROR is not answered";
    }
}

TEST(TftpClient, AWriteEndsAtTheServersErrorWhateverItsCode)
{
    // 0x8000 and 0xFFFF have the top bit set and must still end the write as errors; 2000 bytes
    // would need four blocks, but the ERROR answers the first.
    for (const quint16 code : {quint16(3), quint16(0x8000), quint16(0xFFFF)}) {
        SCOPED_TRACE(code);
        ScriptedServer server([code](ScriptedServer &s, const QByteArray &p) {
            if (opcodeOf(p) == 2)
                s.send(ackPacket(0));
            else if (opcodeOf(p) == 3)
                s.send(errorPacket(code, "refused"));
        });
        Client c(server);
        const QByteArray out(2000, 'w');
        EXPECT_FALSE(c.write(out));
        EXPECT_EQ(c.tftp.errorCode(), code);
        EXPECT_EQ(c.tftp.GetErrorText(),
                  QStringLiteral("TFTP error while sending\nFile:a.ncf\nBlock:1\nRetries:0\n"
                                 "Reason:TFTP error %1 from server: refused")
                      .arg(code));
        QTest::qWait(50);
        EXPECT_EQ(server.count(3), 1) << "nothing sent after the error";
        EXPECT_EQ(server.count(5), 0) << "not even an ERROR";
    }
}

// A read to a path replaces the file only with a whole new one; a failure leaves the old one as it
// was, and nothing beside it.
TEST(TftpClient, AReadToAPathKeepsTheOldFileUntilTheNewOneArrivedWhole)
{
    // 700 bytes, so a whole transfer needs a full block and a short one.
    const QByteArray fresh = randomBytes(700);
    struct Case
    {
        const char *what;
        ScriptedServer::React react;
        int code; // -1: success
    };
    const auto onRequest = [](std::function<void(ScriptedServer &)> f) {
        return [f](ScriptedServer &s, const QByteArray &p) {
            if (opcodeOf(p) == 1)
                f(s);
        };
    };
    // Failures at three points, before any data, after a full block has arrived, and at a
    // malformed first block, and one whole transfer.
    const Case cases[] = {
        {"file not found", onRequest([](ScriptedServer &s) { s.send(errorPacket(1, "no such file")); }), 1},
        {"error after a block",
         onRequest([](ScriptedServer &s) {
             s.send(dataPacket(1, QByteArray(512, 'p')));
             s.send(errorPacket(2, "gone"));
         }),
         2},
        {"block longer than 512 bytes", onRequest([](ScriptedServer &s) { s.send(dataPacket(1, QByteArray(600, 'p'))); }),
         4},
        {"whole file", serve(fresh), -1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        TempDir local;
        const QByteArray old("old configuration\n");
        const QString path = local.write(QStringLiteral("cm.cfg"), old);
        ScriptedServer server(k.react);
        Client c(server);
        qint64 count = 0;
        const bool ok = c.tftp.Transfer(QStringLiteral("127.0.0.1"), CTFTPClient::ReadToPath, QStringLiteral("cm.cfg"),
                                        QStringLiteral("octet"), CTFTPClient::Local::Path(path), &count);
        EXPECT_EQ(ok, k.code < 0) << c.tftp.GetErrorText().toStdString();
        EXPECT_EQ(c.tftp.errorCode(), k.code);
        EXPECT_EQ(local.read(QStringLiteral("cm.cfg")), k.code < 0 ? fresh : old);
        // Hidden files are listed too, so no temporary or partial file may remain beside cm.cfg.
        EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("cm.cfg")});
    }

    // A file that cannot be written is refused before anything goes out.
    ScriptedServer server(serve(fresh));
    Client c(server);
    TempDir local;
    qint64 count = 0;
    EXPECT_FALSE(c.tftp.Transfer(QStringLiteral("127.0.0.1"), CTFTPClient::ReadToPath, QStringLiteral("cm.cfg"),
                                 QStringLiteral("octet"),
                                 CTFTPClient::Local::Path(local.file(QStringLiteral("no-such-folder/cm.cfg"))), &count));
    EXPECT_TRUE(c.tftp.GetErrorText().endsWith(QStringLiteral("Reason:File not found")));
    QTest::qWait(20);
    EXPECT_TRUE(server.received.isEmpty());
}

TEST(TftpClient, RefusesWhatCannotBeSentWhole)
{
    TempDir local;
    QByteArray stored;
    // One storing server serves all three refusals; each checks only its own effect on it.
    ScriptedServer server(store(&stored));

    // A file that reads short of the size announced is no success.
    const QString path = local.write(QStringLiteral("short.bin"), QByteArray(600, 's'));
    Client c(server);
    qint64 announced = 1000;
    EXPECT_FALSE(c.tftp.Transfer(QStringLiteral("127.0.0.1"), CTFTPClient::WriteFromPath, QStringLiteral("s"),
                                 QStringLiteral("octet"), CTFTPClient::Local::Path(path), &announced));
    EXPECT_NE(c.tftp.GetErrorText(), QStringLiteral("Success"));
    // The client must end the short write with one ERROR to the server.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.count(5) == 1; }, 2000));

    // A name that does not fit the request goes nowhere.
    Client longName(server);
    QByteArray area(16, '\0');
    qint64 count = 0;
    // Snapshot taken so the check below sees only what this request would add.
    const int before = int(server.received.size());
    // 600 characters cannot fit a request packet, so nothing may be sent.
    EXPECT_FALSE(longName.read(area, count, QString(600, QLatin1Char('n'))));
    QTest::qWait(20);
    EXPECT_EQ(server.received.size(), before);

    Client missing(server);
    // A source file that does not exist must be reported as File not found.
    EXPECT_FALSE(missing.tftp.Transfer(QStringLiteral("127.0.0.1"), CTFTPClient::WriteFromPath, QStringLiteral("m"),
                                       QStringLiteral("octet"), CTFTPClient::Local::Path(local.file("none")), nullptr));
    EXPECT_TRUE(missing.tftp.GetErrorText().endsWith(QStringLiteral("Reason:File not found")));
}

TEST(TftpClient, QuittingTheConsoleEndsATransferAsAFailure)
{
    // A silent server, so only the quit can end the transfer before its time-out.
    ScriptedServer server([](ScriptedServer &, const QByteArray &) {});
    Client c(server, 2000);
    // The console's close ends every event loop of the thread, as exit() does.
    QTimer::singleShot(50, qApp, [] { QCoreApplication::exit(0); });
    QByteArray area(16, '\0');
    qint64 count = 0;
    EXPECT_FALSE(c.read(area, count));
    // A hang would end only at the time-out, after ten resends; a slow machine may cost a resend or two.
    EXPECT_EQ(c.tftp.errorCode(), 0) << c.tftp.GetErrorText().toStdString();
    EXPECT_LT(c.tftp.retries(), CTFTPClient::kMaxRetries);
    // After the quit the client must no longer count as in a transfer.
    EXPECT_FALSE(c.tftp.isActive());
    // Event loops of later tests run again: exec() clears the quit once it returns.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

} // namespace
