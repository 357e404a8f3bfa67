// Files the console rewrites are replaced whole: a failed write leaves the old file as it was.
#pragma once

#include <QByteArray>
#include <QString>

// Writes the bytes to the path (resolved like every console path). On failure returns false and,
// when `error` is given, a sentence naming the file and the cause. With ownerOnly the file is
// readable and writable by its owner alone (0600) from the moment it appears.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr,
                         bool ownerOnly = false);
