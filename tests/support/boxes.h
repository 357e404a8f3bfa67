// The message boxes a test saw: the platform layer's responder records each one it answers.
#pragma once

#include "platform/dialogs.h"

#include <QStringList>

// The texts of the message boxes recorded since the last clear, in order.
inline QStringList boxTexts()
{
    QStringList texts;
    for (const MessageBoxCall &call : recordedMessageBoxes())
        texts << call.text;
    return texts;
}
