/*
 * Builds the device address and community the console names, finding each switch with indexOf, so
 * only its first occurrence counts and an absent switch gives an empty string; "-iphost1 -rwabc"
 * gives "host1" and "abc".
 */
#include "shell/cmdline.h"

namespace {
QString valueAfter(const QString &line, QLatin1String sw)
{
    const int at = line.indexOf(sw);
    if (at < 0)
        return QString();
    QString value = line.mid(at + sw.size());
    const int blank = value.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        value.truncate(blank);
    return value;
}
} // namespace

CommandLineDevice ParseCommandLine(const QString &commandLine)
{
    return {valueAfter(commandLine, QLatin1String("-ip")), valueAfter(commandLine, QLatin1String("-rw"))};
}
