#include "platform/atomicfile.h"

#include "platform/paths.h"

#include <QSaveFile>

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error)
{
    const QString real = resolvePath(path);
    QSaveFile file(real);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Could not write %1: %2").arg(real, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}
