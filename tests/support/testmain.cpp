// The main of the test programs that show windows: a QApplication (offscreen in ctest) and GoogleTest.
#include "support/testmain.h"

#include <QApplication>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    return runAllTests(argc, argv);
}
