#include "platform/atomicfile.h"
#include "platform/paths.h"
#include "support/filesizelimit.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(Paths, WindowsPathFindsAFileInAnyLetterCase)
{
    TempDir dir;
    const QString real = dir.write("data/Tovapp.ini", "[A]\n");
    EXPECT_EQ(resolvePath(dir.path() + "\\DATA\\TOVAPP.INI"), real);
    EXPECT_EQ(resolvePath(dir.path() + "/data/Tovapp.ini"), real);
    // A file that does not exist yet keeps its name, in the folder that does.
    EXPECT_EQ(resolvePath(dir.path() + "\\DATA\\LASTCVW.DAT"), dir.path() + "/data/LASTCVW.DAT");
}

TEST(Paths, AtomicWriteReportsFailureAndKeepsTheOldFile)
{
    TempDir dir;
    const QString file = dir.write("keep.dat", "old");
    ASSERT_TRUE(writeFileAtomically(file, "new"));
    EXPECT_EQ(dir.read("keep.dat"), "new");

    QString error;
    EXPECT_FALSE(writeFileAtomically(dir.path() + "/no/such/folder/x.dat", "data", &error));
    EXPECT_TRUE(error.contains("x.dat"));
    EXPECT_EQ(dir.read("keep.dat"), "new");

    // The file system takes only part of the bytes (a full disk): whether the write is cut while
    // it is buffered or when it goes straight through, the old file stays.
    for (qsizetype size : {qsizetype(100), qsizetype(100000)}) {
        {
            FileSizeLimit limit(50);
            EXPECT_FALSE(writeFileAtomically(file, QByteArray(size, 'x'), &error)) << size;
        }
        EXPECT_EQ(dir.read("keep.dat"), "new") << size;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.dat"}) << "no temporary file left";
    }
}

#include "platform/numtext.h"

TEST(NumberText, LeadingNumbers)
{
    struct Case
    {
        const char *text;
        qint64 saturated;
        int asInt;
        quint64 wrapped;
    } cases[] = {
        {"250xyz", 250, 250, 250},
        {" \t-42", -42, -42, quint64(0) - 42},
        {"+7", 7, 7, 7},
        {"abc", 0, 0, 0},
        {"", 0, 0, 0},
        {"3000000000", 3000000000LL, 2147483647, 3000000000ULL},
        {"-3000000000", -3000000000LL, -2147483647 - 1, quint64(0) - 3000000000ULL},
        {"99999999999999999999", std::numeric_limits<qint64>::max(), 2147483647, 7766279631452241919ULL},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(leadingNumber(text), c.saturated) << c.text;
        EXPECT_EQ(leadingInt(text), c.asInt) << c.text;
        EXPECT_EQ(leadingNumberWrapped(text), c.wrapped) << c.text;
    }
}
