#include "comm/utility.h"

#include "comm/snmpctrl.h"

#include "platform/appstate.h"
#include "platform/chartext.h"
#include "platform/msgpump.h"
#include "platform/numtext.h"
#include "platform/profile.h"
#include "platform/wndclass.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QWidget>
#include <ctime>

namespace {

constexpr int kSettingsBuffer = 2048;
constexpr int kPollBuffer = 512;

// Cut at the buffer size, before the first comment character, then trim blanks and tabs.
QString applyReadRule(QString text, int bufferSize)
{
    if (text.size() > bufferSize - 1)
        text.truncate(bufferSize - 1);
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

QString hostKey(int i)
{
    return QStringLiteral("Host%1").arg(i, 2, 10, QLatin1Char('0'));
}

// Rewrites Host00.. from the combo's list and deletes the rest; the number of entries written.
int rewriteHosts(const QComboBox *combo)
{
    const int count = qMin(combo->count(), 100);
    for (int i = 0; i < count; ++i) {
        const QString text = combo->itemText(i);
        WriteProfileString(QStringLiteral("Hosts"), hostKey(i), &text);
    }
    for (int i = count; i < 100; ++i)
        WriteProfileString(QStringLiteral("Hosts"), hostKey(i), nullptr);
    return count;
}

int findExact(const QComboBox *combo, const QString &text)
{
    return combo->findText(text, Qt::MatchFixedString); // whole string, letter case ignored
}

} // namespace

QString SettingsPath()
{
    return appState().profilePath;
}

QString OidIniPath()
{
    const QString settings = SettingsPath();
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
    profile::writeString(SettingsPath(), section, key, value ? std::optional<QString>(*value) : std::nullopt);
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
    return ms <= 0 ? 5000 : ms;
}

int GetTraceLevel()
{
    return profile::readInt(SettingsPath(), QStringLiteral("Trace"), QStringLiteral("TraceLevel"), 0);
}

void SaveHostHistory(QComboBox *combo)
{
    if (!combo)
        return;
    const QString text = combo->currentText();
    WriteProfileString(QStringLiteral("Hosts"), QStringLiteral("LastConnect"), &text);
    if (!text.isEmpty() && findExact(combo, text) < 0)
        combo->addItem(text);
    rewriteHosts(combo);
}

void LoadHostHistory(QComboBox *combo)
{
    if (!combo)
        return;
    for (int i = 0; i < 100; ++i) {
        QString host;
        ReadProfileString(QStringLiteral("Hosts"), hostKey(i), host);
        if (!host.isEmpty() && findExact(combo, host) < 0)
            combo->addItem(host);
    }
    QString last;
    ReadProfileString(QStringLiteral("Hosts"), QStringLiteral("LastConnect"), last);
    if (last.isEmpty())
        return;
    if (findExact(combo, last) < 0)
        combo->addItem(last);
    const int match = combo->findText(last, Qt::MatchStartsWith);
    if (match >= 0) {
        combo->setCurrentIndex(match);
        if (combo->isEditable())
            combo->setEditText(combo->itemText(match));
    }
}

void RemoveHostFromHistory(QComboBox *combo)
{
    if (!combo)
        return;
    const QString text = combo->currentText();
    QString last;
    ReadProfileString(QStringLiteral("Hosts"), QStringLiteral("LastConnect"), last);
    if (text == last) {
        const QString empty;
        WriteProfileString(QStringLiteral("Hosts"), QStringLiteral("LastConnect"), &empty);
    }
    if (!text.isEmpty()) {
        const int at = findExact(combo, text);
        if (at >= 0)
            combo->removeItem(at);
    }
    if (combo->count() == 0 && combo->isEditable())
        combo->setEditText(QString());
    const int written = rewriteHosts(combo);
    if (written > 0) {
        const QString lastWritten = combo->itemText(written - 1);
        combo->setCurrentIndex(written - 1);
        if (combo->isEditable())
            combo->setEditText(lastWritten);
    }
}

void GetWindowSectionName(const QWidget *window, QString &section)
{
    section.clear();
    if (!window)
        return;
    QString text;
    if (auto *tab = dynamic_cast<const TabLabelSource *>(window))
        text = tab->tabLabel();
    else
        text = window->windowTitle();
    const int dash = text.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        text.truncate(dash);
    int e = text.size();
    while (e > 0 && text[e - 1] == QLatin1Char(' '))
        --e;
    int b = 0;
    while (b < e && text[b] == QLatin1Char(' '))
        ++b;
    section = text.mid(b, e - b);
}

int GetSnmpControlKind(const QWidget *window)
{
    if (!window)
        return 0;
    // A plain widget the session wrapped is a bound control all the same.
    if (const CSnmpControl *bound = CSnmpControl::FromWindow(window))
        return bound->snmpControlKind();
    if (auto *k = dynamic_cast<const SnmpControlKindSource *>(window))
        return k->snmpControlKind();
    return windowClassName(window).left(19) == QLatin1String("SysListView32") ? 5 : 0;
}

void PumpOneMessage()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WaitSeconds(int n)
{
    if (n <= 0)
        return;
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
