/*
 * Shows a table engine's rows in a list view. The engine holds the row texts and builds the Get
 * and Set requests, and the model exposes each row as display text. CSnmpListBox forwards requests
 * to the engine and, as its observer, turns each change notice into the matching model begin or
 * end call, so notices must come in their about-to and done pairs. The selection is tracked in
 * m_selected, which stays meaningful while a hidden list has its model detached.
 */
#include "snmpui/snmplsb.h"

#include "platform/controls.h"
#include "platform/wndclass.h"
#include "snmpui/snmpsoc.h"
#include "snmpui/tabstops.h"
#include "snmpui/windowsettings.h"

#include <QAbstractListModel>

// The engine's rows as the list's items; the engine tells each change as it happens.
class CSnmpListBoxModel : public QAbstractListModel
{
public:
    explicit CSnmpListBoxModel(const CSnmpTableEngine *engine, QObject *parent)
        : QAbstractListModel(parent), m_engine(engine)
    {
    }
    int rowCount(const QModelIndex &parent) const override
    {
        // A list has no child rows, so only the invisible root reports the engine's count.
        return parent.isValid() ? 0 : m_engine->GetRowCount();
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only display text is served; a row past the engine's count yields an empty variant
        // rather than a read out of range.
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_engine->GetRowCount())
            return {};
        return m_engine->GetRowText(index.row());
    }

    using QAbstractListModel::beginInsertRows;
    using QAbstractListModel::beginRemoveRows;
    using QAbstractListModel::beginResetModel;
    using QAbstractListModel::endInsertRows;
    using QAbstractListModel::endRemoveRows;
    using QAbstractListModel::endResetModel;

private:
    const CSnmpTableEngine *m_engine;
};

namespace {

CTableEngineFlags listBoxFlags()
{
    CTableEngineFlags flags;
    flags.readColumns = false; // no header, alignment or width keys
    flags.codec.formatIntegerIndex = false;
    flags.codec.convertIndexOnEncode = false;
    return flags;
}

} // namespace

CSnmpListBox::CSnmpListBox(QWidget *parent, int id)
    : QListView(parent), m_engine(std::make_unique<CSnmpTableEngine>(
                             this, listBoxFlags(), static_cast<CTableEngineObserver *>(this)))
{
    setWindowClassName(this, "ListBox");
    if (id != -1)
        setControlId(this, id);
    // The model is made here but attached only in showEvent.
    m_model = new CSnmpListBoxModel(m_engine.get(), this);
    setItemDelegate(new CTabStopDelegate(this)); // cells at the tab stops
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    AttachWindow(this);
}

void CSnmpListBox::showEvent(QShowEvent *event)
{
    // A hidden list (the collectors' lists of thousands of rows) keeps no view of its rows.
    if (model() != m_model)
        setModel(m_model);
    QListView::showEvent(event);
}

CSnmpListBox::~CSnmpListBox()
{
    // Detached first, because m_engine is destroyed only after this body; it then reports nothing
    // to a list that is being torn down.
    m_engine->SetObserver(nullptr);
}

void CSnmpListBox::LoadDefinition(QString &definition)
{
    // The section is that of the host, also for a list inside a group box.
    QString section;
    GetWindowSectionName(CSnmpSocket::HostOf(this), section);
    m_engine->LoadDefinition(section, definition);
}

void CSnmpListBox::AddToGetRequest(CSnmpRequest *request)
{
    m_engine->AddToGetRequest(request);
}

bool CSnmpListBox::IsModified()
{
    return m_engine->IsModified();
}

void CSnmpListBox::AddToSetRequest(CSnmpRequest *request)
{
    m_engine->BuildSetRequests(request);
}

void CSnmpListBox::OnSnmpResponse(CSnmpRequest *head)
{
    m_engine->OnSnmpResponse(head);
}

void CSnmpListBox::OnRequestDropped(const CSnmpRequest *head)
{
    m_engine->OnRequestDropped(head);
}

bool CSnmpListBox::IsDefined() const
{
    return m_engine->IsDefinitionLoaded();
}

int CSnmpListBox::GetCount() const
{
    return m_engine->GetRowCount();
}

QString CSnmpListBox::GetText(int row) const
{
    return row >= 0 && row < m_engine->GetRowCount() ? m_engine->GetRowText(row) : QString();
}

int CSnmpListBox::GetCurSel() const
{
    // Checked against the current count, since rows may have gone since m_selected was set.
    return m_selected >= 0 && m_selected < m_engine->GetRowCount() ? m_selected : -1;
}

void CSnmpListBox::SetCurSel(int row)
{
    // An out-of-range row clears the selection to -1. The view is touched only while the model is
    // attached; otherwise only m_selected changes.
    m_selected = row >= 0 && row < m_engine->GetRowCount() ? row : -1;
    if (model() == m_model) {
        if (m_selected < 0)
            clearSelection();
        else
            setCurrentIndex(m_model->index(m_selected));
    }
}

void CSnmpListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    // Keeps m_selected in step with clicks and keyboard moves in the view.
    m_selected = current.isValid() ? current.row() : -1;
}

int CSnmpListBox::AddRow(const QString &text)
{
    const int row = m_engine->AddRow(text);
    // A new row becomes the selection; a negative result leaves the selection as it was.
    if (row >= 0)
        SetCurSel(row);
    return row;
}

int CSnmpListBox::DeleteSelectedRow()
{
    const int row = GetCurSel();
    if (row < 0 || m_engine->DeleteRow(row) < 0)
        return -1;
    const int left = m_engine->GetRowCount();
    // Deleting row 2 of 5 keeps the selection at 2, now the next row. Deleting row 4 of 5 leaves 4
    // rows and moves it to 0, and with no rows left it becomes -1. The count returned is the
    // number of rows left.
    SetCurSel(row < left ? row : 0);
    return left;
}

int CSnmpListBox::UpdateRow(const QString &text, bool keepPosition)
{
    (void)keepPosition; // the engine replaces a row in place
    // An instance not yet in the list replaces the selected row by deleting it and adding the
    // text, and gives -1 when nothing is selected. An instance found anywhere but the selected row
    // gives -1 and changes nothing.
    const QString instance = m_engine->RowInstance(text);
    const int found = m_engine->FindRow(instance);
    if (found < 0) {
        if (DeleteSelectedRow() < 0)
            return -1;
        return AddRow(text);
    }
    if (found != GetCurSel())
        return -1;
    const int row = m_engine->AddOrUpdateRow(text);
    if (row >= 0)
        SetCurSel(row);
    return row;
}

int CSnmpListBox::FindRow(const QString &instance) const
{
    return m_engine->FindRow(instance);
}

QString CSnmpListBox::GetRowInstance(const QString &rowText) const
{
    return m_engine->RowInstance(rowText);
}

void CSnmpListBox::OnRowsAboutToBeCleared()
{
    // The selection is dropped before the reset, since every row index becomes invalid.
    m_selected = -1;
    m_model->beginResetModel();
}

void CSnmpListBox::OnRowsCleared()
{
    m_model->endResetModel();
}

void CSnmpListBox::OnRowAboutToBeInserted(int row)
{
    m_model->beginInsertRows(QModelIndex(), row, row);
}

void CSnmpListBox::OnRowInserted(int row)
{
    m_model->endInsertRows();
    // A detached view does no bookkeeping, so m_selected is shifted by hand. Example: with row 3
    // selected, an insert at 2 makes it 4.
    if (model() != m_model && m_selected >= row)
        ++m_selected; // the view keeps its own current row when it has one
    // The first walked row is the selected one.
    if (m_engine->GetRowCount() == 1 && row == 0)
        SetCurSel(0);
}

void CSnmpListBox::OnRowReplaced(int row)
{
    const QModelIndex index = m_model->index(row);
    // A replaced row changes only its text, so one dataChanged for its index is enough.
    emit m_model->dataChanged(index, index);
}

void CSnmpListBox::OnRowAboutToBeRemoved(int row)
{
    m_model->beginRemoveRows(QModelIndex(), row, row);
}

void CSnmpListBox::OnRowRemoved(int row)
{
    m_model->endRemoveRows();
    // While detached, a removal before the selection shifts it down, so selection 3 with row 1
    // removed becomes 2; removing the selected row clears it.
    if (model() != m_model && m_selected > row)
        --m_selected;
    else if (model() != m_model && m_selected == row)
        m_selected = -1;
}

void CSnmpListBox::OnRowEdited(int row)
{
    // An edited row becomes the selection.
    SetCurSel(row);
}
