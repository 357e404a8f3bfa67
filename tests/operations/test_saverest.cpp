// Save / Restore against the simulated CTV, whose files lie in a temporary folder: the groups'
// files fetched in save order into one backup written whole, records sent back in file order
// between "add" and "delete" and the reboot command after, and the backup files that are refused
// or left as they were.
#include "comm/sessionfixture.h"
#include "operations/saverest.h"
#include "peers/peers.h"
#include "shell/mainfrm.h"
#include "shell/tvmdoc.h"
#include "support/consoletest.h"

#include <QFile>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <gtest/gtest.h>

using sessiontest::waitFor;

namespace {

// Each session with the CTV is expected to begin with kAdd and end with a single kDelete, both
// sets of the same control object with different values; the tests compare these strings against
// the simulator's event log word for word.
const QString kControl = QStringLiteral("set 1.3.6.1.4.1.32473.5.2.1.0 ");
const QString kAdd = kControl + "2";
const QString kDelete = kControl + "3";

// Builds a backup file from the header followed by the records in the given order. An empty list
// gives the bare header, which is the "only the header" restore case.
QByteArray backup(const QList<ncf::Record> &records)
{
    QByteArray file = ncf::header();
    for (const ncf::Record &r : records)
        ncf::appendRecord(file, r.name, r.data);
    return file;
}

class SaveRestore : public ConsoleTest
{
protected:
    // The engine's own time-out: the CTV answers every request, however loaded the machine.
    void TearDown() override
    {
        // The hook installed by start() captures this, so it is cleared before the console goes.
        // The loops call TearDown() at the start of each case so every case begins with no hook
        // and a fresh console.
        CMainFrame::Hooks().deviceOperation = {};
        ConsoleTest::TearDown();
    }
    // The CTV with these files, and the console with a document for it. dnsValue, when given, is
    // what the CTV answers for the DNS group's file name (its file then not among the files).
    void start(const QMap<QString, QByteArray> &files, const char *dnsValue = nullptr)
    {
        // The files go into the served folder before the simulator starts. ctvFiles outlives the
        // cases, so a file written earlier stays unless a case removes it.
        for (auto it = files.begin(); it != files.end(); ++it)
            ctvFiles.write(it.key(), it.value());
        SimPeer::Options options = SimPeer::Options().files(ctvFiles.path()).events();
        // To give the DNS group's file name a chosen value, a copy of the default image is made
        // with the empty value replaced. The ASSERT on contains() stops the test if that line is
        // gone, since replace() would otherwise change nothing.
        if (dnsValue) {
            QFile original(QStringLiteral(HEADEND_TESTS_DIR "/../sim/ctv-default.img"));
            ASSERT_TRUE(original.open(QIODevice::ReadOnly));
            QByteArray image = original.readAll();
            const QByteArray line = "1.3.6.1.4.1.32473.5.2.2.2.0 OCTETSTR \"\"\n";
            ASSERT_TRUE(image.contains(line));
            image.replace(line, "1.3.6.1.4.1.32473.5.2.2.2.0 OCTETSTR \"" + QByteArray(dnsValue) + "\"\n");
            options.image(dir.write("ctv.img", image));
        }
        sim = std::make_unique<SimPeer>(options);
        ASSERT_TRUE(sim->isReady()) << sim->error().toStdString();
        ASSERT_NO_FATAL_FAILURE(startConsole(
            ConsoleTemplates(), dataFile("TOVAPP.INI") + QStringLiteral("\n[TFTP]\nPort=%1\n").arg(sim->tftpPort()).toLatin1(),
            dataFile("OID.INI")));
        // Restore's device operation is recorded rather than run. The tests read the modes from
        // reboots.
        CMainFrame::Hooks().deviceOperation = [this](CMainFrame *, CProfileObject *, int mode) { reboots << mode; };
        app->SetCurrentDevice(sim->target(), QStringLiteral("private"));
        doc = std::make_unique<CTVMDoc>();
    }
    // Runs the dialog and presses Yes (1) or No (2) once the CTV has answered.
    int run(int mode, const QString &path, int button)
    {
        CSaveRestore d;
        // The zero timer fires only once DoSaveRestore has its dialog running. waitFor then holds
        // until the socket exists and is idle, so the CTV has answered before the names and extras
        // are read and the button is clicked.
        QTimer::singleShot(0, &d, [&] {
            waitFor([&] { return d.GetSocket() && !d.GetSocket()->IsBusy(); });
            names = d.GroupNames();
            extras = d.ExtraFiles();
            qobject_cast<QPushButton *>(childById(&d, button))->click();
        });
        // Ends a dialog left open after 30 s with -1, so a hung case fails instead of blocking the
        // run.
        QTimer::singleShot(30000, &d, [&] { d.QDialog::done(-1); });
        const int result = d.DoSaveRestore(doc.get(), mode, path);
        // The "delete" leaves as the dialog closes.
        waitFor([&] { return sim->events().contains(kDelete); }, 3000);
        return result;
    }
    QStringList events() const { return sim->events(); }

    TempDir ctvFiles;
    std::unique_ptr<SimPeer> sim;
    std::unique_ptr<CTVMDoc> doc;
    QList<int> reboots;
    QStringList names;
    QStringList extras;
};

TEST_F(SaveRestore, SaveFetchesTheGroupsInSaveOrderThenTheExtraFiles)
{
    // A file of exactly kMaxDataLength bytes must be stored as one whole record.
    const QByteArray largest(ncf::kMaxDataLength, '\x5A');
    ASSERT_NO_FATAL_FAILURE(start({{"DNS.cfg", "nameserver 10.0.0.1\r\n"},
                                   {"PppProcess.cfg", "ppp"},
                                   {"PelmExecNMProcess.cfg", "log level 3"},
                                   {"ConfigProcess.cfg", "config"},
                                   {"CMTS.cfg", largest},
                                   {"user_settings.cfg", ""},
                                   {"default.flt", "deny all\r\n"},
                                   {"block-netbios.flt", "deny 137\r\n"},
                                   {"broken.flt", "x"}}));
    // An earlier backup readable by everyone.
    const QString path = dir.write("config.ncf", "old");
    // The old backup is readable by group and others, so the check after the save shows that the
    // save narrows it to owner read and write.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    EXPECT_EQ(run(CSaveRestore::kSaveMode, path, 1), IDOK);
    // It holds the CTV's SNMP communities and users.
    EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
    // Names are in save order, and positions 3 and 4 are expected to be empty.
    EXPECT_EQ(names.mid(0, 6).join(',').toStdString(), QStringList({"ConfigProcess.cfg", "DNS.cfg", "", "", "PelmExecNMProcess.cfg", "PppProcess.cfg"}).join(',').toStdString());
    // The extra files come sorted by name, not in the order given to start().
    EXPECT_EQ(extras.join(',').toStdString(), "block-netbios.flt,broken.flt,default.flt");
    EXPECT_EQ(boxTexts(), QStringList{"Your configuration was successfully save in the file " + path});

    // The fetch order is the named groups first, then user_settings.cfg and CMTS.cfg, then the
    // extra files.
    const QStringList fetched = {"ConfigProcess.cfg", "DNS.cfg", "PelmExecNMProcess.cfg", "PppProcess.cfg",
                                 "user_settings.cfg", "CMTS.cfg", "block-netbios.flt", "broken.flt", "default.flt"};
    QStringList expected{kAdd};
    for (const QString &name : fetched)
        expected << QStringLiteral("tftp rrq %1 octet %2 ok").arg(name).arg(ctvFiles.read(name).size());
    expected << kDelete;
    EXPECT_EQ(events().join('\n').toStdString(), expected.join('\n').toStdString());

    // An empty file makes no record; the largest one fits whole.
    QList<ncf::Record> records;
    const QByteArray file = dir.read("config.ncf");
    ASSERT_EQ(ncf::checkHeader(file), ncf::HeaderCheck::Ok);
    ncf::CNcfReader reader(file);
    ncf::Record r;
    // Reading stops at the first result other than Read. The next call must then give End, so the
    // file has no damaged tail.
    while (reader.next(r) == ncf::CNcfReader::Read)
        records << r;
    EXPECT_EQ(reader.next(r), ncf::CNcfReader::End);
    QStringList recorded;
    for (const ncf::Record &rec : records) {
        recorded << QString::fromLatin1(rec.name);
        EXPECT_EQ(rec.data, ctvFiles.read(QString::fromLatin1(rec.name))) << rec.name.toStdString();
    }
    QStringList withoutEmpty = fetched;
    withoutEmpty.removeAll("user_settings.cfg");
    // user_settings.cfg is fetched but, being empty, leaves no record. Every other file keeps its
    // fetch order.
    EXPECT_EQ(recorded, withoutEmpty);
    EXPECT_TRUE(reboots.isEmpty()) << "a save reboots nothing";
}

TEST_F(SaveRestore, ANoAFailedFetchOrAMalformedGroupNameLeavesTheBackupAsItWas)
{
    const struct
    {
        const char *what;
        // In every case but one this is a few bytes. In the case "a file over 65535 bytes" it is
        // one byte over kMaxDataLength.
        QByteArray cmts; // the CMTS.cfg group's file
        // When set, DNS.cfg is removed after start(). The CTV has already named it, so the fetch
        // meets "File not found".
        bool removeDns;  // DNS.cfg named by the CTV, gone when fetched
        int button;
        const char *box;
        const char *lastFetch;
        const char *dnsValue = nullptr; // the DNS group's name as the CTV gives it
        bool cmtsTooLarge = false;      // CMTS.cfg larger than the CTV serves: its ERROR 3
    } cases[] = {
        {"No", "cmts", false, 2, nullptr, nullptr},
        {"a file over 65535 bytes", QByteArray(ncf::kMaxDataLength + 1, 'x'), false, 1,
         "The file CMTS.cfg of the CTV is longer than 65535 bytes: it cannot be saved.",
         "tftp rrq CMTS.cfg octet"},
        {"a file not found", "cmts", true, 1, "Reason:TFTP error 1 from server: File not found",
         "tftp rrq DNS.cfg octet 0 err"},
        // The CTV's own refusal is its text, not the console's limit of a record.
        {"a file the CTV refuses as too large", "cmts", false, 1,
         "Reason:TFTP error 3 from server: Disk full or allocation exceeded",
         "tftp rrq CMTS.cfg octet 0 err", nullptr, true},
        // A group left out would make a backup that restores less than the CTV had.
        {"a group's name without its prefix", "cmts", false, 1,
         "The CTV named the file of the group \"DNS\" as \"DNS.cfg\", not as \"@file://\" and a "
         "file name: nothing was saved.",
         nullptr, "DNS.cfg"},
        {"a group's name with a wrong prefix", "cmts", false, 1, "\"DNS\" as \"@file:/DNS.cfg\"",
         nullptr, "@file:/DNS.cfg"},
        {"a group's prefix without a name", "cmts", false, 1, "\"DNS\" as \"@file://\"", nullptr,
         "@file://"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        ctvFiles.write("CMTS.cfg", c.cmts);
        if (c.cmtsTooLarge) { // sparse: nothing of it is read
            // Here the file grows to (32 << 20) + 1 = 33554433 bytes, and the CTV refuses it with
            // its own TFTP error 3.
            ASSERT_TRUE(QFile::resize(ctvFiles.file("CMTS.cfg"), (32 << 20) + 1));
        }
        if (c.dnsValue) {
            // DNS.cfg leaves the folder, so the CTV gives only the malformed group name from
            // dnsValue.
            QFile::remove(ctvFiles.file("DNS.cfg"));
            ASSERT_NO_FATAL_FAILURE(start({{"ConfigProcess.cfg", "config"}}, c.dnsValue));
        } else {
            ASSERT_NO_FATAL_FAILURE(start({{"DNS.cfg", "dns"}, {"ConfigProcess.cfg", "config"}}));
        }
        if (c.removeDns)
            QFile::remove(ctvFiles.file("DNS.cfg"));
        // Whatever happens, the earlier backup must keep its content. A failed or refused save
        // writes nothing over it.
        const QString path = dir.write("old.ncf", "the operator's earlier backup");
        const int result = run(CSaveRestore::kSaveMode, path, c.button);
        // Yes gives IDOK even when the save then fails. No gives IDCANCEL.
        EXPECT_EQ(result, c.button == 1 ? IDOK : IDCANCEL);
        EXPECT_EQ(dir.read("old.ncf"), "the operator's earlier backup");
        const QStringList boxes = boxTexts();
        if (c.box) {
            ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
            EXPECT_TRUE(boxes[0].contains(QLatin1String(c.box))) << boxes[0].toStdString();
            // Each failure is shown with the stop icon.
            EXPECT_EQ(recordedMessageBoxes()[0].style & MB_ICONSTOP, MB_ICONSTOP);
        } else {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
        }
        const QStringList seen = events();
        ASSERT_GE(seen.size(), 2) << seen.join(" | ").toStdString();
        EXPECT_EQ(seen.first(), kAdd);
        EXPECT_EQ(seen.last(), kDelete);
        EXPECT_EQ(seen.count(kDelete), 1);
        // The event just before the "delete" is the failed fetch, so nothing is fetched after a
        // failure.
        if (c.lastFetch) {
            EXPECT_TRUE(seen[seen.size() - 2].startsWith(QLatin1String(c.lastFetch))) << seen.join(" | ").toStdString();
        } else {
            // A malformed group name stops the save before any fetch, leaving only "add" and
            // "delete".
            EXPECT_EQ(seen.size(), 2) << "nothing fetched";
        }
    }
}

TEST_F(SaveRestore, RestoreSendsTheRecordsInFileOrderBetweenAddAndDeleteThenReboot)
{
    // DNS.cfg appears twice. After a whole restore the CTV holds the later record's data.
    const QList<ncf::Record> records = {{"DNS.cfg", "nameserver 10.9.9.9\r\n"},
                                        {"default.flt", "permit all\r\n"},
                                        {"ConfigProcess.cfg", "restored config"},
                                        {"NtpProcess.cfg", QByteArray(ncf::kMaxDataLength, 'n')},
                                        {"DNS.cfg", "second"}};
    const QByteArray whole = backup(records);
    // Two whole records, then only the first 9 bytes of the third record's encoding, so the file
    // ends inside record 3.
    const QByteArray cut = backup(records.mid(0, 2)) + backup({records[2]}).mid(ncf::kHeaderSize, 9);
    const struct
    {
        const char *what;
        QByteArray file;
        int sent; // records sent, in order
        QString box;
    } cases[] = {
        {"a whole file", whole, 5, QString()},
        {"only the header", ncf::header(), 0, QString()},
        {"a file that ends inside a record", cut, 2, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        reboots.clear();
        ASSERT_NO_FATAL_FAILURE(start({{"DNS.cfg", "old dns"}, {"ConfigProcess.cfg", "old config"}}));
        const QString path = dir.write("backup.ncf", c.file);
        // A non-zero status is set so the test can see restore reset it to 0.
        doc->SetStatus(7);
        EXPECT_EQ(run(CSaveRestore::kRestoreMode, path, 1), IDOK);

        QStringList expected{kAdd};
        // The first sent records go as TFTP writes in file order, each with its data size.
        for (int i = 0; i < c.sent; ++i)
            expected << QStringLiteral("tftp wrq %1 octet %2 ok").arg(QString::fromLatin1(records[i].name)).arg(records[i].data.size());
        expected << kDelete;
        EXPECT_EQ(events().join('\n').toStdString(), expected.join('\n').toStdString());
        // A cut file still restores the records before the cut, and the box gives their count: 2
        // here.
        const QString box = c.file == cut
                                ? "The file " + path + " is damaged: it ends inside a record. 2 files were restored from it."
                                : "Your configuration was successfully restored from the file " + path;
        EXPECT_EQ(boxTexts(), QStringList{box});
        if (c.sent == 5) {
            EXPECT_EQ(ctvFiles.read("DNS.cfg"), "second");
        }
        EXPECT_EQ(doc->GetStatus(), 0);
        // No chassis view is open: the reboot waits for the operator, the status bar says so.
        EXPECT_TRUE(reboots.isEmpty());
        // With no chassis view open, the hook is not called and the status bar names the CTV to
        // reboot.
        EXPECT_TRUE(app->MainFrame()->statusBar()->currentMessage().startsWith("Reboot " + sim->target()));
    }
}

TEST_F(SaveRestore, WithAChassisViewOpenTheRestoreEndsInTheRebootCommand)
{
    ASSERT_NO_FATAL_FAILURE(start({{"DNS.cfg", "old dns"}}));
    // The view lists one CMTS "Lab" holding one CTV at the simulator's address.
    const QString view = dir.write("one.cvw", QStringLiteral("[DEPENDENCIES]\nNumberOfCMTS=1\nCMTS1=Lab\n[Lab]\nNumberOfCtvs=1\n"
                                                             "CTV1=ctv\n[Lab_ctv]\nIPADDRESS=%1\nRCOMMUNITY=public\n"
                                                             "RWCOMMUNITY=private\nDEV_TYPE=2\nLogTimer=15\n")
                                                  .arg(sim->target())
                                                  .toLatin1());
    ASSERT_TRUE(app->MainFrame()->OpenChassisView(view));
    EXPECT_EQ(run(CSaveRestore::kRestoreMode, dir.write("b.ncf", backup({{"DNS.cfg", "new"}})), 1), IDOK);
    // With that view open, restore ends in one device operation with mode 10000.
    EXPECT_EQ(reboots, QList<int>{10000});
    EXPECT_EQ(ctvFiles.read("DNS.cfg"), "new");
}

TEST_F(SaveRestore, ARestoreFileItCannotReadOpensNoDialog)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    QByteArray otherByte = ncf::header();
    // The header keeps its length but one byte differs. The "shorter than a header" case covers a
    // file cut short.
    otherByte[19] = '!';
    const struct
    {
        const char *what;
        QString path;
        QString box;
    } cases[] = {
        {"another header", dir.write("a.ncf", otherByte + QByteArray(4, '\0')), "Invalid file header"},
        {"shorter than a header", dir.write("b.ncf", ncf::header().left(12)), "Can't read from the file"},
        {"no such file", dir.file("missing.ncf"), "Can't open the file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        clearRecordedMessageBoxes();
        CSaveRestore d;
        // An unreadable restore file makes DoSaveRestore return 2 with only an error box.
        EXPECT_EQ(d.DoSaveRestore(doc.get(), CSaveRestore::kRestoreMode, c.path), 2);
        EXPECT_EQ(boxTexts(), QStringList{c.box});
    }
    // No case reaches the CTV, not even with "add" or "delete".
    EXPECT_TRUE(events().isEmpty()) << "the CTV is told nothing";
    EXPECT_TRUE(reboots.isEmpty());
}

} // namespace
