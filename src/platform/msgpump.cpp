#include "platform/msgpump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

void pumpMessages()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool waitWithPump(int milliseconds, const std::function<bool()> &stop)
{
    if (stop && stop())
        return false;
    QEventLoop loop;
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    // The stop condition is polled on a short timer rather than in a busy loop.
    QTimer poll;
    if (stop) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (stop())
                loop.quit();
        });
        poll.start(5);
    }
    deadline.start(milliseconds < 0 ? 0 : milliseconds);
    loop.exec();
    // Once the application quits, every loop returns at once: that must read as a time-out, or a
    // caller waiting for its condition would spin without ever dispatching an event.
    return timedOut || !(stop && stop());
}
