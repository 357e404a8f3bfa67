/*
 * Routes the texts of one poll answer. With value delivery the whole list goes to OnPollValues;
 * otherwise the owner, which must also be a QWidget, has each element's text written into the
 * child control whose id the element names. The control lookup is cached per element list, keyed
 * by the list's address, and redone only when the owner, the ids or the count of live controls
 * change. Clearing writes "NA" into the same controls, only for owners that ask for it, and looks
 * them up afresh each time.
 */
#include "snmpui/polldataowner.h"

#include "platform/controls.h"

#include <QAbstractButton>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>

namespace {

// The window text of a control.
void setControlText(QWidget *w, const QString &text)
{
    // The first matching widget class wins, and a QTextEdit also gets plain text; any other widget
    // gets the text as its window title. A null w matches no branch, so nothing happens.
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->setText(text);
    else if (auto *label = qobject_cast<QLabel *>(w))
        label->setText(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        button->setText(text);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        plain->setPlainText(text);
    else if (auto *rich = qobject_cast<QTextEdit *>(w))
        rich->setPlainText(text);
    else if (w)
        w->setWindowTitle(text);
}

// The first control of each id, found in one pass (ids of 0 and below stand for no control).
QHash<int, QWidget *> controlsById(const QWidget *window)
{
    QHash<int, QWidget *> controls;
    for (QWidget *w : controlsInCreationOrder(window)) {
        const int id = controlId(w);
        // Only the first widget in creation order keeps an id, so with two controls of id 7 the
        // earlier one is used and the later one is never written.
        if (id > 0 && !controls.contains(id))
            controls.insert(id, w);
    }
    return controls;
}

} // namespace

void CPollDataOwner::pollAnswered(const std::vector<CIniContents> &elements,
                                  const QStringList &texts)
{
    if (PollDelivery() == Delivery::Values) {
        OnPollValues(texts);
        return;
    }
    // The owner is reached by a cross-cast from the receiver; a class that is not also a QWidget
    // gets nothing in control delivery.
    auto *owner = dynamic_cast<QWidget *>(this);
    if (!owner)
        return;
    const std::vector<QPointer<QWidget>> &controls = ControlsOf(elements, owner);
    // Texts and controls are paired by position, and the shorter side sets the count: three texts
    // for five elements fill only the first three controls. Null entries (no control, or one
    // destroyed since) are skipped.
    const qsizetype n = std::min<qsizetype>(texts.size(), qsizetype(controls.size()));
    for (qsizetype i = 0; i < n; ++i)
        if (QWidget *control = controls[std::size_t(i)].data())
            setControlText(control, texts[i]);
}

const std::vector<QPointer<QWidget>> &CPollDataOwner::ControlsOf(
    const std::vector<CIniContents> &elements, QWidget *owner)
{
    // Looking controls up by id reads every child's properties: it is done again only when a
    // control found before is gone (its window rebuilt the form).
    Controls &cache = m_controls[&elements];
    // A QPointer turns null when its widget is destroyed, so a count lower than at the last lookup
    // means a control was lost.
    const auto alive = [&cache] {
        return std::count_if(cache.controls.begin(), cache.controls.end(),
                             [](const QPointer<QWidget> &c) { return !c.isNull(); });
    };
    const bool sameIds =
        cache.ids.size() == elements.size()
        && std::equal(elements.begin(), elements.end(), cache.ids.begin(),
                      [](const CIniContents &e, int id) { return e.GetControlId() == id; });
    // The cached list is reused only when the owner, the ids in order and the live count all
    // match. For example, if found was 4 and one control was deleted, alive() returns 3 and the
    // list is rebuilt.
    if (cache.owner == owner && sameIds && alive() == cache.found)
        return cache.controls;
    const QHash<int, QWidget *> byId = controlsById(owner);
    cache.owner = owner;
    cache.ids.clear();
    cache.controls.clear();
    for (const CIniContents &element : elements) {
        cache.ids.push_back(element.GetControlId());
        cache.controls.emplace_back(byId.value(element.GetControlId()));
    }
    cache.found = alive();
    return cache.controls;
}

void CPollDataOwner::pollCleared(const std::vector<CIniContents> &elements)
{
    auto *window = dynamic_cast<QWidget *>(this);
    // Owners that keep their values, or that are not widgets, are left as they are; this path has
    // no cache.
    if (!ClearsToNotAvailable() || !window)
        return;
    const QHash<int, QWidget *> controls = controlsById(window);
    for (const CIniContents &element : elements)
        if (QWidget *control = controls.value(element.GetControlId()))
            setControlText(control, QStringLiteral("NA"));
}
