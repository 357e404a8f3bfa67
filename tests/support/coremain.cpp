// The main of the test programs without windows: a QCoreApplication and GoogleTest.
#include "support/testmain.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runAllTests(argc, argv);
}
