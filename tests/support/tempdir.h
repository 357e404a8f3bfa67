// A temporary folder for one test, removed afterwards, and the installation data that tests copy
// into it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TempDir
{
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    // The absolute path of a file in the folder.
    QString file(const QString &name) const;
    // Writes a file (folders made as needed) and returns its path.
    QString write(const QString &name, const QByteArray &content) const;
    QByteArray read(const QString &name) const;

private:
    QTemporaryDir m_dir;
};

// A file of the installation data the sources ship (data/); a test that cannot read it fails.
QByteArray dataFile(const char *name);
