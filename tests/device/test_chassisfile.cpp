// Chassis-view files and LASTCVW.DAT: what is read, what is refused, and what is written back.
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "device/profileobject.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Three CTVs in two chassis. Each CTV's section is named chassis, underscore, CTV. North_n2 has no
// LogTimer key, and South_s1 has an empty address and read community, so defaults and empty fields
// get read too.
const QByteArray kTwoChassis = "[DEPENDENCIES]\nNumberOfCMTS=2\nCMTS1=North\nCMTS2=South\n"
                               "[North]\nNumberOfCtvs=2\nCTV1=n1\nCTV2=n2\n"
                               "[North_n1]\nIPADDRESS=127.0.0.2:1161\nRCOMMUNITY=pub\n"
                               "RWCOMMUNITY=priv\nDEV_TYPE=2\nLogTimer=7\n"
                               "[North_n2]\nIPADDRESS=10.1.2.3\nRCOMMUNITY=a\nRWCOMMUNITY=b\n"
                               "DEV_TYPE=3\n"
                               "[South]\nNumberOfCtvs=1\nCTV1=s1\n"
                               "[South_s1]\nIPADDRESS=\nRCOMMUNITY=\nRWCOMMUNITY=x\nDEV_TYPE=1\n";

QString describe(const CProfileObject &view)
{
    QStringList out;
    for (const CCMTSObject *chassis : view.GetCmtsList()) {
        out << QStringLiteral("[%1]").arg(chassis->GetName());
        for (const CCtvObject *d : chassis->GetCtvList())
            out << QStringLiteral("%1 %2 %3/%4 t%5 l%6")
                       .arg(d->GetName(), d->GetIPAddress(), d->GetReadCommunity(),
                            d->GetRwCommunity())
                       .arg(d->GetDevType())
                       .arg(d->GetLogTimer());
    }
    return out.join(QLatin1Char('|'));
}

// One file goes through Open, chassisfile::write and Open again, and must come back the same in
// content, path, file mode and key layout.
TEST(ChassisFile, RoundTripKeepsEveryFieldAndOrder)
{
    TempDir dir;
    const QString path = dir.write("north.cvw", kTwoChassis);
    QString fault;
    auto view = CProfileObject::Open(path, &fault);
    ASSERT_TRUE(view) << fault.toStdString();
    const QString before = describe(*view);
    // n2 and s1 have no LogTimer key yet show l15, so a missing key reads as 15. s1's empty
    // address and read community leave a double space and a bare slash.
    EXPECT_EQ(before, "[North]|n1 127.0.0.2:1161 pub/priv t2 l7|n2 10.1.2.3 a/b t3 l15|"
                      "[South]|s1  /x t1 l15");
    EXPECT_EQ(view->GetPath(), path); // letter case kept

    const QString copy = dir.file("Copy.cvw");
    QString error;
    ASSERT_TRUE(chassisfile::write(copy, view->GetCmtsList(), &error)) << error.toStdString();
    // Masked to the permission bits, the mode must be exactly 0600: the written file is readable
    // and writable by its owner only.
    struct stat st {};
    ASSERT_EQ(::stat(copy.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const auto again = CProfileObject::Open(copy, &fault);
    ASSERT_TRUE(again);
    EXPECT_EQ(describe(*again), before);
    const QByteArray text = dir.read("Copy.cvw");
    // The writer puts out the header, then each chassis section, then each CTV section, with keys
    // in the input's order; only the prefix up to n2's section header is pinned.
    EXPECT_TRUE(text.startsWith("[DEPENDENCIES]\nNumberOfCMTS=2\nCMTS1=North\nCMTS2=South\n"
                                "[North]\nNumberOfCtvs=2\nCTV1=n1\nCTV2=n2\n[North_n1]\n"
                                "IPADDRESS=127.0.0.2:1161\nRCOMMUNITY=pub\nRWCOMMUNITY=priv\n"
                                "DEV_TYPE=2\nLogTimer=7\n[North_n2]"))
        << text.toStdString();
}

// A window opens a view a step at a time; each step does one piece of the check or the build.
TEST(ChassisFile, AnOpeningAStepAtATimeBuildsWhatALoadReads)
{
    TempDir dir;
    const struct
    {
        const char *what;
        QByteArray content;
        const char *fault; // null: opened
    } cases[] = {
        {"two chassis", kTwoChassis, nullptr},
        {"a missing file", QByteArray(), nullptr},
        {"a chassis without CTVs",
         "[DEPENDENCIES]\nNumberOfCMTS=2\nCMTS1=A\nCMTS2=B\n[B]\nNumberOfCtvs=1\nCTV1=b\n",
         nullptr},
        {"a refusal after the first CTVs",
         "[DEPENDENCIES]\nNumberOfCMTS=2\nCMTS1=A\nCMTS2=B\n[A]\nNumberOfCtvs=2\nCTV1=a\nCTV2=b\n"
         "[B]\nNumberOfCtvs=1\nCTV1=c\n[B_c]\nIPADDRESS=10.0.0.300\n",
         "10.0.0.300"},
    };
    // Each case is opened step by step and then compared with a one-shot load of the same path.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A null content means no file is written, so the opening meets a path that does not
        // exist.
        const QString path =
            c.content.isNull() ? dir.file("missing.cvw") : dir.write("v.cvw", c.content);
        ChassisViewOpening opening(path);
        int steps = 0;
        int done = 0;
        // step(0) returns true while work remains, and done() must never go back between steps.
        while (opening.step(0)) {
            ++steps;
            EXPECT_GE(opening.done(), done);
            done = opening.done();
        }
        // Once step has returned false, further calls keep returning false.
        EXPECT_FALSE(opening.step(0)); // finished stays finished
        std::unique_ptr<CProfileObject> view = opening.take();
        // A refused opening yields no view from take(), and its fault names the offending value.
        // Here that is the bad address in B's CTV, found after A's CTVs were already checked.
        if (c.fault) {
            EXPECT_TRUE(opening.refused());
            EXPECT_TRUE(opening.fault().contains(QLatin1String(c.fault)))
                << opening.fault().toStdString();
            EXPECT_FALSE(view);
            continue;
        }
        ASSERT_TRUE(view) << opening.fault().toStdString();
        // Whatever the case, including the missing file and the chassis whose section is absent,
        // the stepped result must match what the constructor builds from the same path.
        EXPECT_EQ(describe(*view), describe(CProfileObject(path)));
        EXPECT_EQ(opening.done(), opening.total());
        // There is at least one step per unit of total(), so the loop above can't finish in a
        // single call.
        EXPECT_GE(steps, opening.total()); // a step for each CTV checked and each built, at least
        EXPECT_EQ(view->GetPath(), path);
    }
}

TEST(ChassisFile, LenientCasesKept)
{
    TempDir dir;
    // A missing CMTS2 gives a nameless chassis; a missing file an empty view.
    const QString gap = dir.write("gap.cvw", "[DEPENDENCIES]\nNumberOfCMTS=2\nCMTS1=A\n");
    QString fault;
    auto view = CProfileObject::Open(gap, &fault);
    ASSERT_TRUE(view) << fault.toStdString();
    // NumberOfCMTS=2 with only CMTS1 present still gives two chassis, the second nameless. A
    // single nameless chassis is accepted, while the "two missing chassis names" case below
    // collides.
    ASSERT_EQ(view->GetCmtsList().size(), 2);
    EXPECT_EQ(view->GetCmtsList()[1]->GetName(), "");
    auto none = CProfileObject::Open(dir.file("missing.cvw"), &fault);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->GetCmtsList().isEmpty());
}

TEST(ChassisFile, HostileFilesAreRefusedAndNeverWritten)
{
    struct Hostile
    {
        const char *name;
        QByteArray content;
        const char *fault;
    };
    // Each fault must contain the given text. The "_" case collides because chassis A's CTV B gets
    // section A_B, which differs from chassis A_b only in case. The header case collides the same
    // way, through "dependencies".
    const QList<Hostile> cases = {
        {"huge count", "[DEPENDENCIES]\nNumberOfCMTS=2000000000\n", "NumberOfCMTS"},
        {"count over 1000", "[DEPENDENCIES]\nNumberOfCMTS=1001\n", "not a decimal number up to 1000"},
        {"non-numeric count", "[DEPENDENCIES]\nNumberOfCMTS=two\n", "NumberOfCMTS"},
        {"device count", "[DEPENDENCIES]\nNumberOfCMTS=1\nCMTS1=A\n[A]\nNumberOfCtvs=-1\n",
         "NumberOfCtvs of [A]"},
        {"two missing chassis names", "[DEPENDENCIES]\nNumberOfCMTS=3\nCMTS1=A\n", "collide"},
        {"bracket in a name", "[DEPENDENCIES]\nNumberOfCMTS=1\nCMTS1=a]b\n", "a]b"},
        {"semicolon in a device name",
         "[DEPENDENCIES]\nNumberOfCMTS=1\nCMTS1=A\n[A]\nNumberOfCtvs=1\nCTV1=x;y\n", "x;y"},
        {"sections colliding by case", "[DEPENDENCIES]\nNumberOfCMTS=2\nCMTS1=north\nCMTS2=NORTH\n",
         "collide"},
        {"sections colliding through _",
         "[DEPENDENCIES]\nNumberOfCMTS=2\nCMTS1=A_b\nCMTS2=A\n[A]\nNumberOfCtvs=1\nCTV1=B\n",
         "collide"},
        {"chassis named like the header", "[DEPENDENCIES]\nNumberOfCMTS=1\nCMTS1=dependencies\n",
         "collide"},
        {"host name as address",
         "[DEPENDENCIES]\nNumberOfCMTS=1\nCMTS1=A\n[A]\nNumberOfCtvs=1\nCTV1=d\n"
         "[A_d]\nIPADDRESS=ctv.example.org\n",
         "ctv.example.org"},
        {"octet over 255",
         "[DEPENDENCIES]\nNumberOfCMTS=1\nCMTS1=A\n[A]\nNumberOfCtvs=1\nCTV1=d\n"
         "[A_d]\nIPADDRESS=10.0.0.256\n",
         "10.0.0.256"},
        {"binary", QByteArray("[DEPENDENCIES]\nNumberOfCMTS=0\n\0\x01", 32), "binary"},
        {"2 MiB", "[DEPENDENCIES]\n" + QByteArray(2 * 1024 * 1024, 'x') + "\n", "1 MiB"},
    };
    // For every hostile file, opening is refused with the expected fault. Writing even an empty
    // view over that file is also refused, the error names the path, and the file's bytes stay as
    // they were.
    for (const Hostile &h : cases) {
        SCOPED_TRACE(h.name);
        TempDir dir;
        const QString path = dir.write("bad.cvw", h.content);
        QString fault;
        EXPECT_FALSE(CProfileObject::Open(path, &fault));
        EXPECT_TRUE(fault.contains(QLatin1String(h.fault))) << fault.toStdString();
        // A view made from a path that does not exist, so its chassis list is empty.
        CProfileObject empty(dir.file("other.cvw"));
        QString error;
        EXPECT_FALSE(chassisfile::write(path, empty.GetCmtsList(), &error));
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_EQ(dir.read("bad.cvw"), h.content);
    }

    TempDir dir;
    QString fault;
    // A folder is refused with its own exact fault text.
    EXPECT_FALSE(CProfileObject::Open(dir.path(), &fault));
    EXPECT_EQ(fault, "it is not a regular file");
}

// A view of `total` CTVs in chassis of 1000, written as tightly as the reader takes it: 96,000
// of them fit in 1 MiB.
QByteArray manyCtvs(int total)
{
    // Rounds up to whole chassis: 10001 CTVs give 11 chassis, the last holding a single CTV.
    const int chassis = (total + 999) / 1000;
    QByteArray text = "[DEPENDENCIES]\nNumberOfCMTS=" + QByteArray::number(chassis) + "\n";
    for (int c = 1; c <= chassis; ++c)
        text += "CMTS" + QByteArray::number(c) + "=" + QByteArray::number(c) + "\n";
    for (int c = 1; c <= chassis; ++c) {
        const int count = std::min(1000, total - (c - 1) * 1000);
        text += "[" + QByteArray::number(c) + "]\nNumberOfCtvs=" + QByteArray::number(count) + "\n";
        for (int d = 1; d <= count; ++d)
            text += "CTV" + QByteArray::number(d) + "=" + QByteArray::number(d, 36) + "\n";
    }
    return text;
}

TEST(ChassisFile, AViewOfMoreThanTenThousandCtvsIsRefused)
{
    TempDir dir;
    const struct
    {
        int ctvs;
        bool refused;
    } cases[] = {{96000, true}, {10001, true}, {10000, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ctvs);
        const QByteArray bytes = manyCtvs(c.ctvs);
        // Staying within kMaxFileSize means a refusal here comes from the CTV count, not from the
        // size limit.
        ASSERT_LE(bytes.size(), chassisfile::kMaxFileSize);
        const QString path = dir.write("many.cvw", bytes);
        const chassisfile::Check check = chassisfile::check(path);
        ASSERT_EQ(check.refused, c.refused) << check.fault.toStdString();
        if (!c.refused)
            continue;
        EXPECT_EQ(check.fault, "it names more than 10000 CTVs");
        QString fault;
        EXPECT_FALSE(CProfileObject::Open(path, &fault));
        // Open refuses with the same fault text that check reported.
        EXPECT_EQ(fault, check.fault);
    }
}

TEST(ChassisFile, WriterRefusals)
{
    TempDir dir;
    CProfileObject view(dir.write("v.cvw", kTwoChassis));
    QString error;
    // A text file that is not a chassis view is never replaced.
    const QString notes = dir.write("notes.txt", "keep me\n");
    // notes.txt exists but is not a chassis view, so writing over it fails and its text is
    // untouched.
    EXPECT_FALSE(chassisfile::write(notes, view.GetCmtsList(), &error));
    EXPECT_EQ(dir.read("notes.txt"), "keep me\n");
    // A name that could not be read back.
    view.GetCmtsList()[0]->SetName("a=b");
    EXPECT_FALSE(chassisfile::write(dir.file("new.cvw"), view.GetCmtsList(), &error));
    EXPECT_FALSE(QFile::exists(dir.file("new.cvw")));
    view.GetCmtsList()[0]->SetName("North");

    // A folder that cannot take the file (root writes into read-only folders: a file stands in).
    dir.write("plain", "x");
    // "plain" is a regular file, so nothing can be created beneath it; the error names the path.
    EXPECT_FALSE(chassisfile::write(dir.file("plain/v.cvw"), view.GetCmtsList(), &error));
    EXPECT_TRUE(error.contains("plain/v.cvw")) << error.toStdString();
    // Only for non-root users, since root can write into a 0500 folder anyway.
    if (::geteuid() != 0) {
        const QString ro = dir.path() + "/ro";
        ASSERT_TRUE(QDir().mkpath(ro));
        const QString target = ro + "/v.cvw";
        ASSERT_TRUE(chassisfile::write(target, view.GetCmtsList(), &error));
        ::chmod(ro.toLocal8Bit().constData(), 0500);
        view.GetCmtsList()[0]->GetCtvList()[0]->SetIPAddress("127.0.0.9");
        EXPECT_FALSE(chassisfile::write(target, view.GetCmtsList(), &error));
        EXPECT_FALSE(error.isEmpty());
        ::chmod(ro.toLocal8Bit().constData(), 0700);
        CProfileObject back(target);
        EXPECT_EQ(back.GetCmtsList()[0]->GetCtvList()[0]->GetIPAddress(), "127.0.0.2:1161");
    }
}

TEST(LastViews, WrittenWholeAndReadInIndexOrder)
{
    TempDir dir;
    const QString dat = dir.file("LASTCVW.DAT");
    // A 300-character path must go through LASTCVW.DAT whole.
    const QString longPath = "/views/" + QString(300, 'p') + ".cvw";
    QString error;
    ASSERT_TRUE(chassisfile::writeLastViews(dat, {"/a/One.cvw", "/b/two.cvw", longPath}, &error));
    // Entries are written under [Hosts] as Chassis00, Chassis01, … in list order.
    EXPECT_EQ(dir.read("LASTCVW.DAT"),
              "[Hosts]\nChassis00=/a/One.cvw\nChassis01=/b/two.cvw\nChassis02=" + longPath.toUtf8()
                  + "\n");
    EXPECT_EQ(chassisfile::readLastViews(dat), QStringList({"/a/One.cvw", "/b/two.cvw", longPath}));

    // Reading follows the index, not the file's line order, and the Chassis100 entry is left out
    // of the result.
    dir.write("LASTCVW.DAT", "[Hosts]\nChassis02=/c.cvw\nChassis00=/a.cvw\nChassis100=/x.cvw\n");
    EXPECT_EQ(chassisfile::readLastViews(dat), QStringList({"/a.cvw", "/c.cvw"}));
    // A path holding a line break, which would otherwise write its own "[Hosts]" line, is refused.
    EXPECT_FALSE(chassisfile::writeLastViews(dat, {"/a\n[Hosts]"}, &error));
    // A missing LASTCVW.DAT reads as an empty list.
    EXPECT_TRUE(chassisfile::readLastViews(dir.file("none.dat")).isEmpty());
}

} // namespace
