// Access to the settings file TOVAPP.INI, the dictionary beside it and the current device.
#pragma once

#include <QString>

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

// Dispatches what is waiting in the event queue, if anything.
void PumpOneMessage();
// Keeps the console served until the clock's whole seconds have advanced by n.
void WaitSeconds(int n);

QString GetCurrentDeviceIp();
QString GetCurrentCommunity();
QString GetCurrentSysObjectId();
