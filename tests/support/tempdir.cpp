#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

TempDir::TempDir() : m_dir(QDir::tempPath() + QStringLiteral("/headend-test-XXXXXX")) {}

QString TempDir::file(const QString &name) const
{
    return m_dir.filePath(name);
}

QString TempDir::write(const QString &name, const QByteArray &content) const
{
    const QString p = file(name);
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
    return p;
}

QByteArray TempDir::read(const QString &name) const
{
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray dataFile(const char *name)
{
    QFile f(QStringLiteral(HEADEND_DATA_DIR "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << f.fileName().toStdString();
        return QByteArray();
    }
    return f.readAll();
}
