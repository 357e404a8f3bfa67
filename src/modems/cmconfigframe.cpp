/*
 * Opens the pages of one cable modem: a page tree built from the document's modem type, and a
 * static node table that maps a modem type and a leaf's text to the view class and tab label of
 * the page to open. CCmConfigMenuview fills the tree once its document is known.
 * OnConfigItemSelected reads the type from the CCmDoc, finds the first row serving that type with
 * the same text, and opens its view. Table pages are CCmTabListViewEx, made through the maker that
 * RegisterCmViews records under the class name the table rows give.
 */
#include "modems/cmconfigframe.h"

#include "modems/cmdoc.h"
#include "platform/dialogs.h"
#include "platform/strings.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>

namespace {
// Modem type codes grouped by the pages they get. FillTree and the node table both use these
// lists, so a type moved between groups changes its leaves and its rows together.
const QList<int> kTwoWay = {1, 3, 5};
const QList<int> kTelcoInternal = {2};
const QList<int> kTelcoExternal = {0, 4};
} // namespace

// Built once on the first call. FindNode hands out pointers into this static list, so those
// pointers stay valid for the program's life.
const QList<CCmNode> &CCmConfigFrame::NodeTable()
{
    // Two-way internal modems (5) show the two-way pages; the telco-return internal modem (2) its
    // own configuration page.
    static const QList<CCmNode> nodes = {
        {kTwoWay, "SNMP Access Table", "CCmTabListViewEx", "Network Management Access Information"},
        {kTwoWay, "Current Configuration", "CCm2waySysInfoFormView", "Current Cable Modem Configuration"},
        {kTwoWay, "IP Filter Table", "CCmTabListViewEx", "IP Filter Table"},
        {kTwoWay, "Event Log Table", "CCmTabListViewEx", "Event Log Table"},
        {kTwoWay, "Upstream Signal Level", "CSignalUpChartView", "Upstream Signal Level"},
        {kTwoWay, "Downstream Signal Level", "CSignalDownChartView", "Downstream Signal Level"},
        {kTwoWay, "Allowed MAC Address Table", "CCmTabListViewEx", "Allowed MAC Table"},
        {kTwoWay, "CPE (ARP) Table", "CCmTabListViewEx", "CM CPE(ARP) Table"},
        {kTwoWay, "Downstream SNR", "CSignalSnrDownChartView", "Downstream SNR"},
        {kTelcoInternal, "Downstream SNR", "CSignalSnrTelcoIntDownChartView", "Downstream SNR - Telco Return Internal Modem "},
        {kTelcoInternal, "Current Configuration", "CCmSysInfoTelcoIntFormview", "Current Telco Internal CM Configuration"},
        {kTelcoExternal, "Current Configuration", "CCmSysInfoTelcoExtFormView", "Current Telco External CM Configuration"},
        {kTelcoExternal, "Downstream SNR", "CSignalSnrDownChartView", "Downstream SNR"},
    };
    return nodes;
}

const CCmNode *CCmConfigFrame::FindNode(int modemType, const QString &node)
{
    const QList<CCmNode> &nodes = NodeTable();
    // Linear search in row order, so the earlier of two rows with the same text and type wins. For
    // example, type 2 with "Downstream SNR" matches only the kTelcoInternal row, which gives
    // CSignalSnrTelcoIntDownChartView.
    const auto row = std::find_if(nodes.begin(), nodes.end(), [&](const CCmNode &n) {
        return n.types.contains(modemType) && n.node == node;
    });
    return row == nodes.end() ? nullptr : &*row;
}

CCmConfigFrame::CCmConfigFrame(QWidget *parent) : CTVMConfigFrame(parent) {}

CCmDoc *CCmConfigFrame::GetCmDocument() const
{
    return qobject_cast<CCmDoc *>(document());
}

CConfigMenuView *CCmConfigFrame::CreateMenuView(Document *document, QWidget *parent)
{
    return new CCmConfigMenuview(document, parent);
}

LRESULT CCmConfigFrame::OnConfigItemSelected(const QString &node)
{
    const CCmDoc *doc = GetCmDocument();
    if (!doc)
        return 1;
    const int type = doc->GetCmType();
    // Types outside 0..kLastModemType are rejected before the lookup and open nothing. The result
    // is 1 on every path.
    if (type < 0 || type > kLastModemType) {
        qDebug("INVALID MODEM TYPE TO SHOW !");
        return 1;
    }
    // A leaf text with no row for the modem's type opens nothing.
    if (const CCmNode *row = FindNode(type, node))
        OpenNodeView(row->viewClass, row->label, 100);
    return 1;
}

// ---- CCmConfigMenuview --------------------------------------------------------------------------

int CCmConfigMenuview::OnCreate()
{
    const int result = CConfigMenuView::OnCreate();
    // -1 from the base means creation failed, so the heading and tree are set up only on success.
    if (result != -1) {
        SetHeading(QStringLiteral("Cable Modem"));
        OnInitialUpdate();
    }
    return result;
}

void CCmConfigMenuview::OnInitialUpdate()
{
    const auto *doc = qobject_cast<const CCmDoc *>(GetDocument());
    // With no CCmDoc the type is -1, which is in no group. The tree then gets only the two common
    // leaves and an "UNKNOWN Modem Type" trace.
    FillTree(doc ? doc->GetCmType() : -1);
}

void CCmConfigMenuview::FillTree(int modemType)
{
    QTreeWidget *tree = GetTreeCtrl();
    if (!tree)
        return;
    // Leaf texts must equal node texts in NodeTable, because OnConfigItemSelected looks pages up
    // by that text alone.
    QTreeWidgetItem *system = AddItem(nullptr, QStringLiteral("System Information"), m_closedFolder);
    QTreeWidgetItem *performance = AddItem(nullptr, QStringLiteral("Performance"), m_closedFolder);
    AddItem(system, QStringLiteral("Current Configuration"), m_item);
    AddItem(performance, QStringLiteral("Downstream SNR"), m_item);
    // Every type gets the two common leaves. Types 1, 3 and 5 also get the signal-level charts and
    // four tables.
    if (kTwoWay.contains(modemType)) {
        for (const char *leaf : {"Downstream Signal Level", "Upstream Signal Level"})
            AddItem(performance, QString::fromLatin1(leaf), m_item);
        for (const char *leaf : {"SNMP Access Table", "IP Filter Table", "Event Log Table", "Allowed MAC Address Table"})
            AddItem(system, QString::fromLatin1(leaf), m_item);
    } else if (!kTelcoInternal.contains(modemType) && !kTelcoExternal.contains(modemType)) {
        qDebug("UNKNOWN Modem Type");
    }
    // Both folders open: the pages read at first sight.
    system->setExpanded(true);
    performance->setExpanded(true);
}

// ---- CCmTabListViewEx ---------------------------------------------------------------------------

CCmTabListViewEx::CCmTabListViewEx(QWidget *parent, int id) : CTabListViewEx(parent, id) {}

bool CCmTabListViewEx::Connect()
{
    ShowCheckBoxes(false);
    // The session is made once and kept for later calls. It is made only when the document's modem
    // has an IP address, and it targets the entry's SNMP address with the write community.
    if (!m_pSocket) {
        const auto *doc = qobject_cast<const CCmDoc *>(GetDocument());
        if (doc && !doc->GetCmIpAddress().isEmpty())
            m_pSocket = std::make_unique<CSnmpSocket>(this, doc->GetCm().GetSnmpAddress(), doc->GetCmWriteCommunity());
    }
    // With no document, no address or no session, a message box reports it and the connect fails.
    if (!m_pSocket) {
        messageBox(this, loadString(7), QString(), MB_OK);
        return false;
    }
    viewport()->update();
    return true;
}

void RegisterCmViews()
{
    // The key must equal the viewClass text NodeTable gives the table pages; that text is how a
    // selected node's class name becomes this view.
    CTVMConfigFrame::SetViewMaker(QStringLiteral("CCmTabListViewEx"),
                                  [](QWidget *parent) -> QWidget * { return new CCmTabListViewEx(parent); });
}
