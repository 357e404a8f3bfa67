/*
 * Stores Windows-style attributes of widgets as dynamic properties and answers style and class
 * questions from those properties or, failing that, from the widget's Qt type. It also lists
 * controls in creation order: a parent's direct children, the controls an owner holds without
 * crossing into a nested window, and the siblings created after a widget.
 */
#include "snmpui/wndstyle.h"

#include "platform/controls.h"
#include "platform/wndclass.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QVariant>
#include <QWidget>

namespace {
const char *const kGroupProperty = "wsGroup";
const char *const kButtonTypeProperty = "bsType";
} // namespace

void setGroupStart(QWidget *w, bool start)
{
    // A null widget is ignored, and isGroupStart gives false for it.
    if (w)
        w->setProperty(kGroupProperty, start);
}

bool isGroupStart(const QWidget *w)
{
    return w && w->property(kGroupProperty).toBool();
}

void setButtonType(QWidget *w, unsigned type)
{
    if (w)
        w->setProperty(kButtonTypeProperty, type);
}

unsigned buttonType(const QWidget *w)
{
    if (!w)
        return BS_PUSHBUTTON;
    const QVariant v = w->property(kButtonTypeProperty);
    // An explicitly set type wins over the Qt class: a QCheckBox set to BS_PUSHBUTTON reports a
    // push button.
    if (v.isValid())
        return v.toUInt();
    if (qobject_cast<const QCheckBox *>(w))
        return BS_AUTOCHECKBOX;
    if (qobject_cast<const QRadioButton *>(w))
        return BS_AUTORADIOBUTTON;
    return BS_PUSHBUTTON;
}

// A null widget counts as disabled.
bool isWindowDisabled(const QWidget *w)
{
    // WA_Disabled also follows a disabled parent; only an explicit disable is the window's own.
    return !w || w->testAttribute(Qt::WA_ForceDisabled);
}

bool hasReadOnlyStyle(const QWidget *w)
{
    auto *edit = qobject_cast<const QLineEdit *>(w);
    // Only a read-only QLineEdit answers true; every other widget gives false.
    return edit && edit->isReadOnly();
}

QString effectiveWindowClass(const QWidget *w)
{
    if (!w)
        return QString();
    const QString named = windowClassName(w);
    // A registered class name wins. Otherwise the Qt type decides, and check and radio boxes,
    // being QAbstractButtons, give "Button".
    if (!named.isEmpty())
        return named;
    if (qobject_cast<const QLineEdit *>(w))
        return QStringLiteral("Edit");
    if (qobject_cast<const QAbstractButton *>(w))
        return QStringLiteral("Button");
    if (qobject_cast<const QComboBox *>(w))
        return QStringLiteral("ComboBox");
    if (qobject_cast<const QListView *>(w))
        return QStringLiteral("ListBox");
    return QString();
}

QList<QWidget *> childWindows(const QWidget *parent)
{
    QList<QWidget *> out;
    // Keeps only controls whose parent is exactly parent, dropping deeper descendants.
    for (QWidget *w : controlsInCreationOrder(parent))
        if (w->parentWidget() == parent)
            out.append(w);
    return out;
}

QList<QWidget *> windowControls(const QWidget *owner,
                                const std::function<bool(const QWidget *)> &ownWindow)
{
    QList<QWidget *> out;
    for (QWidget *w : controlsInCreationOrder(owner)) {
        // A control is left out if it is a window itself, or if any ancestor below owner is a
        // window or one ownWindow accepts. ownWindow may be empty.
        bool nested = w->isWindow();
        for (const QWidget *p = w->parentWidget(); p && p != owner && !nested;
             p = p->parentWidget())
            nested = p->isWindow() || (ownWindow && ownWindow(p));
        if (!nested)
            out.append(w);
    }
    return out;
}

QList<QWidget *> followingSiblings(const QWidget *w)
{
    QList<QWidget *> out;
    if (!w || !w->parentWidget())
        return out;
    const QList<QWidget *> all = childWindows(w->parentWidget());
    // indexOf only compares pointers; the list holds non-const ones.
    const qsizetype at = all.indexOf(const_cast<QWidget *>(w));
    if (at < 0)
        return out;
    // For the last sibling the list is empty.
    return all.mid(at + 1);
}

void keepSorted(QComboBox *combo)
{
    if (!combo)
        return;
    // The persistent current index follows the selected entry when the model is sorted.
    QAbstractItemModel *model = combo->model();
    // Each insertion re-sorts column 0 in ascending order. The connection uses combo as its
    // context, so it ends when the combo is destroyed.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, combo, [model] { model->sort(0); });
}
