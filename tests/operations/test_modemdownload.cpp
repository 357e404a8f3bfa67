// The remote-access server's modem download: the image header and the model rule, the modem-group
// member code, and the download itself against the simulated CTV's modem table and a TCP listener
// of the test's own: the selected modems are marked by their own numbers, the files go only after
// the SET has answered, every failure ends with a message, and a server that stalls or reads
// slowly never freezes the window: Cancel and the stall time-out end the download.
#include "operations/modemdownload.h"
#include "platform/appstate.h"
#include "platform/controls.h"
#include "snmpui/snmplsb.h"
#include "snmpui/snmpopg.h"
#include "support/snmptest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using sessiontest::waitFor;

namespace {

const QString kPdModel = QStringLiteral("1.3.6.1.4.1.32473.8.100.1");
const QString kOtherModel = QStringLiteral("1.3.6.1.4.1.32473.2.20");
const QString kModemAction = QStringLiteral("1.3.6.1.4.1.32473.8.1.1.3");

// An image: the header with the length at offsets 3 to 6 and the family at 15 and 16, then a body.
QByteArray image(const char *family, int bodySize, char fill)
{
    QByteArray bytes(modemimage::kHeaderSize, '\0');
    qToLittleEndian<quint32>(quint32(bodySize + modemimage::kHeaderSize), bytes.data() + 3);
    bytes[15] = family[0];
    bytes[16] = family[1];
    return bytes + QByteArray(bodySize, fill);
}

// The instance of modem N in the modem table: its name "mod:N" as a length-prefixed string.
QString modemInstance(int n)
{
    const QByteArray name = QStringLiteral("mod:%1").arg(n).toLatin1();
    QString inst = QStringLiteral(".%1").arg(name.size());
    for (char c : name)
        inst += QStringLiteral(".%1").arg(int(c));
    return inst;
}

TEST(ModemImage, HeaderPositionsAndTheModelRule)
{
    TempDir dir;
    const struct
    {
        const char *what;
        QByteArray bytes;
        QString model;
        modemimage::HeaderRead read;
        bool compatible;
    } cases[] = {
        {"pd file, pd model", image("pd", 100, 'a'), kPdModel, modemimage::HeaderRead::Ok, true},
        {"PD file, pd model: case does not count", image("PD", 100, 'a'), kPdModel, modemimage::HeaderRead::Ok, true},
        {"ip file, pd model", image("ip", 100, 'a'), kPdModel, modemimage::HeaderRead::Ok, false},
        {"ip file, another model", image("ip", 100, 'a'), kOtherModel, modemimage::HeaderRead::Ok, true},
        {"pd file, another model", image("pd", 100, 'a'), kOtherModel, modemimage::HeaderRead::Ok, false},
        {"a 20-byte file", image("pd", 0, 'a').left(20), kPdModel, modemimage::HeaderRead::Short, false},
    };
    for (const auto &c : cases) {
        const QString path = dir.write("image.sdl", c.bytes);
        modemimage::Header header;
        EXPECT_EQ(modemimage::readHeader(path, &header), c.read) << c.what;
        if (c.read != modemimage::HeaderRead::Ok)
            continue;
        EXPECT_EQ(header.length, quint32(c.bytes.size())) << c.what;
        EXPECT_EQ(modemimage::isCompatible(header, c.model), c.compatible) << c.what;
    }
    // The positions themselves: length bytes 3..6 little-endian, family bytes 15..16.
    QByteArray fixture(32, '\0');
    fixture.replace(3, 4, QByteArray::fromHex("78563412"));
    fixture.replace(15, 2, "ip");
    modemimage::Header header;
    ASSERT_TRUE(modemimage::parseHeader(fixture, &header));
    EXPECT_EQ(header.length, 0x12345678u);
    EXPECT_EQ(header.family, "ip");
    modemimage::Header missing;
    EXPECT_EQ(modemimage::readHeader(dir.file("none.sdl"), &missing), modemimage::HeaderRead::CannotOpen);
}

TEST(ModemImage, MemberCodesRoundTripAndCodesFromTheDeviceAreBounded)
{
    EXPECT_EQ(modemimage::encodeMembers({1, 16, 14}), "030000001200000010000000");
    EXPECT_EQ(modemimage::decodeMembers("030000001200000010000000"), QList<int>({1, 16, 14}));
    const struct
    {
        const char *what;
        QString code;
        QList<int> members;
    } cases[] = {
        {"lower-case digits", "0a000000", {8}},
        {"numbers outside 1..16 skipped", "01000000FF000000130000000400000", {}},
        {"a short last part ignored", "0400000005", {2}},
        {"a repeated member once", "0400000004000000", {2}},
        {"no hex digits", "zz000000", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(modemimage::decodeMembers(c.code), c.members) << c.what;
    QString many;
    for (int i = 0; i < 20; ++i)
        many += modemimage::encodeMembers({(i % 16) + 1});
    EXPECT_EQ(modemimage::decodeMembers(many).size(), 16) << "at most 16 members";
    EXPECT_EQ(CModemDownloadDlg::ProgressText(3000000000LL, 3000000000LL), "  3000000000  (99%)")
        << "percentages of images past 21 MB do not overflow";
}

class ModemDownload : public SnmpPeerTest
{
protected:
    void SetUp() override
    {
        server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        port = server.serverPort();
        closed.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        refusedPort = closed.serverPort();
        closed.close();
        useProgramFolder(settings(port), dataFile("OID.INI"));
        setMessageBoxResponder([](const MessageBoxCall &) { return IDOK; });
        startEngine();
        sdl = folder().write("ip-modem.sdl", image("ip", 3000, 's'));
        nac = folder().write("ip-modem.nac", image("ip", 1000, 'n'));
        CModemDownloadDlg::SetFileChooser([this](QWidget *, QString *s, QString *n) {
            *s = sdl;
            *n = nac;
            return chooseFiles;
        });
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                ++connections;
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { received += s->readAll(); });
            }
        });
    }
    // The installation's settings with the download port of the test's listener (and a stall
    // time-out in milliseconds).
    static QByteArray settings(quint16 listener, int stallMs = 0)
    {
        QByteArray text = dataFile("TOVAPP.INI");
        const qsizetype at = text.indexOf("[ModemDownload]");
        const qsizetype port = text.indexOf("Port=5000", at);
        EXPECT_TRUE(at >= 0 && port > at);
        text.replace(port, 9, "Port=" + QByteArray::number(listener));
        if (stallMs > 0)
            text.insert(port, "StallTimeout=" + QByteArray::number(stallMs) + "\r\n");
        return text;
    }
    void TearDown() override
    {
        CModemDownloadDlg::SetFileChooser({});
        SnmpPeerTest::TearDown();
    }
    // Opens the dialog on the simulator, selects the modems of the given numbers and presses Start.
    void run(const QList<int> &numbers)
    {
        appState().currentDeviceIp = relay->target();
        appState().currentCommunity = community;
        appState().currentSysObjectId = kOtherModel;
        CModemDownloadDlg d;
        QTimer::singleShot(0, &d, [&] {
            CSnmpListBox *modems = d.ModemList();
            ASSERT_TRUE(waitFor([&] { return modems->GetCount() == 6 && d.DownloadTable()->GetCount() == 6; }));
            modems->clearSelection();
            for (int row = 0; row < modems->GetCount(); ++row)
                if (numbers.contains(modemimage::modemNumber(modems->GetText(row))))
                    modems->selectionModel()->select(modems->model()->index(row, 0), QItemSelectionModel::Select);
            if (dropFromStart)
                relay->drop = [](int) { return true; };
            qobject_cast<QPushButton *>(childById(&d, CModemDownloadDlg::kStart))->click();
            waitFor([&] { return !d.IsTransferring() && !d.GetSocket()->IsBusy(); });
            waitWithPump(200);
            d.QDialog::done(IDCANCEL);
        });
        QTimer::singleShot(30000, &d, [&] { d.QDialog::done(-1); });
        d.DoModalEdit(nullptr, SNMP_MODE_VIEW, nullptr);
    }
    QString action(int n) const
    {
        return runTool("snmpget", {"-v1", "-c", "public", "-Oqv", sim->target(), kModemAction + modemInstance(n)})
            .text()
            .trimmed();
    }
    QStringList boxes() const
    {
        QStringList texts;
        for (const MessageBoxCall &c : recordedMessageBoxes())
            texts << c.text;
        return texts;
    }
    TempDir &folder() { return m_files; }

    TempDir m_files;
    QTcpServer server;
    QTcpServer closed;
    quint16 port = 0;
    quint16 refusedPort = 0;
    QString sdl;
    QString nac;
    bool chooseFiles = true;
    QString community = QStringLiteral("private");
    bool dropFromStart = false; // the device answers no request after Start
    int connections = 0;
    QByteArray received;
};

TEST_F(ModemDownload, TheSelectedModemsAreMarkedByTheirOwnNumbersThenTheFilesGoInOrder)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    ASSERT_NO_FATAL_FAILURE(run({3, 5}));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(action(n), n == 3 || n == 5 ? "2" : "1") << "modem " << n;
    ASSERT_TRUE(waitFor([&] { return received.size() == 4000 + 2 * modemimage::kHeaderSize; }));
    EXPECT_EQ(connections, 1);
    EXPECT_TRUE(received == folder().read("ip-modem.sdl") + folder().read("ip-modem.nac")) << "exactly the SDL, then the NAC";
    // Again to the same modems, which still ask for the download: nothing to set, the files go.
    received.clear();
    ASSERT_NO_FATAL_FAILURE(run({3, 5}));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    ASSERT_TRUE(waitFor([&] { return received.size() == 4000 + 2 * modemimage::kHeaderSize; }));
    EXPECT_EQ(connections, 2);
}

TEST_F(ModemDownload, EveryFailureStopsWithAMessageAndSendsNoFile)
{
    const struct
    {
        const char *what;
        SimPeer::Options sim;
        QList<int> modems;
        std::function<void()> arrange;
        const char *box;
        bool marked; // the SET reached the device
    } cases[] = {
        {"no modem selected", SimPeer::Options(), {}, {}, "You must select at least one modem to download to.", false},
        {"no files chosen", SimPeer::Options(), {2}, [this] { chooseFiles = false; }, nullptr, false},
        {"a file of another model", SimPeer::Options(), {2},
         [this] { nac = folder().write("pd-modem.nac", image("pd", 10, 'x')); },
         "The selected file, pd-modem.nac, is not compatible with the Farlink.", false},
        {"a 20-byte file", SimPeer::Options(), {2},
         [this] { sdl = folder().write("short.sdl", image("ip", 0, 'x').left(20)); },
         "Error reading header information!", false},
        {"the SET refused (a read community): no transfer", SimPeer::Options(), {2},
         [this] { community = QStringLiteral("public"); }, "", false},
        {"the SET never answered: no transfer", SimPeer::Options(), {2}, [this] { dropFromStart = true; },
         "SNMP Request timed out", false},
        {"the connection refused", SimPeer::Options(), {2},
         [this] {
             dir.write("TOVAPP.INI", settings(refusedPort));
         },
         "Could not make a connection to the Farlink to perform modem download", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        clearRecordedMessageBoxes();
        clearRecordedBeeps();
        chooseFiles = true;
        community = QStringLiteral("private");
        dropFromStart = false;
        sdl = folder().write("ip-modem.sdl", image("ip", 3000, 's'));
        nac = folder().write("ip-modem.nac", image("ip", 1000, 'n'));
        ASSERT_NO_FATAL_FAILURE(startSim(c.sim));
        if (c.arrange)
            c.arrange();
        ASSERT_NO_FATAL_FAILURE(run(c.modems));
        if (c.box) {
            ASSERT_FALSE(boxes().isEmpty());
            if (*c.box) {
                EXPECT_EQ(boxes().first(), c.box);
            }
        } else {
            EXPECT_TRUE(boxes().isEmpty());
            EXPECT_EQ(recordedBeeps(), 1);
        }
        EXPECT_EQ(action(2), c.marked ? "2" : "1");
        EXPECT_EQ(connections, 0);
        EXPECT_TRUE(received.isEmpty());
        sim.reset();
        relay.reset();
    }
}

// A loopback server for the modem files that makes the console wait: its receive buffer is a few
// KB, and it never takes the connection off its queue (nothing is read), reads a slice every 10 ms,
// or has its queue full, so a new connection is never answered.
class StallingServer
{
public:
    enum Mode { NeverReads, ReadsSlowly, NeverAnswers };
    explicit StallingServer(Mode mode)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int size = 4096;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        // A backlog of 0 holds one connection; the filler below takes it.
        EXPECT_EQ(::listen(m_fd, mode == NeverAnswers ? 0 : 4), 0);
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
        if (mode == NeverAnswers) {
            m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
            EXPECT_EQ(::connect(m_filler, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        }
        if (mode != ReadsSlowly)
            return;
        m_server.setSocketDescriptor(m_fd);
        m_fd = -1; // the server owns it now
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                s->setReadBufferSize(64 * 1024);
                m_peer = s;
            }
        });
        QObject::connect(&m_reader, &QTimer::timeout, &m_server, [this] {
            if (m_peer)
                received += m_peer->read(32 * 1024);
        });
        m_reader.start(10);
    }
    ~StallingServer()
    {
        for (int fd : {m_filler, m_fd})
            if (fd >= 0)
                ::close(fd);
    }
    quint16 port = 0;
    QByteArray received;

private:
    int m_fd = -1;
    int m_filler = -1;
    QTcpServer m_server;
    QPointer<QTcpSocket> m_peer;
    QTimer m_reader;
};

// While the files wait for a server that stalls, connects slowly or reads slowly, the window's event
// loop keeps running (a 10 ms timer keeps firing) with the progress window up; Cancel there ends the
// download at once without a message, and a server that takes nothing for the stall time-out ends it
// with one. A slow server that keeps reading gets every byte.
TEST_F(ModemDownload, AStalledServerNeverFreezesTheWindow)
{
    const QByteArray big = image("ip", 8 << 20, 's'); // more than the system's buffers hold
    const struct
    {
        const char *what;
        StallingServer::Mode mode;
        int stallMs;
        bool cancel; // Cancel in the progress window once the loop has been seen running
        const char *box; // the message's start, empty for none
        bool whole;      // every byte of both files arrives
    } cases[] = {
        {"never reads: Cancel", StallingServer::NeverReads, 60000, true, "", false},
        {"never reads: the stall time-out", StallingServer::NeverReads, 500, false,
         "The download of ", false},
        {"connection never answered: Cancel", StallingServer::NeverAnswers, 60000, true, "", false},
        {"connection never answered: the time-out", StallingServer::NeverAnswers, 500, false,
         "Could not make a connection to the Farlink to perform modem download", false},
        {"reads slowly: Cancel", StallingServer::ReadsSlowly, 60000, true, "", false},
        {"reads slowly: every byte arrives", StallingServer::ReadsSlowly, 2000, false, "", true},
    };
    sdl = folder().write("ip-big.sdl", big);
    ASSERT_NO_FATAL_FAILURE(startSim());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        clearRecordedMessageBoxes();
        StallingServer peer(c.mode);
        dir.write("TOVAPP.INI", settings(peer.port, c.stallMs));
        appState().currentDeviceIp = relay->target();
        appState().currentCommunity = community;
        appState().currentSysObjectId = kOtherModel;
        CModemDownloadDlg d;
        int ticks = 0;       // timer ticks while the files are on their way
        bool started = false;
        bool cancelled = false;
        QSet<QString> statuses;
        auto progressWindow = [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<CDownloadProgressDlg *>(w); p && p->isVisible())
                    return p;
            return static_cast<CDownloadProgressDlg *>(nullptr);
        };
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, &d, [&] {
            CDownloadProgressDlg *progress = progressWindow();
            if (progress && d.IsTransferring()) {
                started = true;
                ++ticks;
                statuses.insert(progress->Status());
            }
            if (c.cancel && !cancelled && ticks >= 20 && progress) {
                cancelled = true;
                if (auto *cancel = qobject_cast<QPushButton *>(childById(progress, 2)))
                    cancel->click();
            }
            if (started && !d.IsTransferring() && !progress)
                d.QDialog::done(IDCANCEL);
        });
        QTimer::singleShot(0, &d, [&] {
            CSnmpListBox *modems = d.ModemList();
            ASSERT_TRUE(waitFor([&] { return modems->GetCount() == 6 && d.DownloadTable()->GetCount() == 6; }));
            modems->selectionModel()->select(modems->model()->index(1, 0), QItemSelectionModel::Select);
            ticker.start(10);
            qobject_cast<QPushButton *>(childById(&d, CModemDownloadDlg::kStart))->click();
        });
        QTimer::singleShot(20000, &d, [&] { d.QDialog::done(-1); });
        EXPECT_EQ(d.DoModalEdit(nullptr, SNMP_MODE_VIEW, nullptr), IDCANCEL) << "the download came to its end";
        ticker.stop();
        EXPECT_GE(ticks, 20) << "the window's loop ran while the files waited";
        EXPECT_FALSE(d.IsTransferring());
        EXPECT_EQ(progressWindow(), nullptr);
        if (*c.box) {
            ASSERT_EQ(boxes().size(), 1);
            EXPECT_TRUE(boxes().first().startsWith(c.box)) << boxes().first().toStdString();
        } else {
            EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
        }
        if (c.whole) {
            EXPECT_TRUE(waitFor([&] { return peer.received.size() == big.size() + folder().read("ip-modem.nac").size(); }));
            EXPECT_TRUE(peer.received == big + folder().read("ip-modem.nac")) << "exactly the SDL, then the NAC";
            EXPECT_GT(statuses.size(), 3) << "the percentage moved as the server read";
        }
    }
}

// The init strings and modem groups of the server: both pages walk their tables, the Edit button
// reads "Di&splay" on the groups page, and a group's editor only shows its members, decoded from the
// member code the device holds.
TEST_F(ModemDownload, ModemsViewShowsInitStringsAndGroups)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    appState().currentDeviceIp = relay->target();
    appState().currentCommunity = QStringLiteral("private");
    CModemsView view;
    view.OnInitialUpdate();
    view.show();
    const auto rows = [](CSnmpOptionPage *page) {
        QStringList out;
        auto *list = dynamic_cast<CSnmpListBox *>(CSnmpControl::FromWindow(childById(page, 100)));
        for (int i = 0; list && i < list->GetCount(); ++i)
            out << list->GetText(i);
        return out;
    };
    auto *edit = qobject_cast<QPushButton *>(childById(&view, 1219));
    ASSERT_TRUE(waitFor([&] { return !rows(view.Page(0)).isEmpty(); }));
    EXPECT_EQ(rows(view.Page(0)), QStringList{"default\tAT&F"});
    EXPECT_EQ(edit->text(), "&Edit");
    ASSERT_TRUE(view.GetSheet()->SetActivePage(1));
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitFor([&] { return !rows(view.Page(1)).isEmpty(); }));
    EXPECT_EQ(rows(view.Page(1)), QStringList{"pool\t0300000004000000"});
    EXPECT_EQ(edit->text(), "Di&splay");

    QStringList members;
    bool okShown = true, closeShown = false;
    auto *list = dynamic_cast<CSnmpListBox *>(CSnmpControl::FromWindow(childById(view.Page(1), 100)));
    list->SetCurSel(0);
    QTimer::singleShot(0, [&] {
        auto *group = dynamic_cast<CModemGroupDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(group, nullptr);
        members = group->Members();
        okShown = childById(group, 1)->isVisibleTo(group);
        closeShown = childById(group, CModemGroupDlg::kClose)->isVisibleTo(group);
        group->OnCancel();
    });
    view.DoCommand(1219);
    EXPECT_EQ(members, QStringList({"mod:1", "mod:2"}));

    // A new group: members added once each, in order, written as the member code.
    CModemGroupDlg group;
    QString row;
    QTimer::singleShot(0, [&] {
        auto *available = qobject_cast<QListWidget *>(childById(&group, CModemGroupDlg::kAvailable));
        for (int n : {5, 3, 5}) {
            available->setCurrentRow(n - 1);
            qobject_cast<QPushButton *>(childById(&group, CModemGroupDlg::kAdd))->click();
        }
        qobject_cast<QLineEdit *>(childById(&group, CModemGroupDlg::kName))->setText("pair");
        group.OnOK();
    });
    clearRecordedBeeps();
    EXPECT_EQ(group.DoModalEdit(&row, SNMP_MODE_NEW, view.Page(1)), IDOK);
    EXPECT_EQ(row, "pair\t0700000005000000");
    EXPECT_EQ(recordedBeeps(), 1) << "mod:5 is a member already";
    EXPECT_FALSE(okShown);
    EXPECT_TRUE(closeShown);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
}

} // namespace
