/*
 * Tags widgets with a numeric id in a Qt dynamic property and, on the first tag only, with a
 * process-wide sequence number. Lookups then scan a parent's tagged descendants sorted by that
 * sequence, so among widgets sharing an id the one tagged first is found.
 */
#include "platform/controls.h"

#include <algorithm>

namespace {
const char *const kIdProperty = "ctrlId";
const char *const kSeqProperty = "ctrlSeq";
qulonglong nextSequence = 0;
} // namespace

void setControlId(QWidget *w, int id)
{
    if (!w)
        return;
    w->setProperty(kIdProperty, id);
    // The sequence is kept when a widget is re-tagged, so giving it a new id does not move it in
    // the order.
    if (!w->property(kSeqProperty).isValid())
        w->setProperty(kSeqProperty, ++nextSequence);
}

int controlId(const QWidget *w)
{
    if (!w)
        return -1;
    const QVariant v = w->property(kIdProperty);
    return v.isValid() ? v.toInt() : -1;
}

QWidget *childById(const QWidget *parent, int id)
{
    if (!parent)
        return nullptr;
    for (QWidget *w : controlsInCreationOrder(parent))
        if (controlId(w) == id)
            return w;
    return nullptr;
}

QList<QWidget *> controlsInCreationOrder(const QWidget *parent)
{
    QList<QWidget *> out;
    if (!parent)
        return out;
    for (QWidget *w : parent->findChildren<QWidget *>())
        if (w->property(kIdProperty).isValid())
            out.append(w);
    std::stable_sort(out.begin(), out.end(), [](const QWidget *a, const QWidget *b) {
        return a->property(kSeqProperty).toULongLong() < b->property(kSeqProperty).toULongLong();
    });
    return out;
}
