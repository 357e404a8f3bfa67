// The lower layers without Qt Widgets. Every object of their libraries is linked into this program,
// which links no Qt Gui and no Qt Widgets: it builds only while none of their code needs a window.
// It is linked with every library those layers bring, loaded or not, so that a layer that links
// Qt Gui or Qt Widgets (even without using it) makes it fail when it runs.
#include "comm/snmpsession.h"
#include "device/ctvobj.h"
#include "device/datacollectionmgr.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read /proc/self/maps\n");
        return 2;
    }
    const QByteArray loaded = maps.readAll();
    int faults = 0;
    for (const char *library : {"libQt6Gui.so", "libQt6Widgets.so"}) {
        if (loaded.contains(library)) {
            std::fprintf(stderr, "%s is linked into the layers that must not use it\n", library);
            ++faults;
        }
    }
    // A session is made and told nothing: without a window it is idle.
    const SnmpSession session(QStringLiteral("127.0.0.1"), QStringLiteral("public"));
    if (session.IsBusy()) {
        std::fprintf(stderr, "a new session is busy\n");
        ++faults;
    }
    // A CTV without a community polls nothing and tells nothing.
    CCtvObject ctv;
    ctv.StartStatus();
    if (ctv.CmCollector()->IsPolling() || !ctv.CmList().isEmpty()) {
        std::fprintf(stderr, "a CTV without a community polls\n");
        ++faults;
    }
    return faults == 0 ? 0 : 1;
}
