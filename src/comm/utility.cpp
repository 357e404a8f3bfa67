/*
 * Reads the settings file and the OID.INI dictionary beside it through one read rule, with a
 * longer or a shorter character limit, and reports the current device from the shared application
 * state. The timer and trace settings go through the same file, and waiting keeps the event queue
 * served.
 */
#include "comm/utility.h"

#include "platform/appstate.h"
#include "platform/chartext.h"
#include "platform/msgpump.h"
#include "platform/numtext.h"
#include "platform/profile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <ctime>

namespace {

// Each limit counts one place more than the characters kept, so 2048 keeps 2047 and 512 keeps 511.
constexpr int kSettingsBuffer = 2048;
constexpr int kPollBuffer = 512;

// Cut at the buffer size, before the first comment character, then trim blanks and tabs.
QString applyReadRule(QString text, int bufferSize)
{
    if (text.size() > bufferSize - 1)
        text.truncate(bufferSize - 1);
    // Any '!' or ';' ends the value: "10 ; ms" becomes "10 " and then "10" after trimming.
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('!') || text[i] == QLatin1Char(';')) {
            text.truncate(i);
            break;
        }
    }
    int e = text.size();
    while (e > 0 && chartext::isBlank(text[e - 1]))
        --e;
    int b = 0;
    while (b < e && chartext::isBlank(text[b]))
        ++b;
    return text.mid(b, e - b);
}

} // namespace

QString SettingsPath()
{
    return appState().profilePath;
}

QString OidIniPath()
{
    const QString settings = SettingsPath();
    // An empty settings path or directory puts OID.INI in the current directory as "./OID.INI".
    QString dir = QFileInfo(settings).path();
    if (settings.isEmpty() || dir.isEmpty())
        dir = QStringLiteral(".");
    return dir + QStringLiteral("/OID.INI");
}

void ReadProfileString(const QString &section, const QString &key, QString &value)
{
    value = applyReadRule(profile::readString(SettingsPath(), section, key), kSettingsBuffer);
}

void SnmpReadProfileString(const QString &section, const QString &key, QString &value)
{
    value = applyReadRule(profile::readString(SettingsPath(), section, key), kPollBuffer);
}

void WriteProfileString(const QString &section, const QString &key, const QString *value)
{
    // A failed write is not reported here; the caller has nothing to do about it.
    profile::writeString(SettingsPath(), section, key,
                         value ? std::optional<QString>(*value) : std::nullopt);
}

void ReadOidIniString(const QString &section, const QString &key, QString &value)
{
    value = applyReadRule(profile::readString(OidIniPath(), section, key), kSettingsBuffer);
}

void SnmpReadOidIniString(const QString &section, const QString &key, QString &value)
{
    value = applyReadRule(profile::readString(OidIniPath(), section, key), kPollBuffer);
}

int GetTimerInterval(int n)
{
    QString text;
    ReadProfileString(QStringLiteral("Timers"), QString::number(n), text);
    const int ms = leadingInt(text);
    // Zero, a negative number or text read as zero all fall back to 5000 ms.
    return ms <= 0 ? 5000 : ms;
}

int GetTraceLevel()
{
    return profile::readInt(SettingsPath(), QStringLiteral("Trace"), QStringLiteral("TraceLevel"),
                            0);
}

void PumpOneMessage()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WaitSeconds(int n)
{
    if (n <= 0)
        return;
    // time() counts whole seconds, so the wait lasts from n-1 to n seconds of real time; n=2
    // started at 10.9 s ends at 12.0 s, and the (n+1)*1000 ms given alongside (3000 here) is more
    // than the longest such wait.
    const std::time_t end = std::time(nullptr) + n;
    waitWithPump((n + 1) * 1000, [end] { return std::time(nullptr) >= end; });
}

QString GetCurrentDeviceIp()
{
    return appState().currentDeviceIp;
}

QString GetCurrentCommunity()
{
    return appState().currentCommunity;
}

QString GetCurrentSysObjectId()
{
    return appState().currentSysObjectId;
}
