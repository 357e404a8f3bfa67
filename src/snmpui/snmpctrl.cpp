/*
 * Links a bound control and its widget both ways: the control holds a QPointer, and the widget
 * holds the control's address in a property. FromWindow reads the property first and falls back to
 * a cross-cast for widgets that are their own control.
 */
#include "snmpui/snmpctrl.h"

#include "platform/controls.h"

#include <QVariant>

namespace {
// The widget keeps a pointer back to its control; the control clears it when it lets go.
const char *const kControlProperty = "snmpControl";
} // namespace

CSnmpControl::~CSnmpControl()
{
    DetachWindow();
}

int CSnmpControl::GetDlgCtrlID() const
{
    return controlId(m_window.data());
}

CSnmpControl *CSnmpControl::FromWindow(const QWidget *w)
{
    if (!w)
        return nullptr;
    const QVariant v = w->property(kControlProperty);
    if (v.isValid() && v.value<quintptr>() != 0)
        return reinterpret_cast<CSnmpControl *>(v.value<quintptr>());
    return dynamic_cast<CSnmpControl *>(const_cast<QWidget *>(w));
}

bool CSnmpControl::AttachWindow(QWidget *w)
{
    if (!w)
        return false;
    CSnmpControl *existing = FromWindow(w);
    // Attaching to a widget that another control holds fails, while attaching again to this
    // control's own widget succeeds.
    if (existing && existing != this)
        return false;
    DetachWindow();
    m_window = w;
    w->setProperty(kControlProperty,
                   QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(this)));
    return true;
}

void CSnmpControl::DetachWindow()
{
    if (m_window) {
        const QVariant v = m_window->property(kControlProperty);
        // The property is cleared only while it still names this control, so a detach never erases
        // another control's claim.
        if (v.isValid() && v.value<quintptr>() == reinterpret_cast<quintptr>(this))
            m_window->setProperty(kControlProperty, QVariant());
    }
    m_window.clear();
}
