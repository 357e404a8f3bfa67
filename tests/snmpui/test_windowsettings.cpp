// The settings of windows: the host history a combo box keeps, the section a window's caption
// names, the kind of a bound control.
#include "comm/utility.h"
#include "platform/appstate.h"
#include "platform/profile.h"
#include "platform/wndclass.h"
#include "snmpui/windowsettings.h"
#include "support/settingsfile.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using Settings = SettingsFileTest;

TEST_F(Settings, HostHistory)
{
    write("[Hosts]\nHost00=old\nHost05=gap\n");
    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText("10.0.0.1");
    SaveHostHistory(&combo);
    EXPECT_EQ(read("Hosts", "LastConnect"), "10.0.0.1");
    EXPECT_EQ(read("Hosts", "Host00"), "10.0.0.1");
    EXPECT_TRUE(profile::keys(appState().profilePath, "Hosts").filter("Host0").size() == 1);

    // A last host not among the history keys is added and selected.
    write("[Hosts]\nHost00=a.example\nLastConnect=b.example\n");
    QComboBox loaded;
    loaded.setEditable(true);
    LoadHostHistory(&loaded);
    ASSERT_EQ(loaded.count(), 2);
    EXPECT_EQ(loaded.currentText(), "b.example");

    // Removing the last remaining host empties the text and every key.
    write("[Hosts]\nHost00=only\nLastConnect=only\n");
    QComboBox one;
    one.setEditable(true);
    LoadHostHistory(&one);
    RemoveHostFromHistory(&one);
    EXPECT_EQ(one.count(), 0);
    EXPECT_EQ(one.currentText(), "");
    EXPECT_EQ(read("Hosts", "Host00"), "");
    EXPECT_EQ(read("Hosts", "LastConnect"), "");
}

struct Tabbed : QWidget, TabLabelSource
{
    QString label;
    QString tabLabel() const override { return label; }
};

TEST_F(Settings, SectionNamesAndControlKinds)
{
    Tabbed tab;
    tab.label = "IP Routes - more";
    QWidget dialog;
    dialog.setWindowTitle(" IP Routes");
    QString a, b;
    GetWindowSectionName(&tab, a);
    GetWindowSectionName(&dialog, b);
    EXPECT_EQ(a, "IP Routes");
    EXPECT_EQ(b, "IP Routes");

    QTreeWidget list;
    setWindowClassName(&list, "SysListView32");
    QLineEdit plain;
    EXPECT_EQ(GetSnmpControlKind(&list), 5);
    EXPECT_EQ(GetSnmpControlKind(&plain), 0);
}

} // namespace
