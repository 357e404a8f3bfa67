/*
 * Delivers messages to objects that implement MessageTarget. Send calls windowProc now; post
 * queues that send for the event loop.
 */
#include "platform/winmsg.h"

#include <QPointer>

LRESULT sendMessage(QObject *target, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (auto *t = dynamic_cast<MessageTarget *>(target))
        return t->windowProc(msg, wParam, lParam);
    return 0;
}

bool postMessage(QObject *target, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!target)
        return false;
    // Lets the queued call tell whether the target was destroyed first. The return value says
    // whether the call was queued.
    QPointer<QObject> guard(target);
    return QMetaObject::invokeMethod(
        target,
        [guard, msg, wParam, lParam] {
            if (guard)
                sendMessage(guard.data(), msg, wParam, lParam);
        },
        Qt::QueuedConnection);
}
