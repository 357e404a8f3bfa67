// Syslog: the datagram's text and the bounded list without windows; the console's socket and its
// list window fed by util-linux logger on a loopback port.
#include "modems/rlistvw.h"
#include "modems/syslogrecv.h"
#include "shell/mainfrm.h"
#include "support/consoletest.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMdiArea>
#include <QProcess>
#include <QStatusBar>
#include <QUdpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// SyslogText keeps at most 2048 bytes and stops at the first NUL. Control characters such as CR,
// LF, tab and DEL each become one space, so "one\r\ntwo" gives two spaces. Bytes are decoded as
// UTF-8, and the Unicode line separators and direction controls in the later cases also become
// spaces.
TEST(SyslogText, OneDatagramIsOneLineOfAtMost2048Bytes)
{
    const struct
    {
        QByteArray datagram;
        QString text;
    } cases[] = {
        {"<13>Dec 14 10:00:00 cm: link up", "<13>Dec 14 10:00:00 cm: link up"},
        {QByteArray(3000, 'a'), QString(2048, 'a')},
        {QByteArray(2048, 'b'), QString(2048, 'b')},
        {QByteArray("before\0after", 12), "before"},
        {QByteArray("\0rest", 5), ""},
        {"one\r\ntwo\tthree\x7f\x01", "one  two three  "},
        {QByteArray(2047, 'c') + "\xc3\xa9", QString(2047, 'c') + "\xef\xbf\xbd"}, // a character cut in two
        // NEL, the line and paragraph separators, the embeddings and overrides, the isolates.
        {"a\xc2\x85" "b\xe2\x80\xa8" "c\xe2\x80\xa9" "d", "a b c d"},
        {"\xe2\x80\xaa" "1\xe2\x80\xab" "2\xe2\x80\xac" "3\xe2\x80\xad" "4\xe2\x80\xae" "5", " 1 2 3 4 5"},
        {"\xe2\x81\xa6" "6\xe2\x81\xa7" "7\xe2\x81\xa8" "8\xe2\x81\xa9", " 6 7 8 "},
        // Their neighbours stay: e with an accent, the zero-width joiner, the word joiner.
        {"\xc3\xa9\xe2\x80\x8d\xe2\x81\xa0", "\xc3\xa9\xe2\x80\x8d\xe2\x81\xa0"},
    };
    // A datagram that starts with NUL gives an empty text. 2047 bytes plus a two-byte character
    // make 2049 bytes, and the cut at 2048 leaves half a character, which decodes to the
    // replacement character.
    for (const auto &c : cases)
        EXPECT_EQ(SyslogText(c.datagram), c.text) << c.datagram.left(40).toStdString();
}

// CSyslogList puts each new row at index 0 and keeps 99. Add returns false for the first 99 rows
// and true from the 100th on, once a row is dropped, so after 150 adds rows 149 down to 51 remain.
TEST(SyslogList, KeepsTheNewest99RowsOnTopAndSavesThemAsLines)
{
    CSyslogList list;
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(list.Add("10.0.0.1", when, QString::number(i)), i >= 99) << i;
    ASSERT_EQ(list.size(), 99);
    EXPECT_EQ(list.at(0).text, "149");
    EXPECT_EQ(list.at(98).text, "51");
    // Columns give the sender, then the time and date without leading zeros (5:6:7, and
    // month/day/year 3/4/2026), then the text.
    EXPECT_EQ(CSyslogList::Columns(list.at(0)), QStringList({"10.0.0.1", "5:6:7", "3/4/2026", "149"}));
    // SaveText writes each column of a row followed by ':' and ends every line with CR LF, so
    // splitting on LF leaves 99 lines ending in CR plus an empty last part.
    const QList<QByteArray> lines = list.SaveText().split('\n');
    ASSERT_EQ(lines.size(), 100);
    EXPECT_EQ(lines.first(), "10.0.0.1:5:6:7:3/4/2026:149:\r");
    EXPECT_EQ(lines.at(98), "10.0.0.1:5:6:7:3/4/2026:51:\r");
    EXPECT_TRUE(lines.last().isEmpty());
}

// All 500 datagrams are queued before the event loop gets a turn, and the callback must receive
// every one of them, in order, from the loopback sender.
TEST(ListeningSocket, ReadsEveryDatagramOfABurstQueuedBeforeTheLoopRuns)
{
    QStringList texts;
    QStringList senders;
    CListeningSocket socket([&](const QString &sender, const QDateTime &, const QString &text) {
        senders << sender;
        texts << text;
    });
    ASSERT_TRUE(socket.Create(QHostAddress::LocalHost, 0));
    QFile limit("/proc/sys/net/core/rmem_max");
    // A receive-buffer limit below 1 MiB could let the kernel drop part of the burst, so the test
    // is skipped rather than failed.
    if (limit.open(QIODevice::ReadOnly) && limit.readAll().trimmed().toLongLong() < 1024 * 1024)
        GTEST_SKIP() << "net.core.rmem_max keeps the socket's buffer below a burst of 500";
    QUdpSocket modem;
    for (int i = 0; i < 500; ++i) {
        const QByteArray text = "<13>Dec 14 10:00:00 cm" + QByteArray::number(i) + ": registration";
        ASSERT_EQ(modem.writeDatagram(text, QHostAddress::LocalHost, socket.localPort()), text.size());
    }
    // Events are pumped in 20 ms slices for up to 5 seconds.
    QDeadlineTimer deadline(5000);
    while (texts.size() < 500 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(texts.size(), 500);
    EXPECT_EQ(texts.first(), "<13>Dec 14 10:00:00 cm0: registration");
    EXPECT_EQ(texts.last(), "<13>Dec 14 10:00:00 cm499: registration");
    EXPECT_EQ(senders.count("127.0.0.1"), 500);
}

// A flood from several loopback senders at once, faster than the console reads: the event loop
// still gets its turns (a timer ticks) and messages keep arriving while the flood goes on.
TEST(ListeningSocket, AFloodFromManySendersLeavesTheEventLoopItsTurns)
{
    int received = 0;
    CListeningSocket socket([&](const QString &, const QDateTime &, const QString &) { ++received; });
    ASSERT_TRUE(socket.Create(QHostAddress::LocalHost, 0));
    const quint16 port = socket.localPort();
    constexpr int kSenders = 4;
    // stop ends the senders early; flooding counts the senders still running, and each sender
    // lowers it when it is done.
    std::atomic<bool> stop{false};
    std::atomic<int> flooding{kSenders};
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&, s] {
            const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in from{};
            from.sin_family = AF_INET;
            from.sin_addr.s_addr = htonl(0x7f000000u + 10 + quint32(s));
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            to.sin_port = htons(port);
            const QByteArray text = "<13>Dec 14 10:00:00 cm" + QByteArray::number(s) + ": flood";
            // Bounded in count and time; the test stops it sooner.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            // A sender stops after 2,000,000 datagrams, when stop is set, or after 20 seconds; it
            // reads the clock only when i % 1024 is zero, once every 1024 sends.
            if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) == 0)
                for (int i = 0; i < 2000000 && !stop && (i % 1024 || std::chrono::steady_clock::now() < end); ++i)
                    ::sendto(fd, text.constData(), size_t(text.size()), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
            if (fd >= 0)
                ::close(fd);
            --flooding;
        });
    }
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A 1 ms timer counts the turns the loop gives to timers.
    timer.start(1);
    bool turnsDuringFlood = false;
    // The loop runs only while all four senders are still sending. Success needs 20 ticks and 1000
    // messages before any sender has finished, and this is checked again at the moment the loop
    // breaks.
    while (flooding == kSenders) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (ticks >= 20 && received >= 1000) {
            turnsDuringFlood = flooding == kSenders;
            break;
        }
    }
    // The senders are stopped and joined before the locals they capture by reference go out of
    // scope.
    stop = true;
    for (std::thread &t : senders)
        t.join();
    EXPECT_TRUE(turnsDuringFlood) << ticks << " ticks, " << received << " messages before the flood ended";
}

class SyslogWindow : public ConsoleTest
{
protected:
    void start()
    {
        // The settings give the console this program's own syslog address and port.
        ASSERT_NO_FATAL_FAILURE(startConsole(ConsoleTemplates(), "[Trace]\nTraceLevel=0\n"));
    }
    CRowListView *open()
    {
        // The frame's widget must be a CRowListView; a missing frame or a widget of another type
        // gives null.
        ChildFrame *frame = app->OpenDeviceWindow(32911);
        return frame ? qobject_cast<CRowListView *>(frame->widget()) : nullptr;
    }
    void logger(const QStringList &extra)
    {
        QProcess process;
        // Runs util-linux logger to send one UDP datagram to the console's syslog address and
        // port; extra picks the format, the size and the message.
        process.start("logger", QStringList{"--udp", "--server", address.toString(), "--port", QString::number(port)} + extra);
        // A logger that does not finish within 10 seconds, or that exits non-zero, fails the test
        // and shows its error output.
        ASSERT_TRUE(process.waitForFinished(10000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
    // Pumps events in 20 ms slices until done holds or the deadline passes, then checks once more.
    static bool waitFor(const std::function<bool()> &done, int ms = 5000)
    {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    // The condition never holds, so settle always pumps events for the full 300 ms, which lets
    // late datagrams arrive.
    static void settle() { waitFor([] { return false; }, 300); }

    const QHostAddress address{testLoopbackAddress()};
    const quint16 port = kTestSyslogPort;
};

TEST_F(SyslogWindow, LoggerMessagesInBothFormatsArriveWithSenderAndTime)
{
    ASSERT_NO_FATAL_FAILURE(start());
    CRowListView *view = open();
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(logger({"--rfc3164", "first message"}));
    ASSERT_TRUE(waitFor([&] { return view->topLevelItemCount() == 1; }));
    ASSERT_NO_FATAL_FAILURE(logger({"--rfc5424", "second message"}));
    ASSERT_TRUE(waitFor([&] { return view->topLevelItemCount() == 2; }));
    const QTreeWidgetItem *top = view->topLevelItem(0);
    EXPECT_EQ(top->text(0), "127.0.0.1");
    EXPECT_TRUE(top->text(3).endsWith("second message")) << top->text(3).toStdString();
    EXPECT_TRUE(top->text(3).startsWith("<13>1 ")) << "RFC 5424, not parsed";
    EXPECT_TRUE(view->topLevelItem(1)->text(3).startsWith("<13>")) << view->topLevelItem(1)->text(3).toStdString();
    EXPECT_TRUE(view->topLevelItem(1)->text(3).endsWith("first message"));
    // Hours run from 0 to 23, and minutes and seconds have no leading zero.
    EXPECT_TRUE(QRegularExpression("^([0-9]|1[0-9]|2[0-3]):[1-5]?[0-9]:[1-5]?[0-9]$").match(top->text(1)).hasMatch()) << top->text(1).toStdString();
    const QDate today = QDate::currentDate();
    const QDate yesterday = today.addDays(-1);
    const QString date = top->text(2);
    // Yesterday is accepted in case midnight passes between receipt and this check.
    EXPECT_TRUE(date == QStringLiteral("%1/%2/%3").arg(today.month()).arg(today.day()).arg(today.year())
                || date == QStringLiteral("%1/%2/%3").arg(yesterday.month()).arg(yesterday.day()).arg(yesterday.year()))
        << date.toStdString();
}

// A datagram received while no syslog window is open is not kept for a window opened later.
TEST_F(SyslogWindow, WithNoSyslogWindowOpenTheMessageIsDropped)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(logger({"--rfc3164", "nobody listens"}));
    settle();
    CRowListView *view = open();
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(logger({"--rfc3164", "now listed"}));
    ASSERT_TRUE(waitFor([&] { return view->topLevelItemCount() >= 1; }));
    // The settle after the wait makes sure that no late copy of the first message arrives as a
    // second row.
    settle();
    ASSERT_EQ(view->topLevelItemCount(), 1);
    EXPECT_TRUE(view->topLevelItem(0)->text(3).endsWith("now listed"));
}

TEST_F(SyslogWindow, ALongDatagramIsCutAt2048Bytes)
{
    ASSERT_NO_FATAL_FAILURE(start());
    CRowListView *view = open();
    ASSERT_NE(view, nullptr);
    // --size 4000 lets logger send all 3000 characters, so header and message together exceed 2048
    // bytes, and the row keeps exactly 2048 characters ending in x.
    ASSERT_NO_FATAL_FAILURE(logger({"--rfc3164", "--size", "4000", QString(3000, 'x')}));
    ASSERT_TRUE(waitFor([&] { return view->topLevelItemCount() == 1; }));
    const QString text = view->topLevelItem(0)->text(3);
    EXPECT_EQ(text.size(), 2048);
    EXPECT_TRUE(text.endsWith(QString(100, 'x')));
}

TEST_F(SyslogWindow, AFloodKeeps99RowsAndEveryQueuedDatagramIsRead)
{
    ASSERT_NO_FATAL_FAILURE(start());
    CRowListView *view = open();
    ASSERT_NE(view, nullptr);
    QUdpSocket sender;
    // Sent in three bursts, each queued before the loop runs, well inside the socket's buffer.
    for (int burst = 0; burst < 3; ++burst) {
        for (int i = 0; i < 50; ++i) {
            const QByteArray text = "flood " + QByteArray::number(burst * 50 + i) + "\r\n";
            ASSERT_EQ(sender.writeDatagram(text, address, port), text.size());
        }
        const QString last = QStringLiteral("flood %1  ").arg(burst * 50 + 49);
        ASSERT_TRUE(waitFor([&] { return view->topLevelItemCount() > 0 && view->topLevelItem(0)->text(3) == last; }));
    }
    ASSERT_EQ(view->topLevelItemCount(), 99);
    EXPECT_EQ(view->topLevelItem(98)->text(3), "flood 51  ");
    EXPECT_EQ(view->List().size(), 99);
}

// SaveAs asks the file dialog for a path and writes the four columns of each row, each followed by
// ':', with CR LF after every row and the newest row first; a path in a missing folder gives one
// message box that names it.
TEST_F(SyslogWindow, SaveAsWritesTheRowsAndReportsAnUnwritablePath)
{
    ASSERT_NO_FATAL_FAILURE(start());
    CRowListView *view = open();
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(logger({"--rfc3164", "one"}));
    ASSERT_NO_FATAL_FAILURE(logger({"--rfc3164", "two"}));
    ASSERT_TRUE(waitFor([&] { return view->topLevelItemCount() == 2; }));
    QString target = dir.file("saved.log");
    QList<FileDialogCall> calls;
    setFileDialogResponder([&](const FileDialogCall &call) {
        calls << call;
        return target;
    });
    view->OnSaveAs();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls.first().save);
    QByteArray expected;
    for (int i = 0; i < 2; ++i) {
        for (int c = 0; c < 4; ++c)
            expected += view->topLevelItem(i)->text(c).toUtf8() + ':';
        expected += "\r\n";
    }
    EXPECT_EQ(dir.read("saved.log"), expected);
    // The newer row "two" comes first, and the older row follows with its sender.
    EXPECT_TRUE(expected.contains("two:\r\n127.0.0.1:"));
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();

    target = dir.file("no such folder/saved.log");
    view->OnSaveAs();
    // The responder is cleared after the second save.
    setFileDialogResponder({});
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts().first().startsWith("Unable to save the syslog list to " + target)) << boxTexts().first().toStdString();
}

TEST_F(SyslogWindow, ATakenPortIsReportedAndTheConsoleRunsOn)
{
    QUdpSocket holder;
    // The port is held without sharing, so the console cannot bind it; the status bar then names
    // the port, and the syslog window still opens.
    ASSERT_TRUE(holder.bind(address, port, QAbstractSocket::DontShareAddress)) << holder.errorString().toStdString();
    ASSERT_NO_FATAL_FAILURE(start());
    const QString line = app->MainFrame()->statusBar()->currentMessage();
    EXPECT_TRUE(line.contains(QStringLiteral("UDP port %1").arg(port))) << line.toStdString();
    EXPECT_NE(open(), nullptr);
}

TEST_F(SyslogWindow, AnUnusableSettingIsReported)
{
    // A port that is not a number, a port above 65535, and an address that does not parse each
    // leave the console running with a status message.
    for (const char *settings : {"[Syslog]\nPort=abc\n", "[Syslog]\nPort=70000\n", "[Syslog]\nAddress=not.an.address\n"}) {
        ASSERT_NO_FATAL_FAILURE(startConsole(ConsoleTemplates(), QByteArray("[Trace]\nTraceLevel=0\n") + settings));
        EXPECT_TRUE(app->MainFrame()->statusBar()->currentMessage().contains("syslog is not received")) << settings;
        // The console is shut down and released so that the next case starts a new one.
        app->ExitInstance();
        app.reset();
    }
}

} // namespace
