// A test over a fresh program folder: the settings (and the dictionary) written there and read
// from there, every message box answered with IDOK and recorded.
#pragma once

#include "platform/dialogs.h"
#include "support/programfoldercore.h"

#include <QStringList>
#include <gtest/gtest.h>

// The texts of the message boxes recorded since the last clear, in order.
inline QStringList boxTexts()
{
    QStringList texts;
    for (const MessageBoxCall &call : recordedMessageBoxes())
        texts << call.text;
    return texts;
}

class ProgramFolderTest : public ProgramFolderCoreTest
{
protected:
    void useProgramFolder(const QByteArray &settings, const QByteArray &dictionary = QByteArray())
    {
        ProgramFolderCoreTest::useProgramFolder(settings, dictionary);
        setMessageBoxResponder([](const MessageBoxCall &) { return IDOK; });
        clearRecordedMessageBoxes();
    }
    void TearDown() override
    {
        setMessageBoxResponder({});
        setDialogResponder({});
        setFileDialogResponder({});
    }
};
