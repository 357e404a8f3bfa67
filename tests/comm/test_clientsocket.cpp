// The blocking client socket against a TCP peer the test listens with on loopback.
#include "comm/clientsocket.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kWaitMs = 5000; // only a bound for a broken peer, never reached when things work

QByteArray readExactly(QTcpSocket &s, int n)
{
    QByteArray got;
    while (got.size() < n && (s.bytesAvailable() > 0 || s.waitForReadyRead(kWaitMs)))
        got += s.read(n - got.size());
    return got;
}

TEST(ClientSocket, TalksToALoopbackPeerInBlockingCallsAndKnowsItsOwner)
{
    auto owner = std::make_unique<QObject>();
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0)) << peer.errorString().toStdString();

    CClientSocket socket(owner.get());
    EXPECT_EQ(socket.GetOwner(), owner.get());
    socket.connectToHost(peer.serverAddress(), peer.serverPort());
    ASSERT_TRUE(socket.waitForConnected(kWaitMs)) << socket.errorString().toStdString();
    ASSERT_TRUE(peer.waitForNewConnection(kWaitMs));
    std::unique_ptr<QTcpSocket> far(peer.nextPendingConnection());
    ASSERT_TRUE(far);

    // Both ways in blocking calls, no event loop running.
    socket.write("request\0with a zero", 19);
    ASSERT_TRUE(socket.waitForBytesWritten(kWaitMs));
    EXPECT_EQ(readExactly(*far, 19), QByteArray("request\0with a zero", 19));
    far->write("answer");
    ASSERT_TRUE(far->waitForBytesWritten(kWaitMs));
    EXPECT_EQ(readExactly(socket, 6), QByteArray("answer"));

    // The receive notification reaches a connected slot through the event loop.
    QSignalSpy received(&socket, &QTcpSocket::readyRead);
    far->write("more");
    far->flush();
    ASSERT_TRUE(received.wait(kWaitMs));
    EXPECT_EQ(socket.readAll(), QByteArray("more"));

    // The peer closing is seen, and a socket that outlives its owner does not point at it.
    far->disconnectFromHost();
    EXPECT_TRUE(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(kWaitMs));
    owner.reset();
    EXPECT_EQ(socket.GetOwner(), nullptr);
}

TEST(ClientSocket, APortNobodyListensOnIsRefusedWithAReason)
{
    quint16 port = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        port = closed.serverPort();
    }
    CClientSocket socket(nullptr);
    socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    EXPECT_FALSE(socket.waitForConnected(kWaitMs));
    EXPECT_EQ(socket.error(), QAbstractSocket::ConnectionRefusedError);
    EXPECT_FALSE(socket.errorString().isEmpty());
}

} // namespace
