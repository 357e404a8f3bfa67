/*
 * Turns engine notices into message boxes: the first call connects showBox to the told signal, and
 * each notice then gets a box with its icon as the style, parented on the notice's control window
 * when it is about a bound control.
 */
#include "snmpui/noticeboxes.h"

#include "comm/snmpnotice.h"
#include "platform/dialogs.h"
#include "snmpui/snmpctrl.h"

namespace {

void showBox(const SnmpNotice &notice)
{
    unsigned style = MB_OK;
    if (notice.icon == SnmpNotice::Icon::Exclamation)
        style |= MB_ICONEXCLAMATION;
    else if (notice.icon == SnmpNotice::Icon::Stop)
        style |= MB_ICONSTOP;
    const auto *control = dynamic_cast<const CSnmpControl *>(notice.about);
    messageBox(control ? control->GetWindow() : nullptr, notice.text, QString(), style);
}

} // namespace

void ShowSnmpNoticesInBoxes()
{
    static const bool connected = [] {
        QObject::connect(&SnmpNotices::instance(), &SnmpNotices::told, &SnmpNotices::instance(),
                         &showBox);
        return true;
    }();
    (void)connected;
}
