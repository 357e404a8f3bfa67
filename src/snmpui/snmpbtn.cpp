/*
 * Binds a run of sibling buttons to one MIB object and converts between their checked states and
 * one number. The run is recomputed on each call, from the bound button through its following
 * siblings up to the next group start. Several check-type buttons give a bit mask. A single box
 * gives its enabled or disabled label mapped through the object's dictionary, and radio buttons
 * give the 1-based position of the checked one. SetValue records a baseline that GetModify
 * compares against, and a click toggles the modified flag directly.
 */
#include "snmpui/snmpbtn.h"

#include "comm/oiddict.h"
#include "comm/snmpreq.h"
#include "comm/snmputility.h"
#include "platform/controls.h"
#include "platform/numtext.h"
#include "snmpui/wndstyle.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>

namespace {

bool isCheckType(unsigned type)
{
    // BS_AUTORADIOBUTTON counts as a check type here, so a bound auto radio button is read as a
    // mask or a single box, not by position.
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON;
}

bool isRadio(const QWidget *w)
{
    const unsigned t = buttonType(w);
    return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}

bool isChecked(const QWidget *w)
{
    auto *b = qobject_cast<const QAbstractButton *>(w);
    return b && b->isChecked();
}

void setChecked(QWidget *w, bool on)
{
    auto *b = qobject_cast<QAbstractButton *>(w);
    // The call returns early when the state already matches, and leaves non-checkable buttons
    // alone, since Qt ignores setChecked on them.
    if (!b || b->isChecked() == on)
        return;
    if (!b->isCheckable())
        return;
    // An exclusive radio button cannot be cleared on its own; clearing it must still work.
    QButtonGroup *group = b->group();
    const auto setExclusive = [&](bool exclusive) {
        if (group)
            group->setExclusive(exclusive);
        else
            b->setAutoExclusive(exclusive);
    };
    const bool exclusive = group ? group->exclusive() : b->autoExclusive();
    // Exclusivity is turned off only to clear a button, and it is restored right after so that
    // later clicks stay exclusive.
    if (!on && exclusive)
        setExclusive(false);
    b->setChecked(on);
    if (!on && exclusive)
        setExclusive(true);
}

// The windows of a group that are buttons, numbered from 0 for a bit mask.
QList<QWidget *> buttonsOf(const QList<QWidget *> &group)
{
    QList<QWidget *> buttons;
    for (QWidget *w : group)
        if (qobject_cast<QAbstractButton *>(w))
            buttons.append(w);
    return buttons;
}

// The decimal number a wire text stands for; false when it is none.
bool wireNumber(const QString &text, long &value)
{
    bool ok = false;
    // Leading and trailing blanks are ignored and any other non-digit makes the conversion fail;
    // the long long result is narrowed to long.
    const long long v = text.trimmed().toLongLong(&ok);
    value = long(v);
    return ok;
}

} // namespace

CSnmpButton::~CSnmpButton() = default;

bool CSnmpButton::Attach(QAbstractButton *button)
{
    if (!AttachWindow(button))
        return false;
    connect(button, &QAbstractButton::clicked, this, &CSnmpButton::OnClicked);
    return true;
}

bool CSnmpButton::SubclassDlgItem(int id, QWidget *parent)
{
    return Attach(qobject_cast<QAbstractButton *>(childById(parent, id)));
}

void CSnmpButton::Bind(const QString &value)
{
    m_objectName = value;
    m_access = GetObjectAccess(m_objectName);
    // Grouping comes before SetValue(1), so checking the first radio cannot clear radios of
    // another group under the same parent.
    GroupRadios();
    SetValue(1);
}

// Qt makes every auto-exclusive radio button of one parent exclusive with all the others, so a
// choice in one group would clear the next group's; a dialog group ends at the next group start.
void CSnmpButton::GroupRadios()
{
    // Any earlier group object is deleted first, so binding again regroups from scratch; deleting
    // a QButtonGroup does not delete its buttons.
    delete m_radios;
    m_radios = nullptr;
    for (QWidget *w : GroupWindows()) {
        auto *radio = qobject_cast<QRadioButton *>(w);
        // Buttons the window grouped itself, or made non-exclusive, stay as they are.
        if (!radio || radio->group() || !radio->autoExclusive())
            continue;
        if (!m_radios)
            m_radios = new QButtonGroup(this);
        m_radios->addButton(radio);
    }
}

void CSnmpButton::AddToGetRequest(CSnmpRequest *request)
{
    // Objects with access 'I' are left out of gets, and objects with access 'R' are left out of
    // sets.
    if (request && m_access != 'I')
        request->AddVarbind(m_objectName, this);
}

void CSnmpButton::AddToSetRequest(CSnmpRequest *request)
{
    if (request && m_access != 'R')
        request->AddVarbind(m_objectName, this, QString::number(GetValue()));
}

QList<QWidget *> CSnmpButton::GroupWindows() const
{
    QList<QWidget *> out;
    QWidget *bound = GetWindow();
    if (!bound)
        return out;
    out.append(bound);
    // The bound button is always included, even when it starts a group itself; the scan stops
    // before the next sibling that starts one.
    for (QWidget *w : followingSiblings(bound)) {
        if (isGroupStart(w))
            break;
        out.append(w);
    }
    return out;
}

long CSnmpButton::GetValue() const
{
    QWidget *bound = GetWindow();
    if (!bound)
        return 0;
    const QList<QWidget *> group = GroupWindows();
    if (isCheckType(buttonType(bound))) {
        const QList<QWidget *> buttons = buttonsOf(group);
        // With several buttons, bit i holds button i's state, for the first 32 buttons only. For
        // example, buttons 0 and 2 checked give 5.
        if (buttons.size() > 1) {
            unsigned long mask = 0;
            for (qsizetype i = 0; i < buttons.size() && i < 32; ++i)
                if (isChecked(buttons[i]))
                    mask |= 1UL << i;
            return long(mask);
        }
        // A single box passes the label "enabled" or "disabled" through the object's dictionary
        // and expects a number back.
        QString text = isChecked(bound) ? QStringLiteral("enabled") : QStringLiteral("disabled");
        ParseObjectValue(m_objectName, text);
        long value = 0;
        // Without those labels the box stands for 1 and 0, as setting a value reads it.
        if (!wireNumber(text, value))
            value = isChecked(bound) ? 1 : 0;
        return value;
    }
    // Radios are numbered from 1 in group order, and other windows are skipped. With none checked
    // the result is one past the last, so three radios give 4.
    long number = 0;
    for (QWidget *w : group) {
        if (!isRadio(w))
            continue;
        ++number;
        if (isChecked(w))
            return number;
    }
    return number + 1;
}

void CSnmpButton::SetValue(long value)
{
    m_baseline = value;
    QWidget *bound = GetWindow();
    if (!bound)
        return;
    const QList<QWidget *> group = GroupWindows();
    if (isCheckType(buttonType(bound))) {
        const QList<QWidget *> buttons = buttonsOf(group);
        if (buttons.size() > 1) {
            // This is the reverse mapping; a button at index 32 or beyond is always cleared.
            const unsigned long mask = static_cast<unsigned long>(value);
            for (qsizetype i = 0; i < buttons.size(); ++i)
                setChecked(buttons[i], i < 32 && (mask & (1UL << i)) != 0);
            return;
        }
        // The number is formatted through the object's dictionary. A result of "enabled" or
        // "disabled" decides the state; otherwise any non-zero value checks the box.
        QString text = QString::number(value);
        FormatObjectValue(m_objectName, text);
        if (text == QLatin1String("enabled"))
            setChecked(bound, true);
        else if (text == QLatin1String("disabled"))
            setChecked(bound, false);
        else
            setChecked(bound, value != 0);
        return;
    }
    long number = 0;
    QWidget *target = nullptr;
    // Every other radio is cleared before the target is checked. A value out of range, such as 0,
    // leaves them all cleared.
    for (QWidget *w : group) {
        if (!isRadio(w))
            continue;
        if (++number == value)
            target = w;
        else
            setChecked(w, false);
    }
    if (target)
        setChecked(target, true);
}

bool CSnmpButton::GetModify()
{
    // Once set, the flag stays set until SetModify. Otherwise a value that differs from the
    // baseline sets it and moves the baseline, so changes made in code count too.
    if (!m_modified) {
        const long current = GetValue();
        if (current != m_baseline) {
            m_baseline = current;
            m_modified = true;
        }
    }
    return m_modified;
}

void CSnmpButton::SetModify(bool modified)
{
    m_modified = modified;
    m_baseline = GetValue();
}

void CSnmpButton::OnClicked()
{
    // A click toggles the flag instead of setting it, so a second click turns it off again until
    // GetModify finds a changed value.
    m_modified = !m_modified;
}

void CSnmpButton::TakeAnswer(const QString &text)
{
    // SetModify(false) then takes the value just shown as the new baseline.
    SetValue(leadingInt(text));
    SetModify(false);
}
