// The CM window: the page tree of one cable modem at the left, one page of it at the right (its
// SNMP tables, its system information, its signal-level charts).
#pragma once

#include "shell/configmenuview.h"
#include "shell/tvmconfigfrm.h"
#include "snmpui/listview.h"

#include <QList>
#include <QString>

class CCmDoc;

// One node of the CM window that opens a page: the modem types it serves, its view class and
// tab label (a table page's settings section).
struct CCmNode
{
    QList<int> types;
    QString node;
    QString viewClass;
    QString label;
};

class CCmConfigFrame : public CTVMConfigFrame
{
    Q_OBJECT
public:
    explicit CCmConfigFrame(QWidget *parent = nullptr);

    // The node table, in row order; the first row of the modem's type with an equal text wins.
    static const QList<CCmNode> &NodeTable();
    static const CCmNode *FindNode(int modemType, const QString &node);
    // The highest modem type whose pages open.
    static constexpr int kLastModemType = 5;

    CCmDoc *GetCmDocument() const;
    // The node's page of the document's modem replaces the one shown; a node the type does not
    // list opens nothing. Result 1.
    LRESULT OnConfigItemSelected(const QString &node) override;
    // Save to NVRAM, Save and Restore Configuration belong to the CTV: never in this window.
    bool OnUpdateDeviceCommand(int) const override { return false; }

protected:
    CConfigMenuView *CreateMenuView(Document *document, QWidget *parent) override;
    // The pages talk to the modem the window was opened for, whatever becomes of the CTV's target.
    void OnTargetChanged(const QString &, const QString &) override {}
};

// The page tree: "System Information" and "Performance" with the leaves of the modem's type.
class CCmConfigMenuview : public CConfigMenuView
{
    Q_OBJECT
public:
    using CConfigMenuView::CConfigMenuView;
    int OnCreate() override;
    // The tree is the modem's, filled once its document is known.
    void FillTree() override {}
    void OnInitialUpdate();
    void FillTree(int modemType);
};

// A table of the modem, read only: Get only, no check boxes, no row editor.
class CCmTabListViewEx : public CTabListViewEx
{
public:
    explicit CCmTabListViewEx(QWidget *parent = nullptr, int id = 100);
    // The session talks to the document's modem with its write community.
    bool Connect() override;
    void OnSet() override {}
    int OnDelete() override { return -1; }
    bool OnUpdateGet() const override { return true; }
    bool OnUpdateSet() const override { return false; }
    bool OnUpdateNew() const override { return false; }
    bool OnUpdateEdit() const override { return false; }
    bool OnUpdateDelete() const override { return false; }
    bool OnUpdateExit() const override { return false; }
    bool OnUpdateHelp() const override { return false; }
    bool OnUpdateGraph() const override { return false; }
};

// Registers the makers of the window's table pages with the configuration windows.
void RegisterCmViews();
