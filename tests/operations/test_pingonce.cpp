// Tools > Ping: echo requests from the worker thread to loopback hosts, and to a host that never
// answers in a network namespace of the test's own; restarts, Cancel and the close box mid-wait;
// the checks of the typed fields.
#include "operations/pingonce.h"
#include "peers/peers.h"
#include "platform/controls.h"
#include "platform/icmpecho.h"
#include "shell/mainfrm.h"
#include "support/consoletest.h"
#include "support/rawicmp.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace {

constexpr int kWaitMs = 30000;
const QString kSilent = QString::fromLatin1(SilentNetwork::kSilentHost);

QString sending(int n, const QString &destination)
{
    return QStringLiteral("Sending request %1 to %2 ....").arg(n).arg(destination);
}

// A dialog shown without its own modal loop, with every status text and end it was told.
class PingDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearRecordedMessageBoxes();
        setMessageBoxResponder([](const MessageBoxCall &) { return IDOK; });
        dialog = std::make_unique<CPingOnceDlg>();
        watch(dialog.get());
        dialog->show();
    }
    void TearDown() override
    {
        dialog.reset();
        setMessageBoxResponder({});
    }
    void watch(CPingOnceDlg *d)
    {
        QObject::connect(d->Worker(), &CPingWorker::StatusText, [this](const QString &text) { texts << text; });
        QObject::connect(d->Worker(), &CPingWorker::Finished, [this] { ++finished; });
    }
    void type(int id, const QString &text) { qobject_cast<QLineEdit *>(childById(dialog.get(), id))->setText(text); }
    void click(int id) { qobject_cast<QAbstractButton *>(childById(dialog.get(), id))->click(); }
    void ping(const QString &destination, int retries, int timeoutMs)
    {
        type(CPingOnceDlg::kDestination, destination);
        type(CPingOnceDlg::kRetryCount, QString::number(retries));
        type(CPingOnceDlg::kTimeOut, QString::number(timeoutMs));
        click(CPingOnceDlg::kPing);
    }
    bool waitForTexts(int count)
    {
        return QTest::qWaitFor([&] { return texts.size() >= count; }, kWaitMs);
    }
    bool waitForEnd()
    {
        return QTest::qWaitFor([&] { return !dialog->Worker()->IsRunning(); }, kWaitMs);
    }

    std::unique_ptr<CPingOnceDlg> dialog;
    QStringList texts;
    int finished = 0;
};

// Tools > "&Ping" of the console opens the dialog, which finds 127.0.0.2 alive.
class PingCommand : public ConsoleTest
{
};

TEST_F(PingCommand, ToolsPingFindsLoopbackHostAlive)
{
    if (!IcmpEcho().IsOpen())
        GTEST_SKIP() << "neither a ping socket nor a raw socket may be opened here";
    ASSERT_NO_FATAL_FAILURE(startConsole());
    QStringList texts;
    bool ran = false;
    setDialogResponder([&](QDialog *d) {
        auto *ping = dynamic_cast<CPingOnceDlg *>(d);
        EXPECT_NE(ping, nullptr);
        if (!ping)
            return int(QDialog::Rejected);
        ran = true;
        EXPECT_EQ(ping->parentWidget(), nullptr);
        EXPECT_EQ(ping->windowTitle(), QStringLiteral("Ping"));
        EXPECT_EQ(qobject_cast<QLineEdit *>(childById(ping, CPingOnceDlg::kRetryCount))->text(), QStringLiteral("5"));
        EXPECT_EQ(qobject_cast<QLineEdit *>(childById(ping, CPingOnceDlg::kTimeOut))->text(), QStringLiteral("1000"));
        QObject::connect(ping->Worker(), &CPingWorker::StatusText, [&](const QString &t) { texts << t; });
        qobject_cast<QLineEdit *>(childById(ping, CPingOnceDlg::kDestination))->setText(QStringLiteral("127.0.0.2"));
        qobject_cast<QAbstractButton *>(childById(ping, CPingOnceDlg::kPing))->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return texts.size() >= 2; }, kWaitMs));
        EXPECT_EQ(ping->StatusText(), QStringLiteral("127.0.0.2 is alive"));
        qobject_cast<QAbstractButton *>(childById(ping, CPingOnceDlg::kCancel))->click();
        return ping->result();
    });
    sendMessage(app->MainFrame(), WM_COMMAND, 32909, 0);
    setDialogResponder({});
    ASSERT_TRUE(ran);
    EXPECT_EQ(texts, QStringList({sending(1, QStringLiteral("127.0.0.2")), QStringLiteral("127.0.0.2 is alive")}));
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

// Over each kind of socket, inside the namespace: a loopback host answers the first request; the
// silent host gets every request, each after its time-out, then "Unable to reach the host".
struct EchoCase
{
    SilentNetwork::Sockets sockets;
    IcmpEcho::Kind kind;
    const char *destination;
    int retries;
    QStringList texts;
    const char *box;
};

class PingOverSockets : public PingDialog, public ::testing::WithParamInterface<EchoCase>
{
};

TEST_P(PingOverSockets, SendsAndReports)
{
    const EchoCase &c = GetParam();
    RUN_IN_SILENT_NETWORK(c.sockets);
    ASSERT_EQ(IcmpEcho().SocketKind(), c.kind);
    ping(QString::fromLatin1(c.destination), c.retries, 150);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(finished, 1);
    const QList<MessageBoxCall> boxes = recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), c.box ? 1 : 0);
    if (c.box) {
        EXPECT_EQ(boxes[0].text, QString::fromLatin1(c.box));
    }
    EXPECT_TRUE(dialog->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Sockets, PingOverSockets,
    ::testing::Values(
        EchoCase{SilentNetwork::Sockets::Raw, IcmpEcho::Kind::RawSocket, "127.0.0.2", 3,
                 {sending(1, QStringLiteral("127.0.0.2")), QStringLiteral("127.0.0.2 is alive")}, nullptr},
        EchoCase{SilentNetwork::Sockets::Ping, IcmpEcho::Kind::PingSocket, "127.0.0.2", 3,
                 {sending(1, QStringLiteral("127.0.0.2")), QStringLiteral("127.0.0.2 is alive")}, nullptr},
        // Leading zeros are decimal: this is 127.0.0.10, which loopback answers.
        EchoCase{SilentNetwork::Sockets::Raw, IcmpEcho::Kind::RawSocket, "127.000.000.010", 1,
                 {sending(1, QStringLiteral("127.000.000.010")), QStringLiteral("127.000.000.010 is alive")}, nullptr},
        EchoCase{SilentNetwork::Sockets::Raw, IcmpEcho::Kind::RawSocket, SilentNetwork::kSilentHost, 3,
                 {sending(1, kSilent), sending(2, kSilent), sending(3, kSilent), QStringLiteral("Unable to reach the host")},
                 nullptr},
        EchoCase{SilentNetwork::Sockets::Ping, IcmpEcho::Kind::PingSocket, SilentNetwork::kSilentHost, 3,
                 {sending(1, kSilent), sending(2, kSilent), sending(3, kSilent), QStringLiteral("Unable to reach the host")},
                 nullptr},
        EchoCase{SilentNetwork::Sockets::None, IcmpEcho::Kind::None, "127.0.0.2", 3, {}, "Failed to Create Socket!"}));

// Ping again while the worker waits: the old worker stops, counting starts again from 1, and
// nothing the old worker would still have said arrives, not even its end.
TEST_F(PingDialog, PingAgainMidWaitRestartsWithoutStaleTexts)
{
    RUN_IN_SILENT_NETWORK(SilentNetwork::Sockets::Raw);
    ping(kSilent, 2, 1000);
    ASSERT_TRUE(waitForTexts(1));
    click(CPingOnceDlg::kPing);
    ASSERT_TRUE(waitForTexts(2));
    EXPECT_TRUE(dialog->Worker()->IsRunning());
    ping(QStringLiteral("127.0.0.2"), 2, 1000);
    ASSERT_TRUE(waitForTexts(4));
    ASSERT_TRUE(waitForEnd());
    // Past the stopped workers' time-outs, when they would have gone on.
    QTest::qWait(2500);
    EXPECT_EQ(texts, QStringList({sending(1, kSilent), sending(1, kSilent), sending(1, QStringLiteral("127.0.0.2")),
                                  QStringLiteral("127.0.0.2 is alive")}));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("127.0.0.2 is alive"));
}

// Cancel and the close box while a request waits out an hour-long time-out: the worker stops at
// once (a close that waited would outlast the test), the dialog closes, and no later text arrives.
TEST_F(PingDialog, CancelAndCloseBoxStopTheWaitingWorker)
{
    RUN_IN_SILENT_NETWORK(SilentNetwork::Sockets::Raw);
    for (const bool closeBox : {false, true}) {
        texts.clear();
        finished = 0;
        dialog = std::make_unique<CPingOnceDlg>();
        watch(dialog.get());
        dialog->show();
        ping(kSilent, 1, 3600000);
        ASSERT_TRUE(waitForTexts(1));
        if (closeBox)
            dialog->close();
        else
            click(CPingOnceDlg::kCancel);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), int(QDialog::Rejected));
        EXPECT_FALSE(dialog->Worker()->IsRunning());
        QTest::qWait(200);
        EXPECT_EQ(texts, QStringList{sending(1, kSilent)});
        EXPECT_EQ(finished, 0);
    }
}

// Echo replies with the identifier to none of its requests, from raw sockets on several loopback
// addresses, as fast as they go: bounded in count and time, stopped by the test or its destructor.
class ReplyFlood
{
public:
    static constexpr int kSenders = 4;
    explicit ReplyFlood(quint16 identifier)
    {
        for (int s = 0; s < kSenders; ++s)
            m_threads.emplace_back([this, s, identifier] { send(s, identifier); });
    }
    ~ReplyFlood()
    {
        m_stop = true;
        for (std::thread &t : m_threads)
            t.join();
    }
    // Every sender is still at it.
    bool Running() const { return m_flooding == kSenders; }
    long Sent() const { return m_sent; }

private:
    void send(int s, quint16 identifier)
    {
        RawIcmp sender = RawIcmp::Sender(0x7f000000u + 20 + quint32(s));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Sequence 0 was never sent.
        for (int i = 0; sender.IsOpen() && i < 2000000 / 1024 && !m_stop && std::chrono::steady_clock::now() < end; ++i)
            m_sent += sender.SendReplies(1024, identifier, 0);
        --m_flooding;
    }

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_flooding{kSenders};
    std::atomic<long> m_sent{0};
    std::vector<std::thread> m_threads;
};

// A flood of echo replies pours into the raw socket faster than it is read (its queue made deep,
// so that the flood never lets it run dry): they carry the socket's own identifier, as a forger's
// would, since the kernel drops other hosts' replies before they reach the socket. A wait still
// ends at its time-out, and a wake-up still ends an hour-long wait, both while the flood goes on.
TEST(IcmpFlood, AWaitEndsAtItsTimeOutOrWakeUpWhileForeignRepliesPourIn)
{
    RUN_IN_SILENT_NETWORK(SilentNetwork::Sockets::Raw);
    const std::set<int> before = RawIcmp::OpenSockets();
    IcmpEcho echo;
    ASSERT_EQ(echo.SocketKind(), IcmpEcho::Kind::RawSocket);
    std::set<int> added = RawIcmp::OpenSockets();
    for (int fd : before)
        added.erase(fd);
    ASSERT_EQ(added.size(), 1u);
    const int deep = 64 * 1024 * 1024;
    ASSERT_EQ(::setsockopt(*added.begin(), SOL_SOCKET, SO_RCVBUFFORCE, &deep, sizeof deep), 0);
    quint32 silent = 0;
    ASSERT_TRUE(CPingOnceDlg::ReadAddress(kSilent, silent));

    quint16 ours = 0;
    {
        RawIcmp watcher = RawIcmp::Watcher();
        quint16 sequence = 0;
        ASSERT_EQ(echo.Echo(0x7f000002u, "h", kWaitMs), IcmpEcho::Result::Reply);
        ASSERT_TRUE(watcher.NextReplyFrom(0x7f000002u, ours, sequence));
    }

    ReplyFlood flood(ours);
    ASSERT_TRUE(QTest::qWaitFor([&] { return flood.Sent() >= 50000 || !flood.Running(); }, kWaitMs));
    EXPECT_EQ(echo.Echo(silent, "h", 200), IcmpEcho::Result::NoReply);
    EXPECT_TRUE(flood.Running()) << "the time-out came only with the end of the flood";

    IcmpWakeUp wake;
    const long sent = flood.Sent();
    std::thread waker([&] {
        while (flood.Sent() < sent + 20000 && flood.Running())
            std::this_thread::yield();
        wake.Signal();
    });
    EXPECT_EQ(echo.Echo(silent, "h", 3600000, &wake), IcmpEcho::Result::Woken);
    EXPECT_TRUE(flood.Running()) << "the wake-up was heard only at the end of the flood";
    waker.join();
}

// Each refused field: its message, the focus on it, no worker.
struct InputCase
{
    const char *destination;
    const char *retries;
    const char *timeout;
    const char *message;
    int focus;
};

class PingInput : public PingDialog, public ::testing::WithParamInterface<InputCase>
{
};

TEST_P(PingInput, RefusesWithMessageAndFocus)
{
    const InputCase &c = GetParam();
    dialog->activateWindow();
    type(CPingOnceDlg::kDestination, QString::fromLatin1(c.destination));
    type(CPingOnceDlg::kRetryCount, QString::fromLatin1(c.retries));
    type(CPingOnceDlg::kTimeOut, QString::fromLatin1(c.timeout));
    click(CPingOnceDlg::kPing);
    const QList<MessageBoxCall> boxes = recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QString::fromLatin1(c.message));
    EXPECT_EQ(controlId(dialog->focusWidget()), c.focus);
    EXPECT_FALSE(dialog->Worker()->IsRunning());
    EXPECT_TRUE(dialog->isVisible());
    QTest::qWait(50);
    EXPECT_TRUE(texts.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PingInput,
    ::testing::Values(InputCase{"1.2.3", "5", "1000", "Invalid Ip Address", CPingOnceDlg::kDestination},
                      InputCase{"", "5", "1000", "Invalid Ip Address", CPingOnceDlg::kDestination},
                      InputCase{"127.0.0.256", "5", "1000", "Invalid Ip Address", CPingOnceDlg::kDestination},
                      InputCase{" 127.0.0.2", "5", "1000", "Invalid Ip Address", CPingOnceDlg::kDestination},
                      InputCase{"127.0.0.2", "0", "1000", "Invalid retry count", CPingOnceDlg::kRetryCount},
                      InputCase{"127.0.0.2", "-3", "1000", "Invalid retry count", CPingOnceDlg::kRetryCount},
                      InputCase{"127.0.0.2", "5", "0", "Invalid timeout value", CPingOnceDlg::kTimeOut},
                      InputCase{"127.0.0.2", "five", "1000", "Please enter an integer.", CPingOnceDlg::kRetryCount},
                      InputCase{"127.0.0.2", "5", "", "Please enter an integer.", CPingOnceDlg::kTimeOut},
                      InputCase{"127.0.0.2", "5", "99999999999", "Please enter an integer.", CPingOnceDlg::kTimeOut}));

// The address as the worker gets it: decimal dotted quad, leading zeros decimal, not octal.
TEST(PingAddress, ReadsDecimalDottedQuad)
{
    const struct
    {
        const char *text;
        bool ok;
        quint32 address;
    } cases[] = {
        {"010.0.0.1", true, 0x0a000001u}, {"127.0.0.2", true, 0x7f000002u}, {"255.255.255.255", true, 0xffffffffu},
        {"1.2.3", false, 0},              {"0x7f.0.0.1", false, 0},        {"1.2.3.4.5", false, 0},
    };
    for (const auto &c : cases) {
        quint32 address = 0;
        EXPECT_EQ(CPingOnceDlg::ReadAddress(QString::fromLatin1(c.text), address), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(address, c.address) << c.text;
        }
    }
}

} // namespace
