#include "shell/cmdline.h"

#include <gtest/gtest.h>

TEST(CommandLine, SwitchesTakeTheTextUpToTheFirstBlank)
{
    struct Case
    {
        const char *line;
        const char *address;
        const char *community;
    } cases[] = {
        {"-ip10.1.1.5 -rwprivate", "10.1.1.5", "private"},
        {"-rwprivate -ip10.1.1.5", "10.1.1.5", "private"},
        {"-ip 10.1.1.5 -rwprivate", "", "private"},
        {"-ip10.1.1.5", "10.1.1.5", ""},
        {"-rwpri vate -ip10.1.1.5", "10.1.1.5", "pri"},
        {"-ip10.1.1.5-rwx", "10.1.1.5-rwx", "x"},
        {"something else", "", ""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        const CommandLineDevice d = ParseCommandLine(QString::fromLatin1(c.line));
        EXPECT_EQ(d.address, QString::fromLatin1(c.address)) << c.line;
        EXPECT_EQ(d.community, QString::fromLatin1(c.community)) << c.line;
    }
}
