// A test whose settings file is a TOVAPP.INI in a folder of its own, written and read by the test.
#pragma once

#include "platform/appstate.h"
#include "platform/profile.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override { appState().profilePath = dir.file("TOVAPP.INI"); }
    void write(const QByteArray &content) { dir.write("TOVAPP.INI", content); }
    QString read(const char *section, const char *key)
    {
        QString v;
        ReadProfileString(section, key, v);
        return v;
    }
    TempDir dir;
};
