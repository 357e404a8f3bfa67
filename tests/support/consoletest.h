// A test of the whole console: its application over a private program folder, every message box
// answered with `answer` and recorded.
#pragma once

#include "app/templates.h"
#include "platform/dialogs.h"
#include "shell/tvmapp.h"
#include "support/programfolder.h"

#include <gtest/gtest.h>
#include <memory>

class ConsoleTest : public ::testing::Test
{
protected:
    // Writes the settings (and the dictionary, when there is one) into the program folder and
    // starts the application with these templates.
    void startConsole(QList<DocTemplate> templates, const QByteArray &settings,
                      const QByteArray &dictionary = QByteArray())
    {
        clearRecordedMessageBoxes();
        setMessageBoxResponder([this](const MessageBoxCall &) { return answer; });
        dir.write("TOVAPP.INI", settings);
        if (!dictionary.isNull())
            dir.write("OID.INI", dictionary);
        app = std::make_unique<CTVMApp>(std::move(templates), dir.path());
        ASSERT_TRUE(app->InitInstance(QString()));
    }
    // The console's own templates and installation data.
    void startConsole() { startConsole(ConsoleTemplates(), dataFile("TOVAPP.INI"), dataFile("OID.INI")); }

    void TearDown() override
    {
        if (app) {
            app->ExitInstance();
            app.reset();
        }
        setMessageBoxResponder({});
    }

    TempDir dir;
    std::unique_ptr<CTVMApp> app;
    int answer = IDOK;
};
