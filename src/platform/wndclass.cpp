/*
 * Keeps the class name as a "wndClass" property; it reads back empty when unset or null.
 */
#include "platform/wndclass.h"

#include <QVariant>
#include <QWidget>

void setWindowClassName(QWidget *w, const char *name)
{
    if (w)
        w->setProperty("wndClass", QString::fromLatin1(name));
}

QString windowClassName(const QWidget *w)
{
    return w ? w->property("wndClass").toString() : QString();
}
