/*
 * Checks the INI-style profile reader and writer against files on disk: lookups that ignore case
 * and trim blanks, in-place edits that keep comments and other lines, refusal of line breaks and
 * NULs, owner-only permissions after each write, and re-parsing only when the file changes. It
 * also covers round trips in five text encodings. TraceRecorder captures the warnings that a
 * refused write emits. WithoutPermissionOverride drops the capabilities that would otherwise let
 * root read a mode-0200 file.
 */
#include "platform/atomicfile.h"
#include "platform/profile.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Collects what the code under test writes to the trace (qWarning and friends).
class TraceRecorder
{
public:
    // Installs record as the process-wide Qt message handler and keeps the previous handler for
    // the destructor to restore. lines() is a function-local static, so record, a plain function
    // pointer, can reach it without an instance.
    TraceRecorder() { previous = qInstallMessageHandler(&TraceRecorder::record); }
    ~TraceRecorder()
    {
        qInstallMessageHandler(previous);
        // Cleared on destruction so lines from one test never show up in another's recorder.
        lines().clear();
    }
    static QStringList &lines()
    {
        static QStringList recorded;
        return recorded;
    }

private:
    static void record(QtMsgType, const QMessageLogContext &, const QString &text) { lines().append(text); }
    QtMessageHandler previous = nullptr;
};

// Permission bits do not keep root from reading a file: while one of these lives, this thread
// has no capability to override them, as any other user would not.
class WithoutPermissionOverride
{
public:
    WithoutPermissionOverride()
    {
        // If the current capability sets cannot be read, nothing is dropped and dropped stays
        // false, so the destructor does nothing.
        if (::syscall(SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        // Only the effective set loses the two bits, and only in word 0, where both capability
        // numbers fall. The permitted set is left as it was, which is what lets the destructor
        // raise them again from saved.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped = ::syscall(SYS_capset, &header, reduced) == 0;
    }
    ~WithoutPermissionOverride()
    {
        if (dropped)
            ::syscall(SYS_capset, &header, saved);
    }

private:
    // Version 3 of the capability interface uses two data words, and pid 0 means the calling
    // thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    bool dropped = false;
};

// The text in UTF-16 with its byte-order mark, byte by byte.
QByteArray utf16WithMark(const QString &text, bool bigEndian)
{
    QByteArray out;
    // The byte-order mark is prefixed before splitting. Each output therefore starts with FF FE
    // when little-endian or FE FF when big-endian, and each UTF-16 code unit becomes two bytes,
    // high byte first only when bigEndian.
    for (const QChar c : QChar(QChar::ByteOrderMark) + text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return out;
}

// CRLF lines holding two sections that differ only in case, a key written twice with blanks around
// the first, a quoted value with inner blanks, an empty value and comment lines. Both the read
// rules and what a write must keep are checked against it.
const QByteArray kFixture =
    "; hand-written header comment\r\n"
    "[Timers]\r\n"
    "1=250\r\n"
    "Quoted = \"  spaced  \"\r\n"
    "\r\n"
    "[timers]\r\n"
    "1=999\r\n"
    "[Window]\r\n"
    "  1068 =  sysDescr   \r\n"
    "1068=second\r\n"
    "; keep me\r\n"
    "Empty=\r\n";

struct ReadCase
{
    const char *section;
    const char *key;
    const char *expected;
};

TEST(Profile, ReadRules)
{
    TempDir dir;
    const QString ini = dir.write("T.INI", kFixture);
    const ReadCase cases[] = {
        {"Timers", "1", "250"},         // first section of that name wins
        {"TIMERS", "1", "250"},         // section names ignore case
        {"Window", "1068", "sysDescr"}, // key and value trimmed, first key wins
        {"window", "1068", "sysDescr"},
        {"Window", " 1068 ", "sysDescr"}, // a key looked up with blanks at its ends finds it
        {"Timers", "quoted", "  spaced  "}, // one pair of quotes removed
        {"Window", "Empty", ""},
        {"Window", "missing", "<default>"},
        {"Nowhere", "1", "<default>"},
    };
    for (const ReadCase &c : cases)
        EXPECT_EQ(profile::readString(ini, c.section, c.key, "<default>"), QString::fromLatin1(c.expected))
            << c.section << "/" << c.key;
    // A missing file yields the default rather than an error.
    EXPECT_EQ(profile::readString(dir.file("NONE.INI"), "Timers", "1", "x"), "x");
    EXPECT_EQ(profile::readInt(ini, "Timers", "1", 7), 250);
    EXPECT_EQ(profile::readInt(ini, "Timers", "none", 7), 7);
    // keys lists each key once, in file order, from the section matched case-insensitively; the
    // second 1068 line does not add a second entry.
    EXPECT_EQ(profile::keys(ini, "window"), (QStringList{"1068", "Empty"}));
}

TEST(Profile, WritesInPlaceAndKeepsTheRest)
{
    TempDir dir;
    const QString ini = dir.write("T.INI", kFixture);
    // The write to WINDOW replaces only the first 1068 line, rewritten without its blanks, and
    // leaves the second.
    ASSERT_TRUE(profile::writeString(ini, "WINDOW", "1068", QString("ifDescr")));
    ASSERT_TRUE(profile::writeString(ini, "Window", "New", QString("v")));
    // std::nullopt removes the key's whole line.
    ASSERT_TRUE(profile::writeString(ini, "Timers", "Quoted", std::nullopt));
    // A new key goes at the end of its section. A new section is appended after a blank line at
    // the end of the file.
    ASSERT_TRUE(profile::writeString(ini, "Fresh", "k", QString("1")));
    EXPECT_EQ(dir.read("T.INI"),
              QByteArray("; hand-written header comment\r\n"
                         "[Timers]\r\n"
                         "1=250\r\n"
                         "\r\n"
                         "[timers]\r\n"
                         "1=999\r\n"
                         "[Window]\r\n"
                         "1068=ifDescr\r\n"
                         "1068=second\r\n"
                         "; keep me\r\n"
                         "Empty=\r\n"
                         "New=v\r\n"
                         "\r\n"
                         "[Fresh]\r\n"
                         "k=1\r\n"));
    // Deleting what is not there changes nothing and is no error.
    EXPECT_TRUE(profile::writeString(ini, "Fresh", "absent", std::nullopt));
    // Deleting from a section that does not exist also succeeds.
    EXPECT_TRUE(profile::writeString(ini, "Absent", "absent", std::nullopt));
    EXPECT_EQ(profile::readString(ini, "fresh", "K"), "1");
}

TEST(Profile, LineBreaksAndNulsAreRefusedAndTheFileStaysAsItWas)
{
    TempDir dir;
    const QString ini = dir.write("T.INI", kFixture);
    const struct
    {
        const char *section;
        const char *key;
        const char *value;
    } cases[] = {
        {"Window", "path", "/tmp/a\n[Trace]\nTraceLevel=1"},
        {"Window", "1068", "ifDescr\r\n1069=ifType"},
        {"Window", "path", "lone\rreturn"},
        {"Window", "k\n[Trace]\nTraceLevel", "1"},
        {"Trace]\nTraceLevel=1\n[Window", "k", "1"},
    };
    // Each case puts a CR or LF into the value, key or section name, which could otherwise start
    // new lines such as a [Trace] section. Every such write must fail and leave the file byte for
    // byte as it was.
    for (const auto &c : cases) {
        EXPECT_FALSE(profile::writeString(ini, c.section, c.key, QString::fromLatin1(c.value))) << c.value;
        EXPECT_EQ(dir.read("T.INI"), kFixture) << c.value;
    }
    // A NUL written into the file would make it one that no later write may touch.
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    EXPECT_FALSE(profile::writeString(ini, "Window", "path", nul));
    EXPECT_FALSE(profile::writeString(ini, "Window", nul, QString("1")));
    EXPECT_EQ(dir.read("T.INI"), kFixture);
    // A valid write afterwards still succeeds, and no [Trace] section came from the refused ones.
    EXPECT_TRUE(profile::writeString(ini, "Window", "path", QString("ok")));
    EXPECT_EQ(profile::readString(ini, "Trace", "TraceLevel", "<none>"), "<none>");
}

TEST(Profile, WriteCreatesAMissingFile)
{
    TempDir dir;
    const QString ini = dir.file("NEW.INI");
    ASSERT_TRUE(profile::writeString(ini, "Hosts", "LastConnect", QString("10.1.1.1")));
    EXPECT_EQ(profile::readString(ini, "Hosts", "LastConnect"), "10.1.1.1");
}

// The settings hold the configuration files' shared secret and the modems' communities: whatever
// mode the file had, a write leaves it to its owner alone.
TEST(Profile, AWriteLeavesTheFileOwnerOnly)
{
    const struct
    {
        const char *what;
        QFile::Permissions before; // none: the write creates the file
    } cases[] = {
        {"found 0644", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther},
        {"found 0666", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
                           | QFile::ReadOther | QFile::WriteOther},
        {"found 0600", QFile::ReadOwner | QFile::WriteOwner},
        {"created", {}},
    };
    for (const auto &c : cases) {
        for (const bool deleting : {false, true}) {
            // A deletion needs an existing section, so the created-file case runs only for a
            // written key.
            if (deleting && !c.before)
                continue;
            SCOPED_TRACE(std::string(c.what) + (deleting ? ", a section deleted" : ", a key written"));
            TempDir dir;
            const QString ini = c.before ? dir.write("TOVAPP.INI", kFixture) : dir.file("TOVAPP.INI");
            if (c.before) {
                ASSERT_TRUE(QFile::setPermissions(ini, c.before));
            }
            ASSERT_TRUE(deleting ? profile::deleteSection(ini, "Window")
                                 : profile::writeString(ini, "Fresh", "k", QString("1")));
            struct stat st{};
            ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &st), 0);
            // Only the permission and special bits are compared. 0600 is read and write for the
            // owner alone, whether the file was 0644, 0666 or 0600 before, or did not exist.
            EXPECT_EQ(st.st_mode & 07777, 0600u);
            EXPECT_EQ(profile::readString(ini, "Fresh", "k", "<gone>"), deleting ? "<gone>" : "1");
        }
    }
}

TEST(Profile, ParsesOnlyWhenTheFileChanges)
{
    TempDir dir;
    const QString ini = dir.write("T.INI", "[A]\nk=1\n");
    EXPECT_EQ(profile::readString(ini, "A", "k"), "1");
    // Taken after the first read has parsed the file; a hundred further reads of the unchanged
    // file must not raise it.
    const quint64 parsed = profile::parseCount();
    for (int i = 0; i < 100; ++i)
        profile::readString(ini, "A", "k");
    EXPECT_EQ(profile::parseCount(), parsed);
    dir.write("T.INI", "[A]\nk=22\n"); // another size: seen at the next read
    EXPECT_EQ(profile::readString(ini, "A", "k"), "22");
    // Exactly one more parse follows the change.
    EXPECT_EQ(profile::parseCount(), parsed + 1);
}

// An edit by another program: unlike TempDir::write, the reader is not told.
void writeBehindTheReader(const QString &path, const QByteArray &content)
{
    // Opening with Truncate rewrites the same file in place rather than replacing it, so the cases
    // below call processEvents before expecting the change to be read.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(content), content.size());
}

// The file is looked at once in a turn of the event loop; what changed it must still be seen.
TEST(Profile, AChangeIsSeenAfterItsWriteOrTheNextTurn)
{
    const struct
    {
        const char *what;
        std::function<void(const QString &)> change;
        const char *reads;
    } cases[] = {
        {"our own write",
         [](const QString &ini) { profile::writeString(ini, "A", "k", QString("2")); }, "2"},
        {"our own deletion",
         [](const QString &ini) { profile::writeString(ini, "A", "k", std::nullopt); }, "<none>"},
        {"a file written whole beside the reader",
         [](const QString &ini) { writeFileAtomically(ini, "[A]\nk=3\n"); }, "3"},
        {"an edit from outside, then a turn",
         [](const QString &ini) {
             writeBehindTheReader(ini, "[A]\nk=44\n");
             QCoreApplication::processEvents();
         },
         "44"},
        {"removed from outside, then a turn",
         [](const QString &ini) {
             QFile::remove(ini);
             QCoreApplication::processEvents();
         },
         "<none>"},
    };
    for (const auto &c : cases) {
        TempDir dir;
        const QString ini = dir.write("T.INI", "[A]\nk=1\n");
        const QString missing = dir.file("LATER.INI");
        EXPECT_EQ(profile::readString(ini, "A", "k"), "1") << c.what;
        EXPECT_EQ(profile::readString(missing, "A", "k", "<none>"), "<none>") << c.what;
        ASSERT_NO_FATAL_FAILURE(c.change(ini)) << c.what;
        // Own writes, own deletions and a file replaced whole by writeFileAtomically are expected
        // to be seen with no turn of the event loop in between.
        EXPECT_EQ(profile::readString(ini, "A", "k", "<none>"), c.reads) << c.what;
        // A file that was missing is seen once it is there.
        ASSERT_NO_FATAL_FAILURE(writeBehindTheReader(missing, "[A]\nk=5\n")) << c.what;
        // The missing file was also written behind the reader, so it too needs a turn before the
        // read finds k=5.
        QCoreApplication::processEvents();
        EXPECT_EQ(profile::readString(missing, "A", "k", "<none>"), "5") << c.what;
    }
}

TEST(Profile, EachEncodingSurvivesAWrite)
{
    // The UTF cases come from these strings. The Latin-1 case is written byte by byte with é as
    // 0xE9, LF line ends and no euro sign.
    const QString before = QString::fromUtf8("[A]\r\nname=Caf\u00e9 \u20ac\r\n");
    const QString after = before + "other=x\r\n";
    const struct
    {
        const char *encoding;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"Latin-1", "[A]\nname=Caf\xe9\n", "[A]\nname=Caf\xe9\nother=x\n"},
        {"UTF-8", before.toUtf8(), after.toUtf8()},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + before.toUtf8(), "\xEF\xBB\xBF" + after.toUtf8()},
        {"UTF-16LE", utf16WithMark(before, false), utf16WithMark(after, false)},
        {"UTF-16BE", utf16WithMark(before, true), utf16WithMark(after, true)},
    };
    for (const auto &c : cases) {
        TempDir dir;
        const QString ini = dir.write("T.INI", c.before);
        // Looked up as a and NAME so case-blind lookup is checked in every encoding. Only the Café
        // prefix is compared, because the Latin-1 text stops there.
        EXPECT_TRUE(profile::readString(ini, "a", "NAME").startsWith(QString::fromUtf8("Caf\u00e9"))) << c.encoding;
        ASSERT_TRUE(profile::writeString(ini, "A", "other", QString("x"))) << c.encoding;
        // Compared byte for byte, so the write must keep the file's encoding, its byte-order mark
        // and its line-end style.
        EXPECT_EQ(dir.read("T.INI"), c.after) << c.encoding;
        EXPECT_EQ(profile::readString(ini, "A", "other"), "x") << c.encoding;
    }

    // Latin-1 has no euro sign: the write is refused rather than stored as '?'.
    TempDir dir;
    const QString ini = dir.write("T.INI", "[A]\nname=Caf\xe9\n");
    // The euro sign has no Latin-1 byte, so the write fails and the file stays unchanged.
    EXPECT_FALSE(profile::writeString(ini, "A", "price", QString::fromUtf8("5 \u20ac")));
    EXPECT_EQ(dir.read("T.INI"), QByteArray("[A]\nname=Caf\xe9\n"));
    EXPECT_EQ(profile::readString(ini, "A", "price", "<none>"), "<none>");
}

TEST(Profile, AFileThatCannotBeReadAsTextIsNeverWritten)
{
    TraceRecorder trace;
    // Chopping one byte leaves an odd byte count, which cannot be whole UTF-16 code units.
    QByteArray oddUtf16 = utf16WithMark("[A]\nname=1\n", false);
    oddUtf16.chop(1);
    const struct
    {
        const char *what;
        QByteArray content;
        QFile::Permissions permissions;
        const char *says;
    } cases[] = {
        {"mode 0200", "[A]\nname=1\n[B]\nkept=1\n", QFile::WriteOwner, "exists but could not be read"},
        {"UTF-16 without its mark", utf16WithMark("[A]\nname=1\n", false).mid(2), QFile::ReadOwner | QFile::WriteOwner,
         "holds NUL characters"},
        {"a broken UTF-16 file", oddUtf16, QFile::ReadOwner | QFile::WriteOwner, "not valid UTF-16LE text"},
    };
    for (const auto &c : cases) {
        TempDir dir;
        const QString ini = dir.write("TOVAPP.INI", c.content);
        ASSERT_TRUE(QFile::setPermissions(ini, c.permissions));
        // Lives until the end of the iteration, so the 0200 fixture is unreadable even when the
        // tests run as root.
        WithoutPermissionOverride asAnyUser;
        if (c.permissions == QFile::WriteOwner) {
            ASSERT_FALSE(QFile(ini).open(QIODevice::ReadOnly)) << "the fixture must not be readable";
        }
        TraceRecorder::lines().clear();
        EXPECT_FALSE(profile::writeString(ini, "A", "name", QString("2"))) << c.what;
        EXPECT_FALSE(profile::writeString(ini, "C", "new", QString("2"))) << c.what;
        EXPECT_FALSE(profile::deleteSection(ini, "B")) << c.what;
        // Owner read and write are restored so the content can be read back for the comparison.
        ASSERT_TRUE(QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner));
        EXPECT_EQ(dir.read("TOVAPP.INI"), c.content) << c.what;
        // Each of the three refused calls logs one warning. The first warning starts with the path
        // and names the reason given in the case.
        ASSERT_EQ(TraceRecorder::lines().size(), 3) << c.what;
        EXPECT_TRUE(TraceRecorder::lines()[0].startsWith("Could not write " + ini + ": ")) << c.what;
        EXPECT_TRUE(TraceRecorder::lines()[0].contains(c.says)) << TraceRecorder::lines()[0].toStdString();
    }
}

TEST(Profile, AWriteKeepsTheKeyAsTheReaderSeesIt)
{
    // Reader and writer trim blanks and tabs only: a key ending in another space character keeps it.
    const char *keys[] = {"k\v", "\fk", "k\f", " \tk\t "};
    for (const char *key : keys) {
        TempDir dir;
        const QString ini = dir.write("T.INI", QByteArray("[A]\n") + key + "=1\n");
        // The key is taken as keys reports it, so the write must match that form. Blanks and tabs
        // are cut but \v and \f stay: a key of blank, tab, k, tab, blank reads as k, and the file
        // ends up holding k=2.
        const QString asRead = profile::keys(ini, "A").value(0);
        ASSERT_TRUE(profile::writeString(ini, "A", asRead, QString("2"))) << key;
        EXPECT_EQ(profile::keys(ini, "A"), QStringList{asRead}) << key;
        EXPECT_EQ(profile::readString(ini, "A", asRead), "2") << key;
        EXPECT_EQ(dir.read("T.INI"), QByteArray("[A]\n") + asRead.toLatin1() + "=2\n") << key;
    }
}

} // namespace
