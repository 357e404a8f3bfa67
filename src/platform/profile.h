// Private-profile (INI) files with the Windows rules: section and key names compared without regard
// to case, first match wins, a key written in place, a null value deletes the key, a missing file or
// key reads as the default. A file is parsed once and parsed again only when it changes on disk;
// whether it changed is looked at once in a turn of the event loop (and at least every second),
// so an edit from outside is seen from the next turn, and a write of ours at the next read.
// Text is UTF-8, Latin-1 when it is not valid UTF-8, or UTF-8/UTF-16 with a byte-order mark; a
// write keeps the file's encoding and mark.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace profile {

// The value of key in section, trimmed of blanks and tabs (and of one pair of surrounding quotes);
// `fallback` when the file, section or key is missing.
QString readString(const QString &path, const QString &section, const QString &key,
                   const QString &fallback = QString());

// The leading decimal number of the value (blanks and a sign allowed); `fallback` when the key is
// missing, 0 when the value has no digits.
int readInt(const QString &path, const QString &section, const QString &key, int fallback);

// The keys of a section in file order (first occurrence of each), and the section names.
QStringList keys(const QString &path, const QString &section);
QStringList sections(const QString &path);

// Writes key=value in place, adding the key at the end of its section or the section at the end of
// the file; std::nullopt deletes the key. Comments, blank lines and key order survive. The file is
// replaced atomically and left readable by its owner only; false when it could not be written,
// when the section, key or value holds a line break or a NUL, or when the file exists but could
// not be read as text (nothing is written then). Failures other than line breaks and NULs are
// reported in the trace.
bool writeString(const QString &path, const QString &section, const QString &key,
                 const std::optional<QString> &value);

// Removes a whole section; false as for writeString.
bool deleteSection(const QString &path, const QString &section);

// How often a file was parsed (a change on disk or our own write makes the next read parse again).
quint64 parseCount();

// Forget every parsed file (after an external edit within the file-time resolution, say).
void clearCache();

// Look at every file on disk again at its next read, as after a turn of the event loop (a file
// was written beside this reader).
void lookAgain();

} // namespace profile
