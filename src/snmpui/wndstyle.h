// The few window-style notions the bound controls and the SNMP session test: the start of a dialog
// group, the button type of a check box or radio button, read-only and disabled states, the window
// class a widget stands for, and the order of a window's children.
#pragma once

#include <QList>
#include <QString>
#include <functional>

class QComboBox;
class QWidget;

constexpr unsigned WS_GROUP = 0x00020000;
constexpr unsigned WS_DISABLED = 0x08000000;
constexpr unsigned WS_VISIBLE = 0x10000000;
constexpr unsigned WS_CHILD = 0x40000000;
constexpr unsigned ES_READONLY = 0x0800;

constexpr unsigned BS_PUSHBUTTON = 0x0;
constexpr unsigned BS_CHECKBOX = 0x2;
constexpr unsigned BS_AUTOCHECKBOX = 0x3;
constexpr unsigned BS_RADIOBUTTON = 0x4;
constexpr unsigned BS_3STATE = 0x5;
constexpr unsigned BS_AUTO3STATE = 0x6;
constexpr unsigned BS_GROUPBOX = 0x7;
constexpr unsigned BS_AUTORADIOBUTTON = 0x9;

// A window that starts a new group of dialog controls (the group of a button ends before it).
void setGroupStart(QWidget *w, bool start = true);
bool isGroupStart(const QWidget *w);

// The button type; unless set, a check box is BS_AUTOCHECKBOX, a radio button BS_AUTORADIOBUTTON,
// any other button BS_PUSHBUTTON. A radio group numbered from 1 has BS_RADIOBUTTON on its first button.
void setButtonType(QWidget *w, unsigned type);
unsigned buttonType(const QWidget *w);

// The window's own disabled state (a disabled parent does not count).
bool isWindowDisabled(const QWidget *w);
// The read-only style (0x0800) of an edit; other controls never carry it.
bool hasReadOnlyStyle(const QWidget *w);

// The window class a widget stands for: the name set with setWindowClassName, else "Edit",
// "Button", "ComboBox" or "ListBox" by its Qt class; empty for anything else.
QString effectiveWindowClass(const QWidget *w);

// The child windows of parent in window order: its direct children that carry a control id,
// in the order the ids were given.
QList<QWidget *> childWindows(const QWidget *parent);
// The controls of a window in window order: every descendant that carries a control id, through
// group boxes, frames and other containers. A nested window keeps its own controls: nothing inside
// a separate top-level window (a dialog parented to this one) or inside a descendant for which
// ownWindow holds (one with its own session) is listed; that descendant itself is.
QList<QWidget *> windowControls(const QWidget *owner,
                                const std::function<bool(const QWidget *)> &ownWindow);
// The windows that follow w among its parent's children, in window order.
QList<QWidget *> followingSiblings(const QWidget *w);

// A combo box that keeps its entries in alphabetical order however they are added: one by one by a
// binding, or all at once by a view. The selected entry stays selected through the re-ordering, so
// code that adds an entry finds it again by its text.
void keepSorted(QComboBox *combo);
