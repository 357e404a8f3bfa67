#include "platform/atomicfile.h"
#include "platform/paths.h"
#include "support/tempdir.h"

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
}
