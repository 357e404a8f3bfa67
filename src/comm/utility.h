// Access to the settings file TOVAPP.INI and to the current device, for every window of the console.
#pragma once

#include <QString>

class QComboBox;
class QWidget;

// The value of key in section of the settings file: at most 2047 characters, cut before the first
// '!' or ';', trimmed of blanks and tabs. Empty when the file or key is missing.
void ReadProfileString(const QString &section, const QString &key, QString &value);
// The same, limited to 511 characters (the variable lists of the information pages).
void SnmpReadProfileString(const QString &section, const QString &key, QString &value);
// Writes the value; a null value (std::nullopt-like: pass nullptr) deletes the key.
void WriteProfileString(const QString &section, const QString &key, const QString *value);
// The read rule applied to the MIB dictionary OID.INI beside the settings file.
void ReadOidIniString(const QString &section, const QString &key, QString &value);
void SnmpReadOidIniString(const QString &section, const QString &key, QString &value);

// The path of the settings file and of the dictionary beside it.
QString SettingsPath();
QString OidIniPath();

// Milliseconds of [Timers] "n"; 5000 when missing, not a number, zero or negative.
int GetTimerInterval(int n);
// [Trace] "TraceLevel", 0 when absent.
int GetTraceLevel();

// The host history of [Hosts], kept in a combo box.
void SaveHostHistory(QComboBox *combo);
void LoadHostHistory(QComboBox *combo);
void RemoveHostFromHistory(QComboBox *combo);

// The settings section of a window: its caption (a tab's label for a tabbed view) before the
// first '-', without spaces at either end.
void GetWindowSectionName(const QWidget *window, QString &section);
// 1 edit, 2 button group, 3 list box, 4 combo box, 5 another report-style list control, 0 other.
int GetSnmpControlKind(const QWidget *window);

// Dispatches what is waiting in the event queue, if anything.
void PumpOneMessage();
// Keeps the console served until the clock's whole seconds have advanced by n.
void WaitSeconds(int n);

QString GetCurrentDeviceIp();
QString GetCurrentCommunity();
QString GetCurrentSysObjectId();
