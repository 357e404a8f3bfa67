#include "platform/atomicfile.h"

#include "platform/paths.h"
#include "platform/profile.h"

#include <QSaveFile>
#include <sys/stat.h>

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error,
                         bool ownerOnly)
{
    const QString real = resolvePath(path);
    QSaveFile file(real);
    const bool opened = file.open(QIODevice::WriteOnly);
    // The temporary file gets the mode before any byte is in it; the rename keeps it.
    const bool modeSet = !opened || !ownerOnly || ::fchmod(file.handle(), S_IRUSR | S_IWUSR) == 0;
    // The buffered tail is written at flush; commit() would not notice it cut short (a full disk)
    // and would put the truncated file in the old one's place.
    if (!opened || !modeSet || file.write(data) != data.size() || !file.flush() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Could not write %1: %2").arg(real, file.errorString());
        file.cancelWriting();
        return false;
    }
    // A settings file read earlier in this turn is read again.
    profile::lookAgain();
    return true;
}
