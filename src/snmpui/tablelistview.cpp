/*
 * Puts a CSnmpTableEngine behind a QTreeWidget report list. The session's calls (definition, get,
 * set, answers, dropped requests) and the host's row commands go straight to the engine, which
 * holds every row. The engine answers through the observer overrides here, which mirror its rows
 * into top-level items at the same indexes, filling each item's cells from GetCell. The list is
 * looked up from the attached window on each call, so every callback does nothing while no
 * QTreeWidget is attached.
 */
#include "snmpui/tablelistview.h"

#include "snmpui/snmpsoc.h"
#include "snmpui/windowsettings.h"

#include <QHeaderView>
#include <QTreeWidget>

CTableEngineFlags CTableListView::EngineFlags()
{
    CTableEngineFlags flags;
    flags.sendPostPairs = false; // the list keeps its P pairs and sends none
    flags.checkBoxes = false;
    flags.readColumns = true;
    flags.writeWidths = false; // a width the operator drags lasts until the window closes
    return flags;
}

void CTableListView::RegisterFactory()
{
    // Widgets that are not a QTreeWidget get no view. When Attach refuses the list, the unique_ptr
    // deletes the new view, so only a bound view reaches the caller.
    CSnmpSocket::SetListControlFactory([](QWidget *w) -> CSnmpTableControl * {
        auto *list = qobject_cast<QTreeWidget *>(w);
        if (!list)
            return nullptr;
        auto view = std::make_unique<CTableListView>();
        return view->Attach(list) ? view.release() : nullptr;
    });
}

// The view is both the control whose requests the engine fills and the observer that hears its row
// changes.
CTableListView::CTableListView()
    : m_engine(std::make_unique<CSnmpTableEngine>(this, EngineFlags(), this))
{
}

CTableListView::~CTableListView()
{
    // The engine member is destroyed only after this body runs, so the observer is cleared first:
    // no engine call can then reach a view whose destructor has already run.
    m_engine->SetObserver(nullptr);
}

bool CTableListView::Attach(QTreeWidget *list)
{
    // A list from a template keeps its own selection style.
    return list && AttachWindow(list);
}

QTreeWidget *CTableListView::List() const
{
    return qobject_cast<QTreeWidget *>(GetWindow());
}

void CTableListView::LoadDefinition(QString &definition)
{
    // The section is that of the host, also for a list inside a group box.
    QString section;
    // Without a list the section stays empty, and the engine loads the definition under an empty
    // section.
    if (QTreeWidget *list = List())
        GetWindowSectionName(CSnmpSocket::HostOf(list), section);
    m_engine->LoadDefinition(section, definition);
}

void CTableListView::AddToGetRequest(CSnmpRequest *request)
{
    m_engine->AddToGetRequest(request);
}

bool CTableListView::IsModified()
{
    return m_engine->IsModified();
}

void CTableListView::AddToSetRequest(CSnmpRequest *request)
{
    m_engine->BuildSetRequests(request);
}

void CTableListView::OnSnmpResponse(CSnmpRequest *head)
{
    m_engine->OnSnmpResponse(head);
}

void CTableListView::OnRequestDropped(const CSnmpRequest *head)
{
    m_engine->OnRequestDropped(head);
}

int CTableListView::GetSelectedRow() const
{
    QTreeWidget *list = List();
    if (!list)
        return -1;
    int first = -1;
    // Selected items come in selection order, not row order, so the lowest index is kept. With
    // rows 5 and 2 selected the result is 2; with none it is -1.
    for (QTreeWidgetItem *item : list->selectedItems()) {
        const int row = list->indexOfTopLevelItem(item);
        if (row >= 0 && (first < 0 || row < first))
            first = row;
    }
    return first;
}

QString CTableListView::GetRowText(int row) const
{
    return m_engine->GetRowText(row);
}

int CTableListView::FindRow(const QString &instance) const
{
    return m_engine->FindRow(instance);
}

int CTableListView::AddRow(const QString &text)
{
    return m_engine->AddRow(text);
}

int CTableListView::AddOrUpdateRow(const QString &text)
{
    return m_engine->AddOrUpdateRow(text);
}

int CTableListView::DeleteRow(int row)
{
    return m_engine->DeleteRow(row);
}

int CTableListView::DeleteSelectedRow()
{
    const int row = GetSelectedRow();
    // With nothing selected the engine is not called and -1 is returned, the same value DeleteRow
    // gives for a row without text.
    return row < 0 ? -1 : DeleteRow(row);
}

int CTableListView::GetColumnCount() const
{
    return m_engine->GetColumnCount();
}

int CTableListView::GetRowCount() const
{
    return m_engine->GetRowCount();
}

void CTableListView::SetMaskedColumns(const QList<int> &columns)
{
    m_masked = columns;
    // Every existing item is refilled so the new mask shows at once; rows inserted later get it in
    // FillItem.
    if (QTreeWidget *list = List())
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            FillItem(list->topLevelItem(row), row);
}

void CTableListView::FillItem(QTreeWidgetItem *item, int row) const
{
    const auto &columns = m_engine->Definition().m_columns;
    // GetColumnCount is -1 before a definition is read, which std::max turns into no cells. Only
    // columns the definition describes get an alignment.
    for (int c = 0; c < std::max(0, GetColumnCount()); ++c) {
        const QString text = m_engine->GetCell(row, c);
        // A masked cell shows one asterisk per character, so "secret" shows as "******". The
        // engine keeps the real text.
        item->setText(c, m_masked.contains(c) ? QString(text.size(), QLatin1Char('*')) : text);
        if (c < columns.size()) {
            const ColumnAlign a = columns[c].align;
            item->setTextAlignment(
                c, a == ColumnAlign::Right    ? Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)
                   : a == ColumnAlign::Center ? Qt::Alignment(Qt::AlignCenter)
                                              : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        }
    }
}

void CTableListView::OnDefinitionLoaded()
{
    QTreeWidget *list = List();
    if (!list)
        return;
    const auto &columns = m_engine->Definition().m_columns;
    QStringList headers;
    for (const CTableColumn &c : columns)
        headers << c.header;
    // At least one column is kept, so a list whose count is still -1 is never left without
    // columns. Widths are applied section by section in definition order.
    list->setColumnCount(std::max(1, GetColumnCount()));
    list->setHeaderLabels(headers);
    for (int i = 0; i < columns.size(); ++i)
        list->header()->resizeSection(i, columns[i].width);
}

void CTableListView::OnRowsCleared()
{
    if (QTreeWidget *list = List())
        list->clear();
}

void CTableListView::OnRowInserted(int row)
{
    QTreeWidget *list = List();
    if (!list)
        return;
    // The engine has already inserted its row at this index, so FillItem reads the new row and the
    // item goes to the same place, keeping list and engine indexes aligned.
    auto *item = new QTreeWidgetItem;
    FillItem(item, row);
    list->insertTopLevelItem(row, item);
}

void CTableListView::OnRowReplaced(int row)
{
    QTreeWidget *list = List();
    // topLevelItem gives null for an index the list lacks, so such a replace is ignored.
    if (QTreeWidgetItem *item = list ? list->topLevelItem(row) : nullptr)
        FillItem(item, row);
}

void CTableListView::OnRowRemoved(int row)
{
    QTreeWidget *list = List();
    if (list)
        delete list->takeTopLevelItem(row);
}

void CTableListView::OnRowEdited(int row)
{
    QTreeWidget *list = List();
    if (QTreeWidgetItem *item = list ? list->topLevelItem(row) : nullptr) {
        // The selection is cleared first so the edited row ends up the only selected one, the row
        // GetSelectedRow then returns.
        list->clearSelection();
        item->setSelected(true);
    }
}
