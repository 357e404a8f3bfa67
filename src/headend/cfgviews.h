// The configuration table views of the CTV configuration window: one class each, over one
// descriptor table (which row commands each offers, its row-edit dialog, check boxes). The plain
// views do only what their descriptor says; the route and ARP views with their interface list, the
// service providers, the vendor-extension upstreams and the signal quality do more.
#pragma once

#include "snmpui/listview.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class CSnmpDialog;

// What a view differs by beyond its commands.
enum ConfigViewFlag : unsigned {
    // No node of the configuration window opens the view: a window opens it by its class.
    CONFIG_VIEW_NO_NODE = 1,
    // Only the Edit command edits a row; a double click does not.
    CONFIG_VIEW_NO_DBLCLK_EDIT = 2,
};

struct CConfigViewInfo
{
    const char *viewClass;
    QWidget *(*make)(QWidget *parent); // makes a view of that class
    const char *label; // tab label and settings section
    int id;            // control id, the definition's key
    int dialog;        // row-edit template, 0 for none
    bool create, edit, del, set;
    const char *initialRow = ""; // the row a Create starts from
    QList<int> maskedColumns = {}; // shown as asterisks in the list
    int hiddenList = 0; // id of a hidden bound list walked with the table (interfaces, filter files)
    // Views of one interface's rows of a shared table: only rows whose second cell is this text
    // are shown, and the edit dialog stamps it into every row it returns.
    const char *interfaceText = nullptr;
    unsigned flags = 0; // ConfigViewFlag
};

// The descriptors, in the order of the configuration window's node table; the views no node opens
// after them.
const QList<CConfigViewInfo> &ConfigViewInfos();
const CConfigViewInfo *FindConfigViewInfo(const QString &viewClass);

class CConfigTableView : public CTabListViewEx
{
public:
    CConfigTableView(QWidget *parent, const CConfigViewInfo &info);
    ~CConfigTableView() override;

    const CConfigViewInfo &Info() const { return m_info; }
    CSnmpDialog *GetEditDialog() const { return m_dialog.get(); }

    bool Connect() override;
    void LoadDefinition(QString &definition) override;
    bool OnSnmpValue(int controlId, QString &value) override;
    void OnNew() override;
    void OnEdit() override;
    int OnDelete() override;
    void OnSet() override;
    bool OnUpdateNew() const override { return m_info.create && CTabListViewEx::OnUpdateNew(); }
    bool OnUpdateEdit() const override { return m_info.edit && CTabListViewEx::OnUpdateEdit(); }
    bool OnUpdateDelete() const override { return m_info.del && CTabListViewEx::OnUpdateDelete(); }
    bool OnUpdateSet() const override { return m_info.set && CTabListViewEx::OnUpdateSet(); }
    QString DisplayCellText(int row, int column) const override;

    // Runs the row-edit dialog; IDOK or IDCANCEL (IDCANCEL without a dialog). The interface
    // dialogs get the rows of the hidden filter list.
    int RunDialog(QString &row, int mode);

    // The rows of the hidden list (empty without one, or before it was read).
    QStringList HiddenListRows() const;
    // How the hidden list is made and read; the list-box adapter sets it.
    using ListMaker = std::function<QWidget *(QWidget *parent, int id)>;
    using ListReader = std::function<QStringList(const QWidget *list)>;
    static void SetHiddenListAdapter(ListMaker maker, ListReader reader);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // The standard create loop: the dialog again on an empty row, "Duplicate row" when refused.
    void StandardNew(const QString &initialRow, const std::function<QString(const QString &)> &fromDialog = {});
    // The standard edit: the selected row through the dialog, kept when it changed.
    void StandardEdit(const std::function<QString(const QString &)> &toDialog = {},
                      const std::function<QString(const QString &)> &fromDialog = {});

    std::unique_ptr<CSnmpDialog> m_dialog;

private:
    const CConfigViewInfo &m_info;
    QPointer<QWidget> m_hiddenList;
};

// Whether a row of the IP network table runs on the interface: its second cell (between the first
// and the second TAB; empty with fewer than two TABs) is exactly that text.
bool IsRowOnInterface(const QString &row, const QString &interfaceText);

// The lookups of the route and ARP views over their interface list (rows: interface index, TAB,
// interface type as a decimal number). The index of the first row whose type is one of types;
// empty when none.
QString FindInterfaceIndex(const QStringList &rows, const QList<int> &types);
// The route views' rows (destination, metric, gateway, netmask, interface index). An edited row
// without its interface cell gets the Ethernet interface's index; one with it stays as it is.
QString RouteRowWithInterface(const QString &row, const QString &ethernetIndex);
// New of the route views: the route dialog (runDialog: IDOK or IDCANCEL) from four empty cells and
// the Ethernet interface's index, added by addRow (-1: a duplicate, "Duplicate row" and the dialog
// again with its text) until added or cancelled.
void NewRouteRow(const QString &ethernetIndex, const std::function<int(QString &row)> &runDialog,
                 const std::function<int(const QString &row)> &addRow, QWidget *boxOwner);
// ARP rows between the list (interface index first) and the dialog (interface name first).
QString ArpRowToDialog(const QString &row, const QString &ethernetIndex, const QString &cableIndex);
QString ArpRowFromDialog(const QString &row, const QString &ethernetIndex, const QString &cableIndex);
// A service-provider row whose 13th cell is exactly "deleted".
bool IsDeletedProviderRow(const QString &row);
// The row with its 15th cell (and what follows) emptied when that is exactly "-1".
QString ClearHopCountMinusOne(const QString &row);
// The dialog shows "-1" of the connection threshold (6th cell) and hop count (15th) as empty
// fields, which an integer edit cannot hold: left empty, they keep their "-1".
QString RestoreMinusOneCells(const QString &original, const QString &edited);

// Views with an interface list (hidden list 1298, walked with the table).
class CInterfaceListView : public CConfigTableView
{
public:
    using CConfigTableView::CConfigTableView;
    QStringList InterfaceRows() const { return HiddenListRows(); }
    QString FindEthernetIfIndex() const { return FindInterfaceIndex(InterfaceRows(), {6}); }
};

class CArpListView : public CInterfaceListView
{
public:
    explicit CArpListView(QWidget *parent = nullptr);
    QString FindCableIfIndex() const { return FindInterfaceIndex(InterfaceRows(), {89, 128}); }
    void OnNew() override;
    void OnEdit() override;
};

class CRouteListView : public CInterfaceListView
{
public:
    explicit CRouteListView(QWidget *parent = nullptr);
    QString FindCableIfIndex() const { return FindInterfaceIndex(InterfaceRows(), {89}); }
    void OnNew() override;
    void OnEdit() override;
};

class CSPDTableView : public CConfigTableView
{
public:
    explicit CSPDTableView(QWidget *parent = nullptr);
    bool OnSnmpValue(int controlId, QString &value) override;
    void OnEdit() override;
};

class CUPCVendorExtView : public CConfigTableView
{
public:
    explicit CUPCVendorExtView(QWidget *parent = nullptr);
    void OnGraph() override;
};

class CSignalQualityView : public CConfigTableView
{
public:
    explicit CSignalQualityView(QWidget *parent = nullptr);

protected:
    void mouseDoubleClickEvent(QMouseEvent *) override {}
};

// The filter files: New and Edit run the filter-file dialog, which moves the file's text by TFTP
// before it hands the row back; the row keeps the cells the list shows.
class CFilterListView : public CConfigTableView
{
public:
    explicit CFilterListView(QWidget *parent = nullptr);
    void OnNew() override;
    void OnEdit() override;
    QString RowFromDialog(const QString &row) const;
};

// The plain views, named once here.
#define HEADEND_PLAIN_CONFIG_VIEWS(X) \
    X(CLogHostView) \
    X(CSnmpHostView) \
    X(CSnmpTrapHostView) \
    X(CTftpHostView) \
    X(CPrivacyAttributesView) \
    X(CAuthoTableView) \
    X(CTEKTableView) \
    X(CDownChannelCfgView) \
    X(CMACInterfaceCfgView) \
    X(CCUPChannelCfgView) \
    X(CUFCCfgView) \
    X(CModulationProfView) \
    X(CBurstProfCfgView) \
    X(CChassisTableView) \
    X(CCOSTableView) \
    X(CUserDetailsView) \
    X(CUDPListenersView) \
    X(CTCPConnectionsView) \
    X(CSessionsView) \
    X(CNetEthernetView) \
    X(CNetCableDNView) \
    X(CNetworksEthernetIPView) \
    X(CNetworksCableIPView) \
    X(CNetworkServicesView) \
    X(CSigQualityView) \
    X(CSlotTableView) \
    X(CCmtsCmStatusView) \
    X(CCmtsStatusView) \
    X(CCmtsServiceTableView) \
    X(CUFCThresholds) \
    X(CNetCableUPView)

#define HEADEND_DECLARE_CONFIG_VIEW(Class)                                                                             \
    class Class : public CConfigTableView                                                                              \
    {                                                                                                                  \
    public:                                                                                                            \
        explicit Class(QWidget *parent = nullptr);                                                                     \
    };
HEADEND_PLAIN_CONFIG_VIEWS(HEADEND_DECLARE_CONFIG_VIEW)
#undef HEADEND_DECLARE_CONFIG_VIEW

// Registers the row-edit templates and every view's maker with the configuration window.
void RegisterConfigViews();
