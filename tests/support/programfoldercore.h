// A test over a fresh program folder, without windows: the settings (and the dictionary) written
// there and read from there.
#pragma once

#include "platform/appstate.h"
#include "support/tempdir.h"
#include "support/testports.h"

#include <gtest/gtest.h>

class ProgramFolderCoreTest : public ::testing::Test
{
protected:
    // The dictionary is written when there is one.
    void useProgramFolder(const QByteArray &settings, const QByteArray &dictionary = QByteArray())
    {
        dir.write("TOVAPP.INI", withLoopbackSockets(settings));
        if (!dictionary.isNull())
            dir.write("OID.INI", dictionary);
        appState().profilePath = dir.file("TOVAPP.INI");
    }

    TempDir dir;
};
