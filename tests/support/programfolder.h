// A test over a fresh program folder: the settings (and the dictionary) written there and read
// from there, every message box answered with IDOK and recorded.
#pragma once

#include "platform/appstate.h"
#include "platform/dialogs.h"
#include "support/tempdir.h"
#include "support/testports.h"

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

class ProgramFolderTest : public ::testing::Test
{
protected:
    // The dictionary is written when there is one.
    void useProgramFolder(const QByteArray &settings, const QByteArray &dictionary = QByteArray())
    {
        dir.write("TOVAPP.INI", withLoopbackSockets(settings));
        if (!dictionary.isNull())
            dir.write("OID.INI", dictionary);
        appState().profilePath = dir.file("TOVAPP.INI");
        setMessageBoxResponder([](const MessageBoxCall &) { return IDOK; });
        clearRecordedMessageBoxes();
    }
    void TearDown() override
    {
        setMessageBoxResponder({});
        setDialogResponder({});
        setFileDialogResponder({});
    }

    TempDir dir;
};
