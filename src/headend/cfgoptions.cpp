/*
 * Builds the option views of the headend configuration and their pages. OptionViewInfos is a
 * static table that gives each view class its template, its command buttons and its pages. Each
 * page carries a row-edit dialog id, which makeRowEditor turns into a dialog. CConfigOptionView
 * makes the button row when it is constructed and the sheet on its first initial update. The view
 * owns the dialogs in m_dialogs, while the pages keep raw pointers to them. The page classes
 * filter or rewrite the rows that arrive for list control 100 in OnSnmpValue, or pass gets and
 * sets through helper objects.
 */
#include "headend/cfgoptions.h"

#include "headend/cfgdialogs.h"
#include "headend/cfgviews.h"
#include "headend/dhcpcfgview.h"
#include "headend/formbuilder.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/wndclass.h"
#include "snmpui/snmplsb.h"
#include "snmpui/tablelistview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Collects the text of every item of the list box, in order; an empty list gives an empty
// QStringList.
QStringList listRows(const CSnmpListBox *list)
{
    QStringList rows;
    for (int i = 0; i < list->GetCount(); ++i)
        rows << list->GetText(i);
    return rows;
}

QVBoxLayout *pageLayout(QWidget *page)
{
    // Reuses the page's existing vertical layout, so several helpers can stack widgets on one
    // page; otherwise a new one is installed on the page.
    if (auto *layout = qobject_cast<QVBoxLayout *>(page->layout()))
        return layout;
    return new QVBoxLayout(page);
}

// Hidden page buttons of a page template.
void addHiddenButtons(QWidget *page, const QList<std::pair<int, const char *>> &buttons)
{
    // The buttons exist only so the page template finds controls with these ids; they are hidden
    // at once.
    for (const auto &[id, text] : buttons) {
        auto *button = new QPushButton(QString::fromLatin1(text), page);
        setControlId(button, id);
        button->hide();
    }
}

} // namespace

// ---- Pages --------------------------------------------------------------------------------------

CListPage::CListPage(int templateId, const QString &caption, CSnmpDialog *rowEditor, bool dblClickEditing)
    : CSnmpOptionPage(templateId, rowEditor)
{
    setWindowTitle(caption);
    m_dblClickEditing = dblClickEditing;
    m_list = new QTreeWidget(this);
    // Id 100 is the row list that the OnSnmpValue overrides below test for.
    setControlId(m_list, 100);
    setWindowClassName(m_list, "SysListView32");
    pageLayout(this)->addWidget(m_list);
}

CTableListView *CListPage::Table() const
{
    // Null when no CSnmpControl is attached to the tree widget, or when the attached one is not a
    // CTableListView; callers check for this.
    return dynamic_cast<CTableListView *>(CSnmpControl::FromWindow(m_list));
}

bool IsDefaultUserRow(const QString &row)
{
    return row.startsWith(QLatin1String("default"));
}

CUsersPage::CUsersPage(int templateId, CSnmpDialog *rowEditor) : CSnmpOptionPage(templateId, rowEditor)
{
    m_names = new CSnmpListBox(this, 1377);
    m_names->hide();
    m_interfaces = new CSnmpListBox(this, 1298);
    m_interfaces->hide();
}

bool CUsersPage::OnSnmpValue(int controlId, QString &value)
{
    // For list rows, the answer is false for any row starting with "default", as IsDefaultUserRow
    // tests, and true for the rest; values for other controls go to the base page.
    if (controlId == 100)
        return !IsDefaultUserRow(value);
    return CSnmpOptionPage::OnSnmpValue(controlId, value);
}

CIPRoutesPage::CIPRoutesPage(int templateId, CSnmpDialog *routeDialog)
    : CListPage(templateId, QStringLiteral("IP Routes"), routeDialog, false)
{
    m_interfaces = new CSnmpListBox(this, 1298);
    m_interfaces->hide();
    // A hidden label with control id 1270 that carries a fixed text; the page template reads it by
    // id.
    auto *ruler = new QLabel(QStringLiteral("0000000000000000100000020000000000000003000000000000000000000000004"), this);
    setControlId(ruler, 1270);
    ruler->hide();
    addHiddenButtons(this, {{IDC_PAGE_NEW, "&New"}, {IDC_PAGE_DELETE, "&Delete"}, {IDC_PAGE_GET, "&Get"},
                            {IDC_PAGE_SET, "&Set"}, {IDC_PAGE_HELP, "&Help"}, {IDC_PAGE_EXIT, "E&xit"}});
}

QString CIPRoutesPage::GetEthernetIfIndex() const
{
    // Passes every row of the hidden interface list (id 1298), together with {6}, to
    // FindInterfaceIndex.
    return FindInterfaceIndex(listRows(m_interfaces), {6});
}

void CIPRoutesPage::OnNew()
{
    CTableListView *table = Table();
    // Both a row editor and a table view are needed; without either, New does nothing.
    if (!RowEditor() || !table)
        return;
    NewRouteRow(
        GetEthernetIfIndex(), [this](QString &row) { return RowEditor()->DoModalEdit(&row, SNMP_MODE_EDIT, this); },
        [table](const QString &row) { return table->AddRow(row); }, this);
}

void CIPRoutesPage::OnEdit()
{
    CTableListView *table = Table();
    const int selected = table ? table->GetSelectedRow() : -1;
    if (!RowEditor() || selected < 0)
        return;
    const QString listed = table->GetRowText(selected);
    QString row = listed;
    // The editor works on a copy, so a cancelled edit leaves the listed text untouched.
    if (RowEditor()->DoModalEdit(&row, SNMP_MODE_EDIT, this) != IDOK)
        return;
    // The edited row is tied to the Ethernet interface index again; the table is only written when
    // the result differs from what was listed, so an OK without changes sends nothing.
    const QString result = RouteRowWithInterface(row, GetEthernetIfIndex());
    if (result != listed)
        table->AddOrUpdateRow(result);
}

CDefaultGatewayPage::CDefaultGatewayPage() : CSnmpOptionPage(519), m_route(this)
{
    CFormBuilder b(this);
    m_route.Build(b);
}

bool CDefaultGatewayPage::OnInitDialog()
{
    // The base initialisation runs first so that control 1120 exists; its text is then set to "1"
    // before the first get.
    const bool ok = CSnmpOptionPage::OnInitDialog();
    if (auto *metric = qobject_cast<QLineEdit *>(childById(this, 1120)))
        metric->setText(QStringLiteral("1"));
    DoGet(false);
    return ok;
}

void CDefaultGatewayPage::DoGet(bool force)
{
    // Clears the route edits before the get, so fields the reply does not fill do not keep old
    // values.
    m_route.ClearEdits();
    CSnmpOptionPage::DoGet(force);
}

void CDefaultGatewayPage::DoSet(bool force)
{
    // The set only goes out when StoreRoute accepts the edits.
    if (m_route.StoreRoute())
        CSnmpOptionPage::DoSet(force);
}

void CDefaultGatewayPage::OnDelete()
{
    // A delete is sent as a forced set once DeleteRoute agrees.
    if (m_route.DeleteRoute())
        CSnmpOptionPage::DoSet(true);
}

bool CDefaultGatewayPage::OnSnmpValue(int controlId, QString &value)
{
    // Every value goes to the route helper and is reported as handled; the base page never sees
    // these values.
    m_route.ShowRow(controlId, value);
    return true;
}

void CDefaultGatewayPage::OnSnmpDone(int pduType)
{
    CSnmpOptionPage::OnSnmpDone(pduType);
    // The interface list stays disabled after every completed exchange, including after the base
    // has finished its own handling.
    m_route.InterfaceList()->setEnabled(false);
}

CDhcpConfigPage::CDhcpConfigPage() : CSnmpOptionPage(459)
{
    CFormBuilder b(this);
    m_addresses = dhcpcfg::Build(this, b);
}

bool CDhcpConfigPage::OnInitDialog()
{
    const bool ok = CSnmpOptionPage::OnInitDialog();
    DoGet(false);
    return ok;
}

void CDhcpConfigPage::DoSet(bool force)
{
    // The gateway-address choices are written into their controls before the base set reads them.
    dhcpcfg::StoreGiAddrChoices(this);
    CSnmpOptionPage::DoSet(force);
}

void CDhcpConfigPage::OnSnmpDone(int pduType)
{
    CSnmpOptionPage::OnSnmpDone(pduType);
    // The lists are filled again from m_addresses after each completed exchange, once the base has
    // shown the reply.
    dhcpcfg::FillGiAddrLists(this, m_addresses);
}

QString DropFirstCell(const QString &row)
{
    // Drops everything up to and including the first space, tab or comma. For example "3\teth:1"
    // gives "eth:1", while "12, ab" gives " ab", because only one separator is removed. A row with
    // no separator comes back unchanged.
    for (qsizetype i = 0; i < row.size(); ++i)
        if (row[i] == u' ' || row[i] == u'\t' || row[i] == u',')
            return row.mid(i + 1);
    return row;
}

CMib2InterfacePage::CMib2InterfacePage(int templateId, CSnmpDialog *rowEditor)
    : CListPage(templateId, QStringLiteral("Interface Table"), rowEditor)
{
}

bool CMib2InterfacePage::OnSnmpValue(int controlId, QString &value)
{
    if (controlId != 100)
        return CListPage::OnSnmpValue(controlId, value);
    // Each interface row loses its first cell and is always kept.
    value = DropFirstCell(value);
    return true;
}

CEthernetNetworksPage::CEthernetNetworksPage(int templateId, CSnmpDialog *rowEditor)
    : CListPage(templateId, QStringLiteral("Ethernet IP Networks"), rowEditor)
{
}

bool CEthernetNetworksPage::OnSnmpValue(int controlId, QString &value)
{
    // Only rows on interface "eth:1" are kept in this page's list.
    return controlId == 100 ? IsRowOnInterface(value, QStringLiteral("eth:1")) : CListPage::OnSnmpValue(controlId, value);
}

CCableNetworksPage::CCableNetworksPage(int templateId, CSnmpDialog *rowEditor)
    : CListPage(templateId, QStringLiteral("Cable IP Networks"), rowEditor)
{
}

bool CCableNetworksPage::OnSnmpValue(int controlId, QString &value)
{
    // Only rows on interface "qam:1" are kept in this page's list.
    return controlId == 100 ? IsRowOnInterface(value, QStringLiteral("qam:1")) : CListPage::OnSnmpValue(controlId, value);
}

namespace {
int registered(int templateId)
{
    // It is called inside a base-class argument, so the templates are registered before the
    // CSnmpDialog constructor runs with the id.
    RegisterConfigDialogTemplates();
    return templateId;
}

// The "System Information" page of the MIB-II interface view (467).
CSnmpOptionPage *newSystemInformationPage()
{
    auto *page = new CSnmpOptionPage(467);
    page->setWindowTitle(QStringLiteral("System Information"));
    CFormBuilder b(page);
    // Seven read-only fields, in form order, with nothing for a row editor to do.
    for (const auto &[id, label] : {std::pair{993, "SysObjID:"}, std::pair{994, "Software Rev:"}, std::pair{995, "Vendor ID:"},
                                    std::pair{996, "Hardware Platform:"}, std::pair{997, "Hardware Rev:"},
                                    std::pair{998, "System UpTime :"}, std::pair{1028, "System Description:"}})
        b.Edit(QString::fromLatin1(label), id, CFormBuilder::ReadOnly);
    addHiddenButtons(page, {{IDC_PAGE_GET, "&Get"}, {IDC_PAGE_HELP, "&Help"}, {IDC_PAGE_EXIT, "E&xit"}});
    return page;
}

template <class Page>
COptionViewInfo::Page listPage(int templateId, int dialog)
{
    // The lambda captures the template id; the page is only built when the view creates its sheet.
    return {dialog, [templateId](CSnmpDialog *editor) -> CSnmpOptionPage * { return new Page(templateId, editor); }};
}

COptionViewInfo::Page plainListPage(int templateId, const char *caption, int dialog, bool dblClickEditing = true)
{
    // caption is kept as a const char pointer and converted later, so it must stay valid as long
    // as the table does; string literals do.
    return {dialog, [=](CSnmpDialog *editor) -> CSnmpOptionPage * {
                return new CListPage(templateId, QString::fromLatin1(caption), editor, dblClickEditing);
            }};
}
} // namespace

CIpxRouteDlg::CIpxRouteDlg(QWidget *parent) : CSnmpDialog(registered(336), parent) {}

bool CIpxRouteDlg::OnInitDialog()
{
    const bool ok = CSnmpDialog::OnInitDialog();
    // These texts are set after the base initialisation, so they replace anything it put in edits
    // 1125 and 1124.
    for (const auto &[id, text] : {std::pair{1125, "0"}, std::pair{1124, "1"}})
        if (auto *edit = qobject_cast<QLineEdit *>(childById(this, id)))
            edit->setText(QString::fromLatin1(text));
    return ok;
}

// ---- Views --------------------------------------------------------------------------------------

const QList<COptionViewInfo> &OptionViewInfos()
{
    // The view constructors look up these entries by their class-name strings, so each name must
    // match its class exactly. A page dialog of 0 gets no row editor. Buttons appear in the order
    // they are listed here.
    static const QList<COptionViewInfo> infos = {
        {"CRoutesView", 141,
         {{1068, "&Get"}, {102, "&Set"}, {1063, "&New"}, {1064, "&Delete"}, {1066, "&Help"}, {457, "E&xit"}},
         {listPage<CIPRoutesPage>(334, 292)},
         true},
        {"CDefaultGateWayView", 518,
         {{1068, "&Get"}, {102, "&Set"}, {1066, "&Help"}, {457, "E&xit"}, {1064, "&Delete"}},
         {{0, [](CSnmpDialog *) -> CSnmpOptionPage * { return new CDefaultGatewayPage; }}}},
        {"CMIB2InterfaceView", 520,
         {{1068, "&Get"}, {102, "&Set"}, {1066, "&Help"}, {457, "E&xit"}, {1219, "&Edit"}},
         {{0, [](CSnmpDialog *) { return newSystemInformationPage(); }}, listPage<CMib2InterfacePage>(521, 10061)}},
        {"CHostsView", 319,
         {{1068, "&Get"}, {102, "&Set"}, {1063, "&New"}, {1219, "&Edit"}, {1064, "&Delete"}, {1066, "&Help"}, {457, "E&xit"}},
         {plainListPage(320, "Log Hosts", 321, false), plainListPage(328, "SNMP Hosts", 330, false),
          plainListPage(329, "SNMP Trap Hosts", 331, false), plainListPage(375, "TFTP Clients", 376, false)}},
        {"CInterfacesView", 337,
         {{1068, "&Get"}, {102, "&Set"}, {1219, "&Edit"}, {1066, "&Help"}, {457, "E&xit"}},
         {plainListPage(373, "Ethernet", 374), plainListPage(450, "Cable Downstream", 433),
          plainListPage(451, "Cable Upstream", 452)}},
        {"CNetworksView", 304,
         {{1068, "&Get"}, {102, "&Set"}, {1063, "&New"}, {1219, "&Edit"}, {1064, "&Delete"}, {1066, "&Help"}, {457, "E&xit"}},
         {listPage<CEthernetNetworksPage>(315, 307), listPage<CCableNetworksPage>(438, 432)}},
    };
    return infos;
}

namespace {
const COptionViewInfo &optionInfo(const char *viewClass)
{
    // A linear search by name; a name missing from the table reaches Q_UNREACHABLE.
    for (const COptionViewInfo &info : OptionViewInfos())
        if (qstrcmp(info.viewClass, viewClass) == 0)
            return info;
    Q_UNREACHABLE();
}

std::unique_ptr<CSnmpDialog> makeRowEditor(int templateId)
{
    // Registers the templates before any dialog is built from an id.
    RegisterConfigDialogTemplates();
    switch (templateId) {
    case 0: return nullptr;
    case 307: return std::make_unique<CEthernetIPNetworkDlg>();
    case 432: return std::make_unique<CCableIPNetworkDlg>();
    default: return std::make_unique<CSnmpDialog>(templateId);
    }
}
} // namespace

CConfigOptionView::CConfigOptionView(const COptionViewInfo &info, QWidget *parent)
    : CSnmpOptionView(info.templateId, parent), m_info(info)
{
    AddCommandButtons(this, info.buttons);
}

void AddCommandButtons(CSnmpOptionView *view, const QList<std::pair<int, const char *>> &buttons)
{
    auto *layout = new QVBoxLayout(view);
    auto *row = new QHBoxLayout;
    for (const auto &[id, text] : buttons) {
        auto *button = new QPushButton(QString::fromLatin1(text), view);
        setControlId(button, id);
        row->addWidget(button);
        // The init-capture copies id, because a structured binding cannot be captured directly
        // before C++20.
        QObject::connect(button, &QPushButton::clicked, view, [view, id = id] { view->DoCommand(id); });
    }
    // The stretch keeps the buttons packed to the left.
    row->addStretch();
    layout->addLayout(row);
}

// The sheet is deleted in the destructor body, and m_dialogs is only destroyed after that body, so
// no page outlives the dialog its pointer refers to.
CConfigOptionView::~CConfigOptionView()
{
    // The pages go before the dialogs they edit with.
    delete GetSheet();
}

void CConfigOptionView::OnInitialUpdate()
{
    // Later calls return here, so the sheet and the dialogs are built only once.
    if (GetSheet())
        return;
    auto *sheet = new COptionSheet(this, 0, 0);
    // Relies on the vertical layout from AddCommandButtons; index 0 with stretch 1 puts the sheet
    // above the button row and gives it the spare height.
    static_cast<QBoxLayout *>(layout())->insertWidget(0, sheet, 1);
    for (const COptionViewInfo::Page &page : m_info.pages) {
        m_dialogs.push_back(makeRowEditor(page.dialog));
        // Each page gets the dialog that was just pushed, which may be null; ownership stays with
        // m_dialogs.
        sheet->AddPage(page.make(m_dialogs.back().get()));
    }
    SetSheet(sheet);
    sheet->Create();
}

CSnmpOptionPage *CConfigOptionView::Page(int index) const
{
    // Null when there is no sheet yet, or when the page at index is not a CSnmpOptionPage.
    return GetSheet() ? dynamic_cast<CSnmpOptionPage *>(GetSheet()->GetPage(index)) : nullptr;
}

LRESULT CConfigOptionView::windowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // In the table, only the routes entry passes true. For that view, both activating and leaving
    // a page send command 1068 (Get), and the message is consumed without going to the base.
    if (m_info.fetchOnPageChange && (msg == WM_OPTIONPAGE_ACTIVATED || msg == WM_OPTIONPAGE_DEACTIVATING)) {
        RoutePageCommand(1068);
        return 0;
    }
    return CSnmpOptionView::windowProc(msg, wParam, lParam);
}

// Defines one constructor for each class in HEADEND_OPTION_VIEWS, looking up its table entry by
// the class name turned into a string.
#define HEADEND_DEFINE_OPTION_VIEW(Class) Class::Class(QWidget *parent) : CConfigOptionView(optionInfo(#Class), parent) {}
HEADEND_OPTION_VIEWS(HEADEND_DEFINE_OPTION_VIEW)
#undef HEADEND_DEFINE_OPTION_VIEW

CMIB2InterfaceView::CMIB2InterfaceView(QWidget *parent) : CConfigOptionView(optionInfo("CMIB2InterfaceView"), parent) {}

void CMIB2InterfaceView::EnableRowCommands()
{
    const COptionPage *active = GetSheet() ? GetSheet()->GetActivePage() : nullptr;
    // Set (102) and Edit (1219) are enabled only on a page whose title is not "System
    // Information", the title newSystemInformationPage gives. With no active page, both are
    // disabled.
    const bool rows = active && active->windowTitle() != QLatin1String("System Information");
    for (int id : {102, 1219})
        if (QWidget *button = childById(this, id))
            button->setEnabled(rows);
}

void CMIB2InterfaceView::SetBusy(bool busy)
{
    CConfigOptionView::SetBusy(busy);
    // Once the view stops being busy, the page-dependent state of the row commands is applied
    // again after the base has finished.
    if (!busy)
        EnableRowCommands();
}

LRESULT CMIB2InterfaceView::windowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The base handles the message first. On activation, the new page is filled, and the row
    // commands are updated only when no exchange is running; SetBusy updates them when it ends.
    const LRESULT result = CConfigOptionView::windowProc(msg, wParam, lParam);
    if (msg == WM_OPTIONPAGE_ACTIVATED) {
        if (CSnmpOptionPage *page = GetActiveSnmpPage())
            page->OnFillPage();
        if (!IsBusy())
            EnableRowCommands();
    }
    return result;
}
