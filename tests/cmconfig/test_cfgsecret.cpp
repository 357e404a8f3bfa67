// The default shared secret comes from the settings file.
#include "cmconfig/cfgsecret.h"
#include "platform/appstate.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

namespace {

// Each case writes a new settings file into the temporary directory and points the global profile
// path at it before the secret is read.
TEST(ConfigSecret, ReadFromTheSettingsFileWithTheInstallationDefault)
{
    struct Case
    {
        const char *ini;
        const char *secret;
    };
    // Section and key match in any letter case, and blanks around the value and a ; comment are
    // dropped. An empty value or a key in another section gives the default.
    const Case cases[] = {
        {"[CMCONFIG]\nSharedSecret=ourSecret\n", "ourSecret"},
        {"[cmconfig]\nsharedsecret = spaced ; comment\n", "spaced"},
        {"[CMCONFIG]\nSharedSecret=\n", "KAVLER"},
        {"[Other]\nSharedSecret=x\n", "KAVLER"},
    };
    TempDir dir;
    // Kept so the global profile path can be put back after the missing-file check.
    const QString saved = appState().profilePath;
    for (const Case &c : cases) {
        appState().profilePath = dir.write("TOVAPP.INI", c.ini);
        EXPECT_EQ(configured_shared_secret().toStdString(), c.secret) << c.ini;
    }
    appState().profilePath = dir.file("missing.ini");
    EXPECT_EQ(configured_shared_secret().toStdString(), "KAVLER");
    appState().profilePath = saved;
}

} // namespace
