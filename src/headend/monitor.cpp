/*
 * Builds the monitor's counter pages and refreshes the page in front. Six plain pages come from
 * static templates through buildGroups. The three interface pages build their edits the same way
 * and keep them. After each finished request they read the rows of a hidden list, pick one
 * interface row through their SelectCounters, and spread its tab-separated counters over the edits
 * with the ifcounters helpers. CMonitor puts all nine pages on a sheet in a fixed order, which
 * kFirstPage and Page() index into. At every tick of timer 2 it asks the active page for a get
 * that is not forced.
 */
#include "headend/monitor.h"

#include "headend/cfgoptions.h"

#include "comm/utility.h"
#include "platform/controls.h"
#include "snmpui/snmplsb.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <climits>

// ---- reading the interface list -----------------------------------------------------------------

namespace ifcounters {

// Example: "3\t6\t100\t200" with n = 2 gives "100\t200". With n = 5 the loop stops at "200", which
// has no TAB, and returns it. An n of 0 or less returns the text unchanged.
QString DropCells(QString text, int n)
{
    for (int i = 0; i < n; ++i) {
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            break;
        text.remove(0, tab + 1);
    }
    return text;
}

int TypeOf(const QString &row)
{
    const qsizetype tab = row.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return 0;
    long long value = 0;
    // Each step is capped at INT_MAX, so value stays within int and value * 10 + 9 cannot overflow
    // long long, however many digits follow. Example: "2\t129\t5" reads 129, while "2\tx" reads 0.
    for (qsizetype i = tab + 1; i < row.size() && row[i] >= QLatin1Char('0') && row[i] <= QLatin1Char('9'); ++i)
        value = std::min<long long>(value * 10 + (row[i].unicode() - '0'), INT_MAX);
    return int(value);
}

QString NthRowOfType(const QStringList &rows, int type, int n, int *count)
{
    int seen = 0;
    QString chosen;
    bool found = false;
    // The loop goes on past the n-th match so that *count ends as the total of rows of the type.
    // Example: with rows of types 6, 129 and 129, type 129 and n = 2 give the third row and a
    // count of 2. An n of 3, or below 1, matches nothing and falls through to the last row.
    for (const QString &row : rows) {
        if (row.isEmpty() || TypeOf(row) != type)
            continue;
        if (++seen == n) {
            chosen = row;
            found = true;
        }
    }
    if (count)
        *count = seen;
    if (found)
        return chosen;
    // With no match the last row is returned whatever its type, and it may be empty.
    return rows.isEmpty() ? QString() : rows.last();
}

QString RowOfType(const QStringList &rows, int type)
{
    return NthRowOfType(rows, type, 1, nullptr);
}

QString DownstreamCounters(const QStringList &rows)
{
    QString rest;
    for (const QString &row : rows) {
        rest = row;
        QString compared;
        // compared keeps the last cell cut, which is at most the second. For "1\t128\t5\t6" it is
        // "128" and rest is "5\t6". The test is on text, so "0128" does not match, although TypeOf
        // would read it as 128.
        for (int i = 0; i < 2; ++i) {
            const qsizetype tab = rest.indexOf(QLatin1Char('\t'));
            if (tab < 0)
                break;
            compared = rest.left(tab);
            rest.remove(0, tab + 1);
        }
        if (compared == QLatin1String("128"))
            return rest;
    }
    // With no matching row, rest holds what is left of the last row; an empty list gives an empty
    // string.
    return rest;
}

QStringList SpreadCells(QString text, int edits)
{
    QStringList cells;
    // The loop stops once `edits` cells are taken, so any further cells are dropped. Example:
    // "10\t20\t30" gives ["10","20"] for 2 edits and ["10","20","30"] for 6. Zero edits give an
    // empty list, and empty text gives one empty cell.
    while (cells.size() < edits) {
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        if (tab < 0) {
            cells << text;
            break;
        }
        cells << text.left(tab);
        text.remove(0, tab + 1);
    }
    return cells;
}

} // namespace ifcounters

// ---- page templates -----------------------------------------------------------------------------

namespace {

// One labelled read-only edit; id becomes the edit's control id.
struct Field
{
    int id;
    const char *label;
    int labelId = -1; // a label the template gives an id
};

// A column of fields. A hidden group still builds its edits and returns them; they are only not
// shown.
struct Group
{
    const char *title; // null: no group box
    QList<Field> fields;
    bool hidden = false;
};

// id is matched by NewCounterPage and also passed to the page it creates.
struct PageTemplate
{
    int id;
    const char *caption;
    QList<Group> groups;
};

const QList<PageTemplate> &plainPages()
{
    // Built once, on the first call, as a function-local static. Only the MAC Messages page gives
    // a label an id (1410).
    static const QList<PageTemplate> all = {
        {364, "ICMP Counters",
         {{" Input ",
           {{571, "Messages:"}, {736, "Errors:"}, {1028, "Source Quench:"}, {1032, "Time Exceeded:"},
            {1033, "Parameter Problems:"}, {1034, "Redirects:"}, {1035, "Echos:"}, {1036, "Echo Replies:"},
            {1037, "Timestamps:"}}},
          {"Output ",
           {{573, "Messages:"}, {738, "Errors:"}, {1029, "Source Quench:"}, {1040, "Time Exceeded:"},
            {1041, "Parameter Problems:"}, {1042, "Redirects:"}, {1043, "Echos:"}, {1044, "Echo Replies:"},
            {1045, "Timestamps:"}}}}},
        {366, "IP Counters",
         {{" Input ",
           {{1177, "Datagrams:"}, {1178, "Bad Headers:"}, {1179, "Bad Addresses:"}, {1173, "Forwarded Packets:"},
            {1180, "Bad Protocol:"}, {1167, "Discarded:"}, {1181, "Successfully Delivered:"}}},
          {" Output ",
           {{1182, "Datagrams:"}, {1183, "Bad Routes:"}, {1175, "Discarded:"}, {1184, "Total Fragments:"},
            {1185, "Reassembly Failures:"}, {1186, "Fragmentation Failures:"}, {1187, "Datagrams Fragmented:"},
            {1188, "Datagrams Reassembled:"}, {1189, "Needing Reassembly:"}}}}},
        {439, "SNMP Counters",
         {{" Input ",
           {{1164, "Packets Received:"}, {1165, "Bad Versions:"}, {1166, "Bad Community Names:"}, {1211, "Too Bigs:"},
            {1168, "No Such Name:"}, {1030, "Bad Values:"}, {1169, "General Errors:"}}}}},
        {365, "     TCP Counters     ",
         {{nullptr,
           {{1199, "Active Opens:"}, {1200, "Passive Opens:"}, {1201, "Attempt Fails:"}, {1202, "Resets:"},
            {1203, "Currently Established:"}, {1204, "Input Segments:"}, {1205, "Output Segments:"},
            {1206, "Retransmitted Segments:"}}}}},
        {368, "     UDP Counters     ",
         {{nullptr,
           {{1207, "Input Datagrams:"}, {1208, "Input But No Port:"}, {1209, "Input With Other Errors:"},
            {1210, "Output Datagrams:"}}}}},
        {464, "MAC Messages", {{nullptr, {{1426, "TCD Messages:"}, {1425, "TSI Messages:", 1410}}}}},
    };
    return all;
}

// The six input and six output fields that the interface pages share; CCableCount copies the
// output list and changes its first id.
const QList<Field> kInterfaceInput = {{1404, "Octets:"}, {1405, "Ucast:"},    {1406, "Broadcast:"},
                                      {1407, "Discards:"}, {1408, "Errors:"}, {1409, "Unknown Port:"}};
const QList<Field> kInterfaceOutput = {{1410, "Octets:"}, {1411, "Ucast:"},    {1412, "Broadcast:"},
                                       {1413, "Discards:"}, {1414, "Errors:"}, {1415, "Queue Length:"}};

// The page's caption and layout; the groups' read-only edits in template order.
QList<QLineEdit *> buildGroups(QWidget *page, const char *caption, const QList<Group> &groups)
{
    page->setWindowTitle(QString::fromLatin1(caption));
    // This QHBoxLayout becomes the page's top layout; the upstream page later casts layout() to
    // add its button row to it.
    auto *layout = new QHBoxLayout(page);
    QList<QLineEdit *> edits;
    for (const Group &group : groups) {
        // A titled group becomes a QGroupBox; an untitled one becomes a plain widget, so its rows
        // show without a frame.
        QWidget *box = group.title ? new QGroupBox(QString::fromLatin1(group.title), page) : new QWidget(page);
        auto *form = new QFormLayout(box);
        for (const Field &field : group.fields) {
            auto *label = new QLabel(QString::fromLatin1(field.label), box);
            // A labelId of -1 marks a label without an id.
            if (field.labelId != -1)
                setControlId(label, field.labelId);
            auto *edit = new QLineEdit(box);
            setControlId(edit, field.id);
            edit->setReadOnly(true);
            form->addRow(label, edit);
            edits << edit;
        }
        layout->addWidget(box);
        // Edits of hidden groups stay in the returned list, so callers pick by template position,
        // as CCableCount does.
        box->setVisible(!group.hidden);
    }
    return edits;
}

// The page buttons every counter page carries; they stay hidden.
void addHiddenPageButtons(QWidget *page)
{
    for (const auto &[id, text] : {std::pair{IDC_PAGE_GET, "&Get"}, std::pair{IDC_PAGE_HELP, "&Help"},
                                   std::pair{IDC_PAGE_EXIT, "E&xit"}}) {
        auto *button = new QPushButton(QString::fromLatin1(text), page);
        setControlId(button, id);
        button->hide();
    }
}

} // namespace

CSnmpOptionPage *NewCounterPage(int templateId)
{
    // A linear search of the templates, returning null for an unknown id. The page does not keep
    // the edit list that buildGroups returns.
    for (const PageTemplate &t : plainPages()) {
        if (t.id != templateId)
            continue;
        auto *page = new CSnmpOptionPage(templateId);
        buildGroups(page, t.caption, t.groups);
        addHiddenPageButtons(page);
        return page;
    }
    return nullptr;
}

// ---- interface pages ----------------------------------------------------------------------------

CInterfaceCounterPage::CInterfaceCounterPage(int templateId, const QString &caption, int listId)
    : CSnmpOptionPage(templateId)
{
    // Each subclass's constructor sets the caption again through buildGroups.
    setWindowTitle(caption);
    // The list with id listId stays hidden; it holds the interface rows that Rows() reads.
    m_list = new CSnmpListBox(this, listId);
    m_list->hide();
    addHiddenPageButtons(this);
}

QStringList CInterfaceCounterPage::Rows() const
{
    QStringList rows;
    for (int i = 0; i < m_list->GetCount(); ++i)
        rows << m_list->GetText(i);
    return rows;
}

void CInterfaceCounterPage::ShowCounters()
{
    // Only as many edits as there are cells get text. With 6 edits and the counters "1\t2", edits
    // 0 and 1 change and edits 2 to 5 keep their earlier text.
    const QStringList cells = ifcounters::SpreadCells(SelectCounters(Rows()), int(m_edits.size()));
    for (int i = 0; i < cells.size(); ++i)
        m_edits[i]->setText(cells[i]);
}

void CInterfaceCounterPage::OnSnmpDone(int pduType)
{
    // The base handling runs first, and the counters are then read from the list as it stands.
    // This happens after every finished request, whatever its PDU type.
    CSnmpOptionPage::OnSnmpDone(pduType);
    ShowCounters();
}

CEthernetCount::CEthernetCount() : CInterfaceCounterPage(456, QStringLiteral("Eth:1 Interface Counters"), 1298)
{
    // The twelve edits are attached input first, then output, in the order of the cells left after
    // the index and type are cut.
    for (QLineEdit *edit : buildGroups(this, "Eth:1 Interface Counters", {{" Input ", kInterfaceInput}, {" Output ", kInterfaceOutput}}))
        AttachEdit(edit);
}

QString CEthernetCount::SelectCounters(const QStringList &rows)
{
    // Example: the row "1\t6\t100\t200" gives "100\t200". With no type-6 row, the remainder of the
    // last row is shown.
    return ifcounters::DropCells(ifcounters::RowOfType(rows, 6), 2);
}

CCableUpstreamCounters::CCableUpstreamCounters()
    : CInterfaceCounterPage(10053, QStringLiteral("Upstream Counters"), 1298)
{
    // The output counters are filled too, but not shown.
    for (QLineEdit *edit : buildGroups(this, "Upstream Counters", {{" Input ", kInterfaceInput}, {" Output ", kInterfaceOutput, true}}))
        AttachEdit(edit);
    // The row of Prev, the position label (1027) and Next joins the page's top QHBoxLayout made by
    // buildGroups, so it sits beside the groups. The static_cast relies on that layout being a box
    // layout.
    auto *buttons = new QHBoxLayout;
    auto *next = new QPushButton(QStringLiteral("&Next >>"), this);
    setControlId(next, 1025);
    auto *prev = new QPushButton(QStringLiteral("<<&Prev "), this);
    setControlId(prev, 1026);
    auto *which = new QLabel(this);
    setControlId(which, 1027);
    buttons->addWidget(prev);
    buttons->addWidget(which);
    buttons->addWidget(next);
    static_cast<QBoxLayout *>(layout())->addLayout(buttons);
    connect(next, &QPushButton::clicked, this, [this] { OnNext(); });
    connect(prev, &QPushButton::clicked, this, [this] { OnPrev(); });
}

void CCableUpstreamCounters::OnNext()
{
    // Next only moves the choice; the counters change at the next refresh. Example: with 3
    // upstreams, stepping from 2 to 3 makes 3 + 1 > 3, so Next is disabled. Prev is not enabled
    // here.
    ++m_current;
    if (m_current + 1 > m_count)
        if (QWidget *next = childById(this, 1025))
            next->setEnabled(false);
}

void CCableUpstreamCounters::OnPrev()
{
    // At 1, Prev is disabled and the position stays. Stepping down to 1 leaves Prev enabled until
    // it is pressed once more. Next is enabled again whenever there is more than one upstream.
    if (m_current == 1) {
        if (QWidget *prev = childById(this, 1026))
            prev->setEnabled(false);
    } else {
        --m_current;
    }
    if (m_count > 1)
        if (QWidget *next = childById(this, 1025))
            next->setEnabled(true);
}

QString CCableUpstreamCounters::SelectCounters(const QStringList &rows)
{
    int count = 0;
    // m_current is the 1-based n. If it lies beyond the upstreams now listed, the last row of the
    // list is shown. The count is taken again at every refresh.
    const QString row = ifcounters::NthRowOfType(rows, 129, m_current, &count);
    m_count = count;
    // With a single upstream both buttons are disabled. A count of 0 or more than 1 leaves them as
    // they are.
    if (m_count == 1)
        for (int id : {1025, 1026})
            if (QWidget *button = childById(this, id))
                button->setEnabled(false);
    return ifcounters::DropCells(row, 2);
}

CCableCount::CCableCount() : CInterfaceCounterPage(448, QStringLiteral("Qam:1 Interface Counters"), 1424)
{
    // The input edits are part of the template but hidden and never filled.
    QList<Field> output = kInterfaceOutput;
    // The output Octets edit takes id 1417 in place of 1410; the other output ids stay as they
    // are.
    output[0] = {1417, "Octets:"};
    const QList<QLineEdit *> edits = buildGroups(this, "Qam:1 Interface Counters", {{" Input ", kInterfaceInput, true}, {" Output ", output}});
    // Only the six output edits are attached: buildGroups returns the hidden input edits first,
    // and mid skips them.
    for (QLineEdit *edit : edits.mid(kInterfaceInput.size()))
        AttachEdit(edit);
}

QString CCableCount::SelectCounters(const QStringList &rows)
{
    return ifcounters::DownstreamCounters(rows);
}

// ---- the monitor view ---------------------------------------------------------------------------

CMonitor::CMonitor(QWidget *parent) : CSnmpOptionView(247, parent)
{
    // The view's own Get, Exit and Help buttons, with their control ids.
    AddCommandButtons(this, {{1068, "&Get"}, {457, "E&xit"}, {1066, "&Help"}});
}

CMonitor::~CMonitor()
{
    // No tick reaches the pages while they go.
    m_timers.killAll();
}

void CMonitor::OnInitialUpdate()
{
    // A second call finds the sheet and returns, so the pages and the timer are made only once.
    if (GetSheet())
        return;
    CSnmpOptionView::OnInitialUpdate();
    auto *sheet = new COptionSheet(this, 0, kFirstPage);
    // The sheet goes in at index 0 of the view's layout with stretch 1, so it takes the spare
    // room.
    static_cast<QBoxLayout *>(layout())->insertWidget(0, sheet, 1);
    // This order fixes the indices that Page() and kFirstPage use: 364, 366, 439 (index 2), 365
    // and 368, then the cable, Ethernet and upstream pages, and 464 last.
    for (int id : {364, 366, 439, 365, 368})
        sheet->AddPage(NewCounterPage(id));
    sheet->AddPage(new CCableCount);
    sheet->AddPage(new CEthernetCount);
    sheet->AddPage(new CCableUpstreamCounters);
    sheet->AddPage(NewCounterPage(464));
    SetSheet(sheet);
    sheet->Create();
    // The timer starts only after the sheet is set and created, so the first tick finds the pages.
    m_timers.setTimer(kRefreshTimer, GetTimerInterval(kRefreshTimer));
}

void CMonitor::OnTimer(unsigned id)
{
    if (id != kRefreshTimer)
        return;
    // Not forced: while the page's request is under way (its time-out or error box on screen
    // included), the tick is dropped, so a dead device never stacks up requests or boxes.
    if (CSnmpOptionPage *page = GetActiveSnmpPage())
        page->DoGet(false);
}

CSnmpOptionPage *CMonitor::Page(int index) const
{
    // Null when there is no sheet yet, or when the page at index is not a CSnmpOptionPage.
    return GetSheet() ? dynamic_cast<CSnmpOptionPage *>(GetSheet()->GetPage(index)) : nullptr;
}

LRESULT CMonitor::windowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Timer ticks arrive as WM_TIMER with the timer id in wParam; they are handled here and not
    // passed on to the base.
    if (msg == WM_TIMER) {
        OnTimer(unsigned(wParam));
        return 0;
    }
    return CSnmpOptionView::windowProc(msg, wParam, lParam);
}
