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
    // Writes a file (folders made as needed) and returns its path. The settings reader sees it at
    // its next read, as an edit made while the console waited.
    QString write(const QString &name, const QByteArray &content) const;
    QByteArray read(const QString &name) const;

private:
    QTemporaryDir m_dir;
};

// A file of the installation data the sources ship (data/); a test that cannot read it fails.
QByteArray dataFile(const char *name);

// The loopback broadcast that discovery in tests sends to: nothing a test sends leaves the machine.
constexpr const char *kTestDiscoveryAddress = "127.255.255.255";
// Settings whose [Discovery] Address is the loopback broadcast, whatever else they say: the line
// opens their first [Discovery] section (a new one in front when they have none), where it wins.
QByteArray withLoopbackDiscovery(const QByteArray &settings);
