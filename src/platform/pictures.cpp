/*
 * Loads numbered XPM pictures from the compiled-in resources, registering those resources once, on
 * first use.
 */
#include "platform/pictures.h"

QPixmap loadPicture(int id)
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(res);
        return true;
    }();
    (void)loaded;
    return QPixmap(QStringLiteral(":/res/pictures/%1.xpm").arg(id));
}
