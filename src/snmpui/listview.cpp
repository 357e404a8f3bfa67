/*
 * CTabListViewEx shows a table engine's rows in a one-level tree view. The engine owns the rows
 * and calls the view's notifications, which drive CTabListModel's begin and end calls; the model
 * reads cells back through DisplayCellText and the engine's column definitions. Rows a walk
 * appends at the end are counted but not shown until a single-shot timer or any other row change
 * flushes them, so the model's shown count can trail the engine's. CTabListDelegate paints each
 * cell with check boxes, status pictures and cut text, and a grid is drawn over the base painting.
 * Connect makes the SNMP socket from the document's device, and requests and responses pass
 * through to the engine.
 */
#include "snmpui/listview.h"

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/doctemplate.h"
#include "platform/strings.h"
#include "snmpui/windowsettings.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCache>
#include <QCloseEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTime>

// The engine's rows as an item model: the view asks only for what it draws.
class CTabListModel : public QAbstractTableModel
{
public:
    explicit CTabListModel(CTabListViewEx *view) : m_view(view) {}

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // The shown count, not the engine's: appended rows waiting for a flush do not exist for
        // the view yet.
        return parent.isValid() ? 0 : m_shown;
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A negative column count from the view is read as none.
        return parent.isValid() ? 0 : std::max(0, m_view->GetColumnCount());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return m_view->DisplayCellText(index.row(), index.column());
        if (role == Qt::TextAlignmentRole) {
            const auto &columns = m_view->Engine().Definition().m_columns;
            // A column past the definition's list falls back to left alignment.
            if (index.column() < columns.size()) {
                switch (columns[index.column()].align) {
                case ColumnAlign::Right: return int(Qt::AlignRight | Qt::AlignVCenter);
                case ColumnAlign::Center: return int(Qt::AlignHCenter | Qt::AlignVCenter);
                case ColumnAlign::Left: break;
                }
            }
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        const auto &columns = m_view->Engine().Definition().m_columns;
        // A section past the definition's list has an empty heading.
        return section < columns.size() ? columns[section].header : QString();
    }

    // Rows appended by a walk are shown in batches, so the view is not laid out and painted
    // once per row; any other change shows the waiting rows first.
    void append() { m_waiting = true; }
    void flush()
    {
        const int rows = m_view->Engine().GetRowCount();
        m_waiting = false;
        // Nothing to insert when the engine has no more rows than are shown; the waiting flag is
        // cleared anyway.
        if (rows <= m_shown)
            return;
        // For example, 10 shown and 25 in the engine gives one insert of rows 10 to 24, so the
        // view lays out once for all 15.
        beginInsertRows(QModelIndex(), m_shown, rows - 1);
        m_shown = rows;
        endInsertRows();
    }
    bool waiting() const { return m_waiting; }
    void beginReset() { beginResetModel(); }
    void endReset()
    {
        // After a reset every engine row is shown at once; nothing is left waiting.
        m_shown = m_view->Engine().GetRowCount();
        m_waiting = false;
        endResetModel();
    }
    void beginInsert(int row) { beginInsertRows(QModelIndex(), row, row); }
    void endInsert()
    {
        // Inserts and removals in the middle are counted one at a time; the view flushes the
        // waiting rows before each begin call so the shown count matches the engine's row numbers.
        ++m_shown;
        endInsertRows();
    }
    void beginRemove(int row) { beginRemoveRows(QModelIndex(), row, row); }
    void endRemove()
    {
        --m_shown;
        endRemoveRows();
    }
    void changed(int row)
    {
        // The whole row, from column 0 to the last column.
        emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
    }

private:
    CTabListViewEx *m_view;
    int m_shown = 0;
    bool m_waiting = false;
};

namespace {

// The width of a check box and of a status picture, and the first column's state image offset.
constexpr int kPictureSize = 16;
// How soon rows a walk appended are shown. Rows below the visible area change only the scroll bar,
// yet showing them lays the view out and repaints it, which a loaded machine makes slow: they
// wait longer.
constexpr int kShownRowsInterval = 200;
// Used instead of kShownRowsInterval when RowsFillView says the appended rows fall below the
// visible area.
constexpr int kHiddenRowsInterval = 1000;

// The small picture of a status word: 0 "enabled", 1 "disabled", 2 "Not Set"; -1 for any other text.
int pictureOf(const QString &text)
{
    if (text == QLatin1String("enabled"))
        return 0;
    if (text == QLatin1String("disabled"))
        return 1;
    if (text == QLatin1String("Not Set"))
        return 2;
    // The match is exact and case sensitive.
    return -1;
}

void drawPicture(QPainter &p, const QRect &at, int picture)
{
    // Indexed by pictureOf's result, so only 0 to 2 may be passed; the delegate checks for a
    // negative value first.
    static const QColor colours[] = {QColor(0, 160, 0), QColor(200, 0, 0), QColor(128, 128, 128)};
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colours[picture]);
    // A 10-pixel circle, 3 pixels in from the left and centred vertically in its 16-pixel slot.
    p.drawEllipse(QRect(at.left() + 3, at.top() + (at.height() - 10) / 2, 10, 10));
    p.restore();
}

// Draws a row as the console always drew it: full-row highlight, status pictures, texts cut with
// "...", the first column inset 2 pixels, the others 6.
class CTabListDelegate : public QStyledItemDelegate
{
public:
    explicit CTabListDelegate(CTabListViewEx *view) : QStyledItemDelegate(view), m_view(view) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &pal = option.palette;
        // The delegate fills the background itself, so a selected row is highlighted across every
        // cell, empty ones included.
        painter->fillRect(option.rect, selected ? pal.highlight() : pal.base());
        painter->setPen(selected ? pal.color(QPalette::HighlightedText)
                                 : pal.color(QPalette::Text));
        QRect r = option.rect;
        const QString text = index.data(Qt::DisplayRole).toString();
        if (index.column() == 0) {
            const int check = m_view->Engine().GetCheckState(index.row());
            // A check box is drawn only in column 0, only while check boxes are shown and only for
            // a row the engine gives a check state.
            if (m_view->CheckBoxesShown() && check != ROW_CHECK_NONE) {
                QStyleOptionButton box;
                box.rect = QRect(r.left(), r.top() + (r.height() - kPictureSize) / 2, kPictureSize,
                                 kPictureSize);
                box.state = QStyle::State_Enabled
                            | (check == ROW_CHECK_ON ? QStyle::State_On : QStyle::State_Off);
                m_view->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, m_view);
                r.setLeft(r.left() + kPictureSize);
            }
            // A margin of 4 matches the 2-pixel inset on each side below.
            const QString shown = fit(option.font, text, r.width(), 4);
            painter->drawText(r.adjusted(2, 0, -2, 0),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
            return;
        }
        // An empty cell keeps only its background.
        if (text.isEmpty())
            return;
        const int picture = pictureOf(text);
        if (picture >= 0 && r.width() > 1) {
            drawPicture(*painter, QRect(r.left(), r.top(), kPictureSize, r.height()), picture);
            r.setLeft(r.left() + kPictureSize);
        }
        // A margin of 12 matches the 6-pixel inset on each side below.
        const QString shown = fit(option.font, text, r.width(), 12);
        int align = index.data(Qt::TextAlignmentRole).toInt();
        // Cut text is left-aligned whatever the column's alignment, so its dots end at the right.
        if (shown != text)
            align = Qt::AlignLeft | Qt::AlignVCenter;
        painter->drawText(r.adjusted(6, 0, -6, 0), align | Qt::TextSingleLine, shown);
    }

private:
    // Fitting lays a cell's text out, and a view paints the same cells again and again (a walk
    // shows its rows batch by batch): the fits of recent paints are kept.
    QString fit(const QFont &font, const QString &text, int width, int margin) const
    {
        // Fits depend on the font, so a font change drops every kept fit.
        if (font != m_fitFont) {
            m_fits.clear();
            m_fitFont = font;
        }
        const FitKey key{text, width, margin};
        // QCache keeps up to 4096 fits at the default cost of 1 each and evicts the least recently
        // used.
        if (const QString *shown = m_fits.object(key))
            return *shown;
        const QString shown = CTabListViewEx::FitCellText(font, text, width, margin);
        m_fits.insert(key, new QString(shown));
        return shown;
    }

    struct FitKey
    {
        QString text;
        int width = 0;
        int margin = 0;
        bool operator==(const FitKey &other) const
        {
            return width == other.width && margin == other.margin && text == other.text;
        }
        friend size_t qHash(const FitKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.width, key.margin);
        }
    };

    CTabListViewEx *m_view;
    mutable QCache<FitKey, QString> m_fits{4096};
    mutable QFont m_fitFont;
};

QString timeText()
{
    const QTime now = QTime::currentTime();
    // A 12-hour clock without AM or PM: 00:05:09 shows as "12:05:09" and 13:30:00 as "01:30:00".
    int hour = now.hour() % 12;
    if (hour == 0)
        hour = 12;
    return QStringLiteral("%1:%2:%3")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(now.minute(), 2, 10, QLatin1Char('0'))
        .arg(now.second(), 2, 10, QLatin1Char('0'));
}

CTableEngineFlags viewFlags()
{
    CTableEngineFlags f;
    f.sendPostPairs = true;
    f.checkBoxes = true;
    f.readColumns = true;
    f.writeWidths = true;
    f.codec.formatIntegerIndex = true;
    f.codec.convertIndexOnEncode = true;
    return f;
}

} // namespace

// ---- Cell tip -----------------------------------------------------------------------------------

CListTipWnd::CListTipWnd() : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    hide();
}

bool CListTipWnd::Create(QWidget *parent)
{
    m_parent = parent;
    if (parent)
        setFont(parent->font());
    hide();
    return true;
}

void CListTipWnd::Show(const QRect &cell, const QString &text, int xOffset)
{
    // A tip already shown stays until Hide; mouseMoveEvent hides it when the pointer leaves its
    // cell.
    if (!m_parent || cell.isEmpty() || text.isEmpty() || isVisible())
        return;
    const QFontMetrics fm(m_parent->font());
    const int extent = fm.horizontalAdvance(text);
    // For example, a cell from 0 to 99 with offset 6 and text 80 wide gives 89, not past 93, so no
    // tip; text 90 wide gives 99 and a tip is shown.
    if (cell.left() + xOffset + extent + 3 <= cell.right() - xOffset)
        return; // it fits: no tip
    m_cell = cell;
    setText(text);
    const QPoint topLeft = m_parent->mapToGlobal(cell.topLeft());
    // Placed over the cell in screen coordinates, as tall as the cell and as wide as the text plus
    // both offsets plus 6.
    setGeometry(QRect(topLeft, QSize(extent + 2 * xOffset + 6, cell.height())));
    show();
}

void CListTipWnd::Hide()
{
    // Cleared so ShownCell no longer matches any point.
    m_cell = QRect();
    hide();
}

// ---- View ---------------------------------------------------------------------------------------

CTabListViewEx::CTabListViewEx(QWidget *parent, int id)
    : CBaseTabListViewEx(parent), m_engine(this, viewFlags(), this)
{
    setControlId(this, id);
    setWindowClassName(this, "SysListView32");
    AttachWindow(this);
    m_model = new CTabListModel(this);
    // Parented to the view so it is deleted with it.
    m_model->setParent(this);
    setModel(m_model);
    // A command may follow the chosen row.
    QObject::connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [this] { CommandStateChanged(this); });
    setItemDelegate(new CTabListDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    header()->setStretchLastSection(false);
    m_wndListTip.Create(viewport());
    m_flushTimer.setSingleShot(true);
    QObject::connect(&m_flushTimer, &QTimer::timeout, this, [this] { m_model->flush(); });
}

CTabListViewEx::~CTabListViewEx()
{
    // Widths are saved first; the socket goes next so no response reaches the engine, then the
    // observer is cleared so engine notifications stop reaching a view being destroyed.
    SaveWidths();
    m_pSocket.reset();
    m_engine.SetObserver(nullptr);
    DetachWindow();
}

void CTabListViewEx::SetTabLabel(const QString &label)
{
    m_tabLabel = label;
}

void CTabListViewEx::SetDocument(Document *document)
{
    m_document = document;
}

Document *CTabListViewEx::GetDocument() const
{
    // A document set explicitly wins over the one found for the widget.
    return m_document ? m_document.data() : FindDocumentOf(this);
}

LRESULT CTabListViewEx::windowProc(UINT msg, WPARAM, LPARAM)
{
    switch (msg) {
    // WM_REINIT_VIEW reconnects and answers 1; other messages answer 0.
    case WM_REINIT_VIEW: Connect(); return 1;
    default: return 0;
    }
}

bool CTabListViewEx::Connect()
{
    // The socket is made once; a later Connect reuses it, and target changes reach it through
    // SetTarget.
    if (!m_pSocket) {
        auto *device = dynamic_cast<CDeviceDocument *>(GetDocument());
        // Without a device document or with an empty address no socket is made, and string 7 is
        // shown below.
        if (device && !device->GetDeviceAddress().isEmpty()) {
            SendStatusText(this, 0, QStringLiteral("Getting information from CTV....."));
            m_pSocket = std::make_unique<CSnmpSocket>(this, device->GetDeviceAddress(),
                                                      device->GetCommunity());
        }
    }
    if (!m_pSocket) {
        messageBox(this, loadString(7), QString(), MB_OK);
        return false;
    }
    viewport()->update();
    return true;
}

void CTabListViewEx::SetTarget(const QString &address, const QString &community)
{
    if (m_pSocket)
        m_pSocket->SetTarget(address, community);
}

bool CTabListViewEx::AskToSet()
{
    // True only when the user agreed and OnSet was called; no pending change or a No answer gives
    // false.
    if (!m_pSocket || !m_pSocket->IsModified())
        return false;
    if (messageBox(this, loadString(4), QString(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    OnSet();
    return true;
}

bool CTabListViewEx::IsActiveTab() const
{
    return true;
}

void CTabListViewEx::LoadDefinition(QString &definition)
{
    GetWindowSectionName(this, m_strSection);
    m_engine.LoadDefinition(m_strSection, definition);
}

void CTabListViewEx::AddToGetRequest(CSnmpRequest *request)
{
    m_engine.AddToGetRequest(request);
}

bool CTabListViewEx::IsModified()
{
    return m_engine.IsModified();
}

void CTabListViewEx::BuildSetRequests(CSnmpRequest *request)
{
    m_engine.BuildSetRequests(request);
}

void CTabListViewEx::OnSnmpResponse(CSnmpRequest *head)
{
    m_engine.OnSnmpResponse(head);
}

void CTabListViewEx::OnRequestDropped(const CSnmpRequest *head)
{
    m_engine.OnRequestDropped(head);
}

bool CTabListViewEx::OnSnmpValue(int controlId, QString &value)
{
    (void)controlId;
    (void)value;
    // No value is taken per control; every value is accepted.
    return true;
}

void CTabListViewEx::OnSnmpTimeout()
{
    SendStatusText(this, 0,
                   QStringLiteral("Timed out while communicating to the CTV at : ") + timeText());
}

void CTabListViewEx::OnSnmpError(const QString &text)
{
    // The message box is modal and the view may be destroyed while it is open; the QPointer shows
    // whether it still exists.
    const QPointer<QWidget> self(this);
    messageBox(this, text, QString(), MB_OK);
    // The request is over: its outcome replaces "Getting information from CTV.....".
    if (self)
        SendStatusText(this, 0, StatusLine(text));
}

void CTabListViewEx::OnSnmpDone(int pduType)
{
    (void)pduType;
    // A finished request shows the walk's waiting rows at once rather than when the timer fires.
    ShowWaitingRows();
    // The wait cursor stays while the socket still has work.
    SetAppWaitCursor(m_pSocket && m_pSocket->IsBusy());
    SendStatusText(this, 0, QStringLiteral("Last updated at ") + timeText());
}

void CTabListViewEx::SetBusy(bool busy)
{
    m_bBusy = busy;
    CommandStateChanged(this);
}

bool CTabListViewEx::IsBusy() const
{
    // Busy while SetBusy says so or while the socket has a request in flight.
    return m_bBusy || (m_pSocket && m_pSocket->IsBusy());
}

void CTabListViewEx::OnGet()
{
    // A Get is dropped while busy, unlike OnSet, which queues.
    if (!m_pSocket || IsBusy())
        return;
    SendStatusText(this, 0, QStringLiteral("Getting information from CTV....."));
    m_pSocket->GetAll(false);
}

void CTabListViewEx::OnSet()
{
    // Queued behind a request in flight rather than dropped.
    if (m_pSocket)
        m_pSocket->SetAll(true);
}

int CTabListViewEx::OnDelete()
{
    m_engine.DeleteCheckedRows();
    // Always -1, whatever rows were deleted.
    return -1;
}

void CTabListViewEx::OnHelp()
{
    long context = 0;
    if (ReadHelpContext(m_strSection, context))
        OpenHelpContext(context);
}

// ---- Rows ---------------------------------------------------------------------------------------

int CTabListViewEx::GetSelectedRow() const
{
    const QModelIndexList rows =
        selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    // Single selection: the first selected row, or -1 with none.
    return rows.isEmpty() ? -1 : rows.first().row();
}

QString CTabListViewEx::GetRowText(int row) const
{
    return m_engine.GetRowText(row);
}

int CTabListViewEx::AddRow(const QString &text)
{
    return m_engine.AddRow(text);
}

int CTabListViewEx::AddOrUpdateRow(const QString &text)
{
    return m_engine.AddOrUpdateRow(text);
}

int CTabListViewEx::DeleteRow(int row)
{
    return m_engine.DeleteRow(row);
}

int CTabListViewEx::DeleteSelectedRow()
{
    const int row = GetSelectedRow();
    // With no selection nothing is deleted and -1 is returned; the view is repainted either way.
    const int result = row < 0 ? -1 : DeleteRow(row);
    viewport()->update();
    return result;
}

void CTabListViewEx::RemoveItem(int row)
{
    m_engine.RemoveItem(row);
    viewport()->update();
}

void CTabListViewEx::ShowCheckBoxes(bool show)
{
    m_checkBoxes = show;
    viewport()->update();
}

bool CTabListViewEx::IsDynamicRow(int row) const
{
    const QString text = GetRowText(row);
    // Whole cells are compared: "1\tdynamic\t5" is dynamic, while a cell "dynamically" is not.
    for (const QStringView cell : QStringView(text).split(u'\t'))
        if (cell == QLatin1String("dynamic"))
            return true;
    return false;
}

// ---- Engine notifications -----------------------------------------------------------------------

void CTabListViewEx::OnDefinitionLoaded()
{
    // The reset around the new column count makes the view read the new columns and every row
    // again.
    m_model->beginReset();
    m_nColumns = m_engine.GetColumnCount();
    m_model->endReset();
    const auto &columns = m_engine.Definition().m_columns;
    // A column opens at least as wide as its heading.
    for (int i = 0; i < columns.size(); ++i)
        header()->resizeSection(i, qMax(columns[i].width, header()->sectionSizeHint(i)));
    m_cxStateImageOffset = kPictureSize;
}

void CTabListViewEx::OnRowsAboutToBeCleared()
{
    // Stopped before the reset so no flush runs between the engine clearing its rows and endReset.
    m_flushTimer.stop();
    m_model->beginReset();
}

void CTabListViewEx::OnRowsCleared()
{
    m_model->endReset();
}

void CTabListViewEx::OnRowAboutToBeInserted(int row)
{
    // An insert at the current end, where row equals the count before the insert, is an append and
    // is batched; any other position flushes first so the model's row numbers match the engine's.
    m_appending = row == m_engine.GetRowCount();
    if (m_appending)
        return;
    ShowWaitingRows();
    m_model->beginInsert(row);
}

void CTabListViewEx::OnRowInserted(int row)
{
    (void)row;
    if (!m_appending) {
        m_model->endInsert();
        return;
    }
    m_model->append();
    if (!m_flushTimer.isActive())
        m_flushTimer.start(RowsFillView() ? kHiddenRowsInterval : kShownRowsInterval);
}

// Rows appended now fall below the visible area: the shown rows reach its bottom edge.
bool CTabListViewEx::RowsFillView() const
{
    const int height = viewport()->height();
    // A valid index at the bottom pixel row of the viewport means the shown rows reach its bottom
    // edge; a viewport of height 0 counts as not full.
    return height > 0 && indexAt(QPoint(1, height - 1)).isValid();
}

void CTabListViewEx::ShowWaitingRows()
{
    m_flushTimer.stop();
    m_model->flush();
}

void CTabListViewEx::OnRowReplaced(int row)
{
    ShowWaitingRows();
    m_model->changed(row);
}

void CTabListViewEx::OnRowAboutToBeRemoved(int row)
{
    ShowWaitingRows();
    m_model->beginRemove(row);
}

void CTabListViewEx::OnRowRemoved(int row)
{
    (void)row;
    m_model->endRemove();
}

void CTabListViewEx::OnCheckChanged(int row)
{
    ShowWaitingRows();
    m_model->changed(row);
}

void CTabListViewEx::OnRowEdited(int row)
{
    ShowWaitingRows();
    if (selectionModel())
        selectionModel()->select(m_model->index(row, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The edited row is selected and scrolled into view.
    scrollTo(m_model->index(row, 0));
}

// ---- Drawing, tips, check boxes -----------------------------------------------------------------

QString CTabListViewEx::FitCellText(const QFont &font, const QString &text, int width, int margin)
{
    if (text.isEmpty())
        return text;
    // A printing character is at least a pixel wide, so no more characters than the width has
    // pixels can be shown: only those are laid out, once, however long the cell (a run of
    // zero-width marks is cut sooner than it had to be).
    qsizetype count = std::min<qsizetype>(text.size(), qsizetype(std::max(0, width - margin)) + 1);
    // Keeps a surrogate pair whole by stopping before its high half.
    if (count < text.size() && count > 1 && text.at(count - 1).isHighSurrogate())
        --count;
    QTextLayout layout(text.left(count), font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    // The text fits only when all of it was laid out and its width plus the margin is within the
    // width.
    if (count == text.size() && qRound(line.naturalTextWidth()) + margin <= width)
        return text;
    // The longest start, down to one character, that leaves room for the dots.
    const int limit = width - margin - QFontMetrics(font).horizontalAdvance(QStringLiteral("..."));
    qsizetype low = 1;
    qsizetype high = count;
    // Binary search for the largest start whose end position is within the limit; low never goes
    // below 1, so at least one character is kept even when the limit is negative.
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (qRound(line.cursorToX(int(mid))) <= limit)
            low = mid;
        else
            high = mid - 1;
    }
    return text.left(low) + QStringLiteral("...");
}

int CTabListViewEx::CellFromPoint(const QPoint &point, QRect *cell, int *column) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return -1;
    // Points past the viewport's right edge are not in a cell.
    if (point.x() > viewport()->width())
        return -1;
    QRect r = visualRect(index);
    // The cell is cut at the visible width, so the tip's fit test uses the visible part only.
    if (r.right() > viewport()->width())
        r.setRight(viewport()->width());
    if (cell)
        *cell = r;
    if (column)
        *column = index.column();
    return index.row();
}

void CTabListViewEx::DrawGrid(QPainter &painter)
{
    const QColor colour(0, 0, 255);
    painter.setPen(QPen(colour, 0));
    // Lines one pixel wide. Where a pixel is a pixel they are filled as rectangles, the same
    // pixels at a fraction of the cost of a pen's (the grid is painted with every batch of a walk).
    const bool filled = painter.device() && painter.device()->devicePixelRatioF() == 1.0;
    const auto line = [&](int x1, int y1, int x2, int y2) {
        if (filled)
            painter.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), colour);
        else
            painter.drawLine(x1, y1, x2, y2);
    };
    const int height = viewport()->height();
    const int width = viewport()->width();
    const int rows = m_engine.GetRowCount();
    // Rows have uniform height, so the first row's height gives the pitch.
    const int pitch = rows > 0 ? rowHeight(m_model->index(0, 0)) : 0;
    // Rows per page; a window shorter than one row draws no row lines.
    const int perPage = pitch > 0 ? height / pitch : 0;
    int end = height;
    int visible = 0;
    if (perPage > 0) {
        const QModelIndex first = indexAt(QPoint(1, 1));
        const int firstRow = first.isValid() ? first.row() : 0;
        visible = std::max(0, std::min(perPage, rows - firstRow));
        // On a last page shorter than the window the column lines stop at the last row; for
        // example, pitch 20 and height 200 give 10 per page, and first row 95 of 100 gives 5
        // visible rows and an end of 100.
        if (visible * pitch < height && firstRow + visible >= rows)
            end = visible * pitch;
    }
    int x = -horizontalOffset();
    for (int c = 0; c < header()->count(); ++c) {
        x += header()->sectionSize(c);
        if (x >= width)
            break;
        // Each line sits on the last pixel of its column; drawing stops at the first boundary at
        // or past the viewport's width.
        line(x - 1, 0, x - 1, end);
    }
    for (int i = 1; i <= visible; ++i)
        line(0, i * pitch - 1, width, i * pitch - 1);
}

void CTabListViewEx::paintEvent(QPaintEvent *e)
{
    CBaseTabListViewEx::paintEvent(e);
    QPainter painter(viewport());
    DrawGrid(painter);
}

bool CTabListViewEx::event(QEvent *e)
{
    return CBaseTabListViewEx::event(e);
}

bool CTabListViewEx::viewportEvent(QEvent *e)
{
    // The cell tip replaces the ordinary tool tip.
    if (e->type() == QEvent::ToolTip)
        return true;
    return CBaseTabListViewEx::viewportEvent(e);
}

void CTabListViewEx::mousePressEvent(QMouseEvent *e)
{
    m_wndListTip.Hide();
    const QModelIndex index = indexAt(e->position().toPoint());
    if (m_checkBoxes && index.isValid() && e->button() == Qt::LeftButton) {
        const QRect r = visualRect(m_model->index(index.row(), 0));
        // A click within the first 16 pixels of column 0, on a row with a check state, toggles it
        // and skips the base handling, so the selection does not change.
        if (e->position().x() < r.left() + kPictureSize
            && m_engine.GetCheckState(index.row()) != ROW_CHECK_NONE) {
            m_engine.ToggleCheck(index.row());
            return;
        }
    }
    CBaseTabListViewEx::mousePressEvent(e);
}

void CTabListViewEx::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    if (m_wndListTip.isVisible() && !m_wndListTip.ShownCell().contains(p))
        m_wndListTip.Hide();
    // Tips show only while the view has focus; scrollContentsBy takes focus so they show after
    // scrolling.
    if (hasFocus() && !m_wndListTip.isVisible()) {
        QRect cell;
        int column = 0;
        const int row = CellFromPoint(p, &cell, &column);
        if (row >= 0)
            m_wndListTip.Show(cell, DisplayCellText(row, column), column == 0 ? 2 : 6);
    }
    CBaseTabListViewEx::mouseMoveEvent(e);
}

void CTabListViewEx::keyPressEvent(QKeyEvent *e)
{
    m_wndListTip.Hide();
    CBaseTabListViewEx::keyPressEvent(e);
}

void CTabListViewEx::scrollContentsBy(int dx, int dy)
{
    if (!hasFocus())
        setFocus();
    m_wndListTip.Hide();
    CBaseTabListViewEx::scrollContentsBy(dx, dy);
}

void CTabListViewEx::closeEvent(QCloseEvent *e)
{
    // Saved on close; the destructor's later call returns at once.
    SaveWidths();
    CBaseTabListViewEx::closeEvent(e);
}

void CTabListViewEx::SaveWidths()
{
    if (m_widthsSaved)
        return;
    QList<int> widths;
    for (int i = 0; i < m_nColumns; ++i)
        widths << header()->sectionSize(i);
    // A failed write leaves the flag unset, so the destructor tries again.
    if (m_engine.WriteWidths(widths))
        m_widthsSaved = true;
}
