/*
 * Implements the configuration table views from one static descriptor table, which sets each
 * view's label, row-edit dialog, offered commands, masked columns, hidden bound list and interface
 * filter. Each view finds its own descriptor by comparing maker function pointers.
 * CConfigTableView makes its dialog when it is built, creates the hidden list before the session
 * connects so the session fills it too, filters incoming rows, and routes New and Edit through
 * RunDialog with optional row converters. Free helpers convert rows between their list and dialog
 * forms for routes, ARP and service providers. The hidden-list adapter is process-wide state that
 * every view's Connect and HiddenListRows share.
 */
#include "headend/cfgviews.h"

#include "headend/cfgdialogs.h"
#include "headend/filterfiledlg.h"
#include "headend/rpingview.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/numtext.h"
#include "platform/strings.h"
#include "shell/mainfrm.h"
#include "shell/tvmapp.h"
#include "shell/tvmconfigfrm.h"

#include <QMouseEvent>
#include <algorithm>

namespace {

// String resource id passed to loadString for the "Duplicate row" message, shown whenever AddRow
// answers -1.
constexpr int kDuplicateRow = 21;

// One adapter shared by every view and empty until SetHiddenListAdapter runs; while it is empty,
// Connect makes no hidden list and HiddenListRows returns an empty list.
CConfigTableView::ListMaker listMaker;
CConfigTableView::ListReader listReader;

// The cell of a row (from 0), and the row split at its first TAB.
QString cellOf(const QString &row, int index)
{
    // A section whose start and end are the same index yields one cell: "a\tb\tc" with index 1
    // gives "b", and with index 5 gives "".
    return row.section(QLatin1Char('\t'), index, index);
}

struct Split
{
    QString first;
    QString rest;
};

Split splitFirst(const QString &row)
{
    const qsizetype tab = row.indexOf(QLatin1Char('\t'));
    // "3\t6\t0" splits into {"3", "6\t0"}; a row without a TAB, such as "3", splits into {"3",
    // ""}.
    return tab < 0 ? Split{row, QString()} : Split{row.left(tab), row.mid(tab + 1)};
}

// Each view class gets its own instantiation, so the function's address identifies the class;
// infoOf and the descriptor table rely on that.
template <class View>
QWidget *makeView(QWidget *parent)
{
    return new View(parent);
}

} // namespace

const QList<CConfigViewInfo> &ConfigViewInfos()
{
    // class and its maker, label, id, dialog, create, edit, delete, set, initial row, masked columns,
    // hidden list, interface text, flags
#define CONFIG_VIEW(Class) #Class, makeView<Class>
    // Entries that stop after the set flag keep the struct defaults: no initial row, masked
    // columns, hidden list, interface filter or flags. For example, SNMP Hosts masks column 0,
    // Ethernet IP Networks lists only rows whose second cell is "eth:1", and IP Routes and ARP
    // walk hidden list 1298.
    static const QList<CConfigViewInfo> infos = {
        {CONFIG_VIEW(CLogHostView), "Log Hosts", 100, 321, true, false, true, true},
        {CONFIG_VIEW(CSnmpHostView), "SNMP Hosts", 100, 330, true, false, true, true, "", {0}},
        {CONFIG_VIEW(CSnmpTrapHostView), "SNMP Trap Hosts", 100, 331, true, false, true, true, "", {0}},
        {CONFIG_VIEW(CTftpHostView), "TFTP Clients", 100, 376, true, false, true, true},
        {CONFIG_VIEW(CFilterListView), "Files", 100, 372, true, true, true, true},
        {CONFIG_VIEW(CNetEthernetView), "Ethernet", 100, 374, false, true, false, true, "", {}, 11},
        {CONFIG_VIEW(CNetCableDNView), "Cable Downstream", 100, 433, false, true, false, true, "", {}, 10},
        {CONFIG_VIEW(CPrivacyAttributesView), "Privacy Attributes", 100, 10025, false, true, false, true},
        {CONFIG_VIEW(CAuthoTableView), "Authorization Table", 100, 10028, false, true, false, true},
        {CONFIG_VIEW(CTEKTableView), "TEK Table", 100, 10047, false, true, false, true},
        {CONFIG_VIEW(CNetworksEthernetIPView), "Ethernet IP Networks", 100, 307, true, true, true, true, "", {}, 0, "eth:1"},
        {CONFIG_VIEW(CNetworksCableIPView), "Cable IP Networks", 100, 432, true, true, true, true, "", {}, 0, "qam:1"},
        {CONFIG_VIEW(CRouteListView), "IP Routes", 100, 292, true, true, true, true, "", {}, 1298},
        {CONFIG_VIEW(CArpListView), "ARP Table", 100, 458, true, true, true, true, "", {}, 1298},
        {CONFIG_VIEW(CDownChannelCfgView), "Downstream Channel Details", 1001, 442, false, true, false, true},
        {CONFIG_VIEW(CMACInterfaceCfgView), "MAC Details", 1002, 441, false, true, false, true},
        {CONFIG_VIEW(CCUPChannelCfgView), "Upstream Channel Details", 100, 533, false, true, false, true},
        {CONFIG_VIEW(CUPCVendorExtView), "Upstream Channel Korvel Ext. Details", 100, 10039, false, true, false, true},
        {CONFIG_VIEW(CUFCCfgView), "Upstream Frequency List", 100, 10057, false, true, false, true},
        {CONFIG_VIEW(CModulationProfView), "Modulation Profile Details", 100, 539, false, true, false, true},
        {CONFIG_VIEW(CBurstProfCfgView), "Burst Profile Details", 100, 10034, false, true, false, true},
        {CONFIG_VIEW(CSignalQualityView), "Signal Quality", 100, 0, false, false, false, true},
        {CONFIG_VIEW(CChassisTableView), "Chassis Connection Info.", 100, 10060, false, true, false, true},
        {CONFIG_VIEW(CSPDTableView), "Service Providers", 100, 449, true, true, true, true, "", {7}},
        {CONFIG_VIEW(CCOSTableView), "Class of Service List", 100, 10154, true, true, true, true, "\tcreateAndGo\t0\t0\tno"},
        {CONFIG_VIEW(CNetworkServicesView), "Network Services", 100, 0, false, false, false, false},
        {CONFIG_VIEW(CUserDetailsView), "Users", 100, 0, false, false, false, false},
        {CONFIG_VIEW(CUDPListenersView), "UDP Listeners", 100, 0, false, false, false, false},
        {CONFIG_VIEW(CTCPConnectionsView), "TCP Connections", 100, 0, false, false, false, false},
        {CONFIG_VIEW(CSessionsView), "Sessions", 100, 0, false, false, false, false},
        {CONFIG_VIEW(CRPingView), "Ping Periodic", 100, 498, true, false, true, true, "", {}, 0, nullptr, CONFIG_VIEW_NO_NODE},
        // Opened by class under the label a window gives them, none of them is yet.
        {CONFIG_VIEW(CSigQualityView), "", 100, 0, false, false, false, false, "", {}, 0, nullptr, CONFIG_VIEW_NO_NODE},
        {CONFIG_VIEW(CSlotTableView), "", 100, 0, false, false, false, false, "", {}, 0, nullptr, CONFIG_VIEW_NO_NODE},
        {CONFIG_VIEW(CCmtsCmStatusView), "", 100, 0, false, false, false, false, "", {}, 0, nullptr, CONFIG_VIEW_NO_NODE},
        {CONFIG_VIEW(CCmtsStatusView), "", 100, 0, false, false, false, false, "", {}, 0, nullptr, CONFIG_VIEW_NO_NODE},
        {CONFIG_VIEW(CCmtsServiceTableView), "", 100, 545, false, true, false, true, "", {}, 0, nullptr, CONFIG_VIEW_NO_NODE | CONFIG_VIEW_NO_DBLCLK_EDIT},
        {CONFIG_VIEW(CUFCThresholds), "", 100, 10057, false, true, false, true, "", {}, 0, nullptr, CONFIG_VIEW_NO_NODE | CONFIG_VIEW_NO_DBLCLK_EDIT},
        {CONFIG_VIEW(CNetCableUPView), "", 100, 452, false, true, false, true, "", {}, 0, nullptr, CONFIG_VIEW_NO_NODE | CONFIG_VIEW_NO_DBLCLK_EDIT},
    };
#undef CONFIG_VIEW
    // A function-local static built on the first call and kept until exit, so the pointers
    // FindConfigViewInfo returns and the references views hold in m_info stay valid.
    return infos;
}

// Linear search with an exact, case-sensitive class-name match; the first match wins, and an
// unknown name gives null.
const CConfigViewInfo *FindConfigViewInfo(const QString &viewClass)
{
    for (const CConfigViewInfo &info : ConfigViewInfos())
        if (viewClass == QLatin1String(info.viewClass))
            return &info;
    return nullptr;
}

namespace {
// The descriptor of a view class.
template <class View>
const CConfigViewInfo &infoOf()
{
    const auto &infos = ConfigViewInfos();
    // Matches by maker address rather than by name; the assertion catches a view class that has no
    // entry in the table.
    const auto found = std::find_if(infos.begin(), infos.end(), [](const CConfigViewInfo &info) {
        return info.make == &makeView<View>;
    });
    Q_ASSERT(found != infos.end());
    return *found;
}

std::unique_ptr<CSnmpDialog> makeDialog(int templateId, QWidget *view)
{
    // The templates are registered on every call, before any dialog is built from them. Id 0 gives
    // null, so RunDialog cancels; the listed ids get their own dialog classes, and any other id
    // gets a generic CSnmpDialog, as Log Hosts (321) does.
    RegisterConfigDialogTemplates();
    switch (templateId) {
    case 0: return nullptr;
    case 449: return std::make_unique<CServiceProviderDlg>();
    case 458: return std::make_unique<CArpEditDlg>();
    case 372: return std::make_unique<CFilterFileDlg>();
    case 374:
    case 433: return std::make_unique<CInterfaceConfigDlg>(templateId, view); // its view is its parent
    case 307: return std::make_unique<CEthernetIPNetworkDlg>();
    case 432: return std::make_unique<CCableIPNetworkDlg>();
    case 10154: return std::make_unique<CCosEditDlg>(view); // its view is its parent
    default: return std::make_unique<CSnmpDialog>(templateId);
    }
}
} // namespace

// ---- CConfigTableView ---------------------------------------------------------------------------

CConfigTableView::CConfigTableView(QWidget *parent, const CConfigViewInfo &info)
    : CTabListViewEx(parent, info.id), m_info(info)
{
    SetTabLabel(QString::fromLatin1(info.label));
    // One dialog per view, made at construction and owned by m_dialog for the view's lifetime.
    m_dialog = makeDialog(info.dialog, this);
}

CConfigTableView::~CConfigTableView()
{
    // The hidden list is a child of the tab window: it goes with its view.
    delete m_hiddenList.data();
}

void CConfigTableView::SetHiddenListAdapter(ListMaker maker, ListReader reader)
{
    // Replaces the adapter for all views, including any view that has not connected yet.
    listMaker = std::move(maker);
    listReader = std::move(reader);
}

bool CConfigTableView::Connect()
{
    // A list is made only when the descriptor names one, the session is not yet open, no list
    // exists already, an adapter is set and a parent can hold it; a second Connect therefore makes
    // no second list.
    if (m_info.hiddenList && !GetSocket() && !m_hiddenList && listMaker && parentWidget()) {
        // Made before the session, as the view's following sibling, so the session binds it too.
        m_hiddenList = listMaker(parentWidget(), m_info.hiddenList);
        if (m_hiddenList) {
            // The control id lets the session deliver the values for that id to the list.
            setControlId(m_hiddenList, m_info.hiddenList);
            // The list is kept tiny and hidden because it exists only to receive rows.
            m_hiddenList->setGeometry(0, 0, 10, 10);
            m_hiddenList->hide();
        }
    }
    return CTabListViewEx::Connect();
}

QStringList CConfigTableView::HiddenListRows() const
{
    return m_hiddenList && listReader ? listReader(m_hiddenList.data()) : QStringList();
}

bool CConfigTableView::OnSnmpValue(int controlId, QString &value)
{
    // With an interface filter, values for any other control id and table rows whose second cell
    // differs return false before the base sees them.
    if (m_info.interfaceText &&
        (controlId != m_info.id || !IsRowOnInterface(value, QString::fromLatin1(m_info.interfaceText))))
        return false;
    return CTabListViewEx::OnSnmpValue(controlId, value);
}

void CConfigTableView::LoadDefinition(QString &definition)
{
    CTabListViewEx::LoadDefinition(definition);
    // Rows are deleted by ticking them: check boxes exactly where Delete is offered.
    ShowCheckBoxes(m_info.del);
}

int CConfigTableView::RunDialog(QString &row, int mode)
{
    // Views whose descriptor has dialog 0 have no dialog, so New and Edit end here.
    if (!m_dialog)
        return IDCANCEL;
    // Only interface dialogs get the hidden list's rows as an extra argument.
    if (auto *interfaceDialog = dynamic_cast<CInterfaceConfigDlg *>(m_dialog.get()))
        return interfaceDialog->DoModalEdit(&row, mode, this, HiddenListRows());
    return m_dialog->DoModalEdit(&row, mode, this);
}

void CConfigTableView::StandardNew(const QString &initialRow, const std::function<QString(const QString &)> &fromDialog)
{
    QString row = initialRow;
    // The dialog reopens holding the operator's text while it returns an empty row; Cancel leaves.
    // Unlike NewRouteRow, a duplicate shows the message once and does not reopen the dialog.
    for (;;) {
        if (RunDialog(row, SNMP_MODE_NEW) != IDOK)
            return;
        if (!row.isEmpty())
            break;
    }
    if (AddRow(fromDialog ? fromDialog(row) : row) == -1)
        messageBox(this, loadString(kDuplicateRow), QString(), MB_OK | MB_ICONSTOP);
}

void CConfigTableView::StandardEdit(const std::function<QString(const QString &)> &toDialog,
                                    const std::function<QString(const QString &)> &fromDialog)
{
    // With no row selected, nothing happens.
    const int selected = GetSelectedRow();
    if (selected < 0)
        return;
    const QString listed = GetRowText(selected);
    QString row = toDialog ? toDialog(listed) : listed;
    const QString copy = row;
    // Cancel, or text identical to what the dialog received, ends the edit without touching the
    // list.
    if (RunDialog(row, SNMP_MODE_EDIT) != IDOK || row == copy)
        return;
    // What the dialog showed differently (a name for an index, an empty field for "-1") and the
    // operator left alone is no change.
    const QString result = fromDialog ? fromDialog(row) : row;
    // The comparison is against the row as listed, so a converted row that comes back in its
    // original form is not written again.
    if (result != listed)
        AddOrUpdateRow(result);
}

void CConfigTableView::OnNew()
{
    // Starts from the descriptor's initial row; Class of Service, for example, starts from
    // "\tcreateAndGo\t0\t0\tno".
    if (OnUpdateNew())
        StandardNew(QString::fromLatin1(m_info.initialRow));
}

void CConfigTableView::OnEdit()
{
    if (OnUpdateEdit())
        StandardEdit();
}

int CConfigTableView::OnDelete()
{
    // Returns -1 without deleting when Delete is not offered or the base refuses it.
    return OnUpdateDelete() ? CTabListViewEx::OnDelete() : -1;
}

void CConfigTableView::OnSet()
{
    if (OnUpdateSet())
        CTabListViewEx::OnSet();
}

QString CConfigTableView::DisplayCellText(int row, int column) const
{
    const QString text = CTabListViewEx::DisplayCellText(row, column);
    // Communities and passwords are not shown; the row keeps them for its edits and sets.
    return m_info.maskedColumns.contains(column) ? QString(text.size(), QLatin1Char('*')) : text;
}

void CConfigTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    CTabListViewEx::mouseDoubleClickEvent(event);
    // A double click edits only when the descriptor offers Edit and the view lacks the
    // no-double-click flag.
    if (m_info.edit && !(m_info.flags & CONFIG_VIEW_NO_DBLCLK_EDIT))
        OnEdit();
}

// ---- Helpers ------------------------------------------------------------------------------------

bool IsRowOnInterface(const QString &row, const QString &interfaceText)
{
    const qsizetype first = row.indexOf(QLatin1Char('\t'));
    const qsizetype second = first < 0 ? -1 : row.indexOf(QLatin1Char('\t'), first + 1);
    const QStringView cell = second < 0 ? QStringView() : QStringView(row).mid(first + 1, second - first - 1);
    return cell == interfaceText;
}

QString FindInterfaceIndex(const QStringList &rows, const QList<int> &types)
{
    // Every row counts, the first one too: the list has no header row.
    for (const QString &row : rows) {
        if (row.isEmpty())
            continue;
        const Split s = splitFirst(row);
        // Compares the leading integer of what follows the first TAB. For rows {"1\t24", "2\t6",
        // "3\t89"} and types {6}, the result is "2".
        if (types.contains(leadingInt(s.rest)))
            return s.first;
    }
    return QString();
}

QString RouteRowWithInterface(const QString &row, const QString &ethernetIndex)
{
    return row.count(QLatin1Char('\t')) >= 4 ? row : row + QLatin1Char('\t') + ethernetIndex;
}

void NewRouteRow(const QString &ethernetIndex, const std::function<int(QString &row)> &runDialog,
                 const std::function<int(const QString &row)> &addRow, QWidget *boxOwner)
{
    // The hidden fifth control receives the Ethernet interface's index.
    QString row = QStringLiteral("\t\t\t\t") + ethernetIndex;
    // After a duplicate, the dialog reopens with the same row text; the loop ends only when the
    // row is added or the dialog is cancelled.
    for (;;) {
        if (runDialog(row) != IDOK)
            return;
        if (addRow(row) != -1)
            return;
        messageBox(boxOwner, loadString(kDuplicateRow), QString(), MB_OK | MB_ICONSTOP);
    }
}

QString ArpRowToDialog(const QString &row, const QString &ethernetIndex, const QString &cableIndex)
{
    const Split s = splitFirst(row);
    if (!ethernetIndex.isEmpty() && s.first == ethernetIndex)
        return QStringLiteral("eth:1\t") + s.rest;
    if (!cableIndex.isEmpty() && s.first == cableIndex)
        return QStringLiteral("qam:1\t") + s.rest;
    return row;
}

QString ArpRowFromDialog(const QString &row, const QString &ethernetIndex, const QString &cableIndex)
{
    const Split s = splitFirst(row);
    // Only the exact names "eth:1" and "qam:1" are replaced; any other first cell leaves the row
    // as it is.
    if (s.first == QLatin1String("eth:1"))
        return ethernetIndex + QLatin1Char('\t') + s.rest;
    if (s.first == QLatin1String("qam:1"))
        return cableIndex + QLatin1Char('\t') + s.rest;
    return row;
}

bool IsDeletedProviderRow(const QString &row)
{
    // Twelve or more TABs mean a 13th cell exists, which is index 12.
    return row.count(QLatin1Char('\t')) >= 12 && cellOf(row, 12) == QLatin1String("deleted");
}

QString ClearHopCountMinusOne(const QString &row)
{
    qsizetype at = -1;
    // Walks to the 14th TAB; a row with fewer than 14 TABs is returned unchanged.
    for (int i = 0; i < 14; ++i) {
        at = row.indexOf(QLatin1Char('\t'), at + 1);
        if (at < 0)
            return row;
    }
    // Everything after the 14th TAB must be exactly "-1", so a row ending "\t-1" comes back ending
    // with a bare "\t".
    return row.mid(at + 1) == QLatin1String("-1") ? row.left(at + 1) : row;
}

QString RestoreMinusOneCells(const QString &original, const QString &edited)
{
    // Splitting keeps empty cells, so a trailing "\t" still yields an empty cell 14 to restore.
    QStringList cells = edited.split(QLatin1Char('\t'));
    const QStringList before = original.split(QLatin1Char('\t'));
    // Cells 5 and 14 are 0-based. An empty cell is restored only when the original held "-1"; a
    // typed value is kept, and an empty cell whose original was something else stays empty.
    for (int i : {5, 14})
        if (i < cells.size() && i < before.size() && cells[i].isEmpty() && before[i] == QLatin1String("-1"))
            cells[i] = QStringLiteral("-1");
    return cells.join(QLatin1Char('\t'));
}

// ---- Interface list views -----------------------------------------------------------------------

CArpListView::CArpListView(QWidget *parent) : CInterfaceListView(parent, infoOf<CArpListView>()) {}

void CArpListView::OnNew()
{
    if (!OnUpdateNew())
        return;
    QString row;
    for (;;) {
        if (RunDialog(row, SNMP_MODE_NEW) != IDOK)
            return;
        if (!row.isEmpty())
            break;
    }
    // The interface indexes are looked up after the dialog closes, and the chosen name is turned
    // back into its index before the row is added.
    if (AddRow(ArpRowFromDialog(row, FindEthernetIfIndex(), FindCableIfIndex())) == -1)
        messageBox(this, loadString(kDuplicateRow), QString(), MB_OK | MB_ICONSTOP);
}

void CArpListView::OnEdit()
{
    if (!OnUpdateEdit())
        return;
    // Both indexes are looked up once, so both converters use the same values; capturing by
    // reference is valid because StandardEdit runs synchronously.
    const QString eth = FindEthernetIfIndex();
    const QString cable = FindCableIfIndex();
    StandardEdit([&](const QString &row) { return ArpRowToDialog(row, eth, cable); },
                 [&](const QString &row) { return ArpRowFromDialog(row, eth, cable); });
}

CRouteListView::CRouteListView(QWidget *parent) : CInterfaceListView(parent, infoOf<CRouteListView>()) {}

void CRouteListView::OnNew()
{
    if (!OnUpdateNew())
        return;
    // Starts from four empty cells and the Ethernet index; a duplicate reopens the dialog.
    NewRouteRow(
        FindEthernetIfIndex(), [this](QString &row) { return RunDialog(row, SNMP_MODE_EDIT); },
        [this](const QString &row) { return AddRow(row); }, this);
}

void CRouteListView::OnEdit()
{
    if (!OnUpdateEdit())
        return;
    // The dialog gets the row as listed; on the way back, only a row missing its interface cell
    // gets the Ethernet index appended.
    StandardEdit({}, [this](const QString &row) { return RouteRowWithInterface(row, FindEthernetIfIndex()); });
}

CSPDTableView::CSPDTableView(QWidget *parent) : CConfigTableView(parent, infoOf<CSPDTableView>()) {}

bool CSPDTableView::OnSnmpValue(int controlId, QString &value)
{
    // Deleted provider rows are dropped before the base sees them, so they are never listed.
    if (controlId == Info().id && IsDeletedProviderRow(value))
        return false;
    return CConfigTableView::OnSnmpValue(controlId, value);
}

void CSPDTableView::OnEdit()
{
    if (!OnUpdateEdit())
        return;
    const int selected = GetSelectedRow();
    // The unedited row is captured so RestoreMinusOneCells can compare against it; with no
    // selection it is empty, and StandardEdit then returns at once.
    const QString original = selected < 0 ? QString() : GetRowText(selected);
    StandardEdit([](const QString &row) { return ClearHopCountMinusOne(row); },
                 [original](const QString &row) { return RestoreMinusOneCells(original, row); });
}

CUPCVendorExtView::CUPCVendorExtView(QWidget *parent) : CConfigTableView(parent, infoOf<CUPCVendorExtView>()) {}

void CUPCVendorExtView::OnGraph()
{
    const int selected = GetSelectedRow();
    if (selected < 0)
        return;
    CTVMApp *app = CTVMApp::instance();
    if (!app)
        return;
    // The leading integer of the first cell is handed to the app as the upstream index before the
    // device window is opened; with no selection or no app, nothing happens.
    app->SetUpstreamIndex(leadingInt(cellOf(GetRowText(selected), 0)));
    app->OpenDeviceWindow(61218, 0);
}

CSignalQualityView::CSignalQualityView(QWidget *parent) : CConfigTableView(parent, infoOf<CSignalQualityView>()) {}

CFilterListView::CFilterListView(QWidget *parent) : CConfigTableView(parent, infoOf<CFilterListView>()) {}

QString CFilterListView::RowFromDialog(const QString &row) const
{
    const int cells = GetColumnCount();
    // Keeps the first GetColumnCount cells: with 3 columns, "a\tb\tc\td" becomes "a\tb\tc". With
    // no columns the row is returned unchanged.
    return cells > 0 ? row.section(QLatin1Char('\t'), 0, cells - 1) : row;
}

void CFilterListView::OnNew()
{
    if (OnUpdateNew())
        StandardNew(QString(), [this](const QString &row) { return RowFromDialog(row); });
}

void CFilterListView::OnEdit()
{
    if (OnUpdateEdit())
        StandardEdit({}, [this](const QString &row) { return RowFromDialog(row); });
}

// Defines the constructor of each plain view, which finds its own descriptor through infoOf.
#define HEADEND_DEFINE_CONFIG_VIEW(Class) Class::Class(QWidget *parent) : CConfigTableView(parent, infoOf<Class>()) {}
HEADEND_PLAIN_CONFIG_VIEWS(HEADEND_DEFINE_CONFIG_VIEW)
#undef HEADEND_DEFINE_CONFIG_VIEW

void RegisterConfigViews()
{
    // The templates are registered before the makers are handed over. Views flagged
    // CONFIG_VIEW_NO_NODE get no maker, so the configuration frame cannot open them from a node.
    RegisterConfigDialogTemplates();
    for (const CConfigViewInfo &info : ConfigViewInfos())
        if (!(info.flags & CONFIG_VIEW_NO_NODE))
            CTVMConfigFrame::SetViewMaker(QString::fromLatin1(info.viewClass), info.make);
}
