/*
 * Runs the modem watch window: a frame holding a toolbar, a KVT filter combo and status panes
 * around a tree view of the modems a CTV device reports. CModemWatchItemModel adapts
 * CModemWatchModel to Qt's item model, turning its row notifications into begin/end calls and
 * running its queued work in time slices from a zero-interval timer. The view connects to the
 * device on first update, queues each modem list for merging and filling, and posts itself the row
 * count when filling ends, which clears the busy state and applies any pending upstream choice.
 * Commands reach the view through the frame, which checks them against the view's rules. Opening a
 * selected modem runs an asynchronous SNMP get of its role, then of its type, before showing it in
 * the concise bar or a window; deleting inactive modems is one SET whose outcome reaches the view
 * through a hidden DeleteOwner.
 */
#include "modems/modemwatch.h"

#include "comm/oiddict.h"
#include "comm/snmputility.h"
#include "modems/cmconciseviewbar.h"
#include "modems/cmdoc.h"
#include "modems/cmmultipage.h"
#include "modems/cmmultisetobj.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/statusline.h"
#include "platform/strings.h"
#include "shell/configmenuview.h"
#include "device/ctvobj.h"
#include "device/datacollectionmgr.h"
#include "shell/mainfrm.h"
#include "shell/tvmapp.h"
#include "snmpui/snmpformview.h"
#include "snmpui/sortheaderctrl.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

namespace {

const QStringList kHeadings = {QStringLiteral("Cable Modem MAC Address"), QStringLiteral("IP Address"),
                               QStringLiteral("Registration State "), QStringLiteral("Connected to Upstream Channel"),
                               QStringLiteral("Customer Name"), QStringLiteral("Customer Address")};
// Minimum widths in pixels, in heading order; the view widens a column whose texts need more.
constexpr std::array<int, 6> kWidths{170, 120, 130, 170, 170, 170};
// The object the delete SET writes its clean value to.
const QString kDeleteObject = QStringLiteral("teskCableCmtsCmStatusTableClean");

bool isOperationCommand(int id)
{
    // The commands that open the multi-modem page; the default case of IsCommandEnabled enables
    // only these.
    return id == kCmdCmMultiDownload || id == kCmdCmMultiReboot || id == kCmdCmMultiUsr || id == kCmdCmMultiSnmp
           || id == kCmdCmMultiUcc;
}

// The row pictures: a modem, two-way ones with an aerial, coloured by how far registration got.
QList<QIcon> rowPictures()
{
    // Built on the first call and kept; later calls return the same twelve icons.
    static QList<QIcon> icons;
    if (!icons.isEmpty())
        return icons;
    const std::array<QColor, 12> colours{QColor(0x80, 0x80, 0x80), QColor(0x80, 0x80, 0x80), QColor(0xD0, 0x20, 0x20),
                                         QColor(0xF2, 0xC8, 0x4B), QColor(0x30, 0xC0, 0x30), QColor(0x2F, 0x5F, 0xBF),
                                         QColor(0xD0, 0x20, 0x20), QColor(0x30, 0xC0, 0x30), QColor(0x80, 0x80, 0x80),
                                         QColor(0xE0, 0x70, 0x20), QColor(0x80, 0x10, 0x10), QColor(0x80, 0x80, 0x80)};
    for (int i = 0; i < 12; ++i) {
        QPixmap pixmap(32, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setPen(Qt::black);
        p.setBrush(colours[std::size_t(i)]);
        p.drawRect(4, 6, 22, 8);
        // Indices 0, 6 and 7 are drawn without the aerial line.
        const bool twoWay = i >= 1 && i != 6 && i != 7;
        if (twoWay)
            p.drawLine(22, 6, 26, 1);
        p.setBrush(Qt::black);
        p.drawRect(7, 9, 2, 2);
        icons << QIcon(pixmap);
    }
    return icons;
}

// The "Delete inactive" SET's owner: its outcome (and only its own) reaches the view.
class DeleteOwner : public QWidget, public MessageTarget
{
public:
    // Hidden: it exists only to receive the SET's messages.
    DeleteOwner(QWidget *parent, std::function<void(UINT, WPARAM)> told) : QWidget(parent), m_told(std::move(told))
    {
        hide();
    }
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM) override
    {
        // Every message is passed on; OnDeleteOutcome drops it when no delete is under way.
        m_told(msg, wParam);
        return 0;
    }

private:
    std::function<void(UINT, WPARAM)> m_told;
};

} // namespace

QIcon RowPicture(int image)
{
    // An index outside 0 to 11 gives an empty icon.
    return rowPictures().value(image);
}

// ---- CModemWatchItemModel -----------------------------------------------------------------------

CModemWatchItemModel::CModemWatchItemModel(CModemWatchModel &model, QObject *parent)
    : QAbstractTableModel(parent), m_model(model), m_pump(new QTimer(this))
{
    // With interval 0 a slice runs on each pass of the event loop, so input and painting get their
    // turn between slices.
    m_pump->setInterval(0);
    connect(m_pump, &QTimer::timeout, this, &CModemWatchItemModel::RunSlice);
    // The model reports row changes and queued work to this adapter; the destructor detaches it
    // again.
    m_model.SetObserver(this);
}

CModemWatchItemModel::~CModemWatchItemModel()
{
    m_model.SetObserver(nullptr);
}

int CModemWatchItemModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_model.RowCount();
}

int CModemWatchItemModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : CModemWatchModel::ColumnCount;
}

QVariant CModemWatchItemModel::data(const QModelIndex &index, int role) const
{
    // Also guards against a row that the model no longer has.
    if (!index.isValid() || index.row() >= m_model.RowCount())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole: return m_model.Cell(row, index.column());
    case Qt::DecorationRole: return index.column() == 0 ? QVariant(RowPicture(m_model.RowAt(row).image)) : QVariant();
    case Qt::CheckStateRole:
        return index.column() == 0 ? QVariant(m_model.IsTicked(row) ? Qt::Checked : Qt::Unchecked) : QVariant();
    default: return {};
    }
}

bool CModemWatchItemModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    // Any state but Checked, partially checked included, unticks the row.
    m_model.SetTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags CModemWatchItemModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant CModemWatchItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return kHeadings.value(section);
    return {};
}

// The model's paired notifications map onto Qt's begin and end calls, so the model must send them
// in pairs around each change.
void CModemWatchItemModel::OnRowsAboutToBeReset()
{
    beginResetModel();
}

void CModemWatchItemModel::OnRowsReset()
{
    endResetModel();
}

void CModemWatchItemModel::OnRowsAboutToBeInserted(int first, int last)
{
    beginInsertRows({}, first, last);
}

void CModemWatchItemModel::OnRowsInserted(int, int)
{
    endInsertRows();
}

void CModemWatchItemModel::OnRowsAboutToBeRemoved(int first, int last)
{
    beginRemoveRows({}, first, last);
}

void CModemWatchItemModel::OnRowsRemoved(int, int)
{
    endRemoveRows();
}

void CModemWatchItemModel::OnRowChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, CModemWatchModel::ColumnCount - 1));
}

void CModemWatchItemModel::OnRowsAboutToBeSorted()
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Rows move in a sort, so each persistent index is remembered by the MAC in column 0 of its
    // row, which still finds the modem afterwards.
    m_persistent = persistentIndexList();
    m_persistentMacs.clear();
    for (const QModelIndex &i : std::as_const(m_persistent))
        m_persistentMacs << m_model.Cell(i.row(), 0);
}

void CModemWatchItemModel::OnWorkQueued()
{
    // Restarting a running timer is skipped, so workStarted is sent once for each run of work.
    if (m_pump->isActive())
        return;
    m_pump->start();
    emit workStarted();
}

void CModemWatchItemModel::RunSlice()
{
    // Work returns false while work is left; the timer keeps running and the next slice continues.
    if (!m_model.Work(QDeadlineTimer(kSliceMs)))
        return;
    m_pump->stop();
    emit idle();
}

void CModemWatchItemModel::OnFilled(int count, bool empty)
{
    emit filled(count, empty);
}

void CModemWatchItemModel::OnRowsSorted()
{
    QModelIndexList to;
    for (qsizetype i = 0; i < m_persistent.size(); ++i) {
        // A modem that is gone after the sort gets an invalid index, which drops that persistent
        // index.
        const int row = m_model.FindRow(m_persistentMacs[i]);
        to << (row < 0 ? QModelIndex() : index(row, m_persistent[i].column()));
    }
    changePersistentIndexList(m_persistent, to);
    m_persistent.clear();
    m_persistentMacs.clear();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- CModemWatchFrm -----------------------------------------------------------------------------

CModemWatchFrm::CModemWatchFrm(QWidget *parent) : CTVMFrame(parent) {}

CModemWatchFrm::~CModemWatchFrm() = default;

QWidget *CModemWatchFrm::OnCreateClient()
{
    m_body = new QMainWindow(this);
    // As a plain widget the inner main window sits inside the frame and gives it toolbar, dock and
    // status bar areas.
    m_body->setWindowFlags(Qt::Widget);
    m_body->setDockNestingEnabled(false);

    m_toolBar = new CCustomNotifyToolBar(QStringLiteral("Tools"), m_body);
    setControlId(m_toolBar, kToolBarId);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_body->addToolBar(Qt::TopToolBarArea, m_toolBar);
    AddToolCommand(CModemWatchView::GetCmConfiguration);
    AddToolCommand(CModemWatchView::GetDetailedCmInfo);
    m_toolBar->addSeparator();
    m_combo = new QComboBox(m_toolBar);
    setControlId(m_combo, kKvtComboId);
    m_combo->setToolTip(loadString(kKvtComboId));
    m_combo->setMinimumWidth(70);
    m_combo->setMinimumContentsLength(22);
    m_combo->setMaxVisibleItems(8);
    QFont bold = m_combo->font();
    bold.setBold(true);
    m_combo->setFont(bold);
    m_toolBar->addWidget(m_combo);
    // The drop-down list's choice reaches the active view as the toolbar's notification.
    connect(m_combo, &QComboBox::activated, this, [this] {
        // The combo's id goes in the low 16 bits and CBN_SELENDOK in the high 16, as
        // OnToolbarWndNotify unpacks them.
        m_toolBar->OnCommand(WPARAM(kKvtComboId) | (WPARAM(CModemWatchView::CBN_SELENDOK) << 16),
                             reinterpret_cast<LPARAM>(m_combo));
    });
    m_toolBar->addSeparator();
    for (int id : {CModemWatchView::Refresh, CModemWatchView::DownloadSoftware, CModemWatchView::RebootCms,
                   CModemWatchView::IssueUsrMessage, CModemWatchView::ChangeSnmpSettings, CModemWatchView::MoveUpstream,
                   CModemWatchView::DeleteInactiveCms})
        AddToolCommand(id);

    auto *status = new QStatusBar(m_body);
    for (int i = 0; i < 4; ++i) {
        // The first pane takes any report whole, in its tool tip; the others have their own widths.
        auto *pane = i == 0 ? new StatusPane(status) : new QLabel(status);
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        m_panes << pane;
    }
    // Pane 1 carries the scrolling caption; its width is fixed at 54 spaces so the scrolling never
    // resizes the bar.
    m_panes[1]->setMinimumWidth(m_panes[1]->fontMetrics().horizontalAdvance(QString(54, QLatin1Char(' '))));
    m_panes[1]->setMaximumWidth(m_panes[1]->minimumWidth());
    m_panes[2]->setMinimumWidth(m_panes[2]->fontMetrics().horizontalAdvance(QStringLiteral("  ")));
    m_panes[3]->setText(QStringLiteral("SCRL"));
    QPalette green = m_panes[3]->palette();
    green.setColor(QPalette::WindowText, QColor(0, 255, 0));
    m_panes[3]->setPalette(green);
    status->addWidget(m_panes[0], 1);
    for (int i = 1; i < 4; ++i)
        status->addPermanentWidget(m_panes[i]);
    m_body->setStatusBar(status);
    followMessageInToolTip(status);
    m_marqueeTimer = new QTimer(this);
    // The caption moves one character every 200 ms.
    m_marqueeTimer->setInterval(200);
    connect(m_marqueeTimer, &QTimer::timeout, this, [this] { ScrollMarquee(); });

    m_view = new CModemWatchView(this, m_body);
    m_body->setCentralWidget(m_view);
    setWidget(m_body);
    resize(1180, 520);
    m_view->OnInitialUpdate();
    return m_body;
}

void CModemWatchFrm::AddToolCommand(int id)
{
    // A picture per button; the command's texts are its caption, which is also its tool tip, and
    // its status text.
    static const QMap<int, QStyle::StandardPixmap> pictures = {
        {CModemWatchView::GetCmConfiguration, QStyle::SP_FileDialogInfoView},
        {CModemWatchView::GetDetailedCmInfo, QStyle::SP_FileDialogDetailedView},
        {CModemWatchView::Refresh, QStyle::SP_BrowserReload},
        {CModemWatchView::DownloadSoftware, QStyle::SP_ArrowDown},
        {CModemWatchView::RebootCms, QStyle::SP_MediaSkipBackward},
        {CModemWatchView::IssueUsrMessage, QStyle::SP_MessageBoxInformation},
        {CModemWatchView::ChangeSnmpSettings, QStyle::SP_FileDialogContentsView},
        {CModemWatchView::MoveUpstream, QStyle::SP_ArrowRight},
        {CModemWatchView::DeleteInactiveCms, QStyle::SP_TrashIcon},
    };
    QAction *action = AddCommand(id, m_toolBar);
    action->setIcon(style()->standardIcon(pictures.value(id, QStyle::SP_CustomBase)));
}

QWidget *CModemWatchFrm::GetActiveView() const
{
    return m_view.data();
}

bool CModemWatchFrm::IsCommandEnabled(int id) const
{
    return m_view && m_view->IsCommandEnabled(id);
}

void CModemWatchFrm::OnCommand(int id)
{
    // After the command, enabled states are refreshed whether or not it ran.
    if (m_view && IsCommandEnabled(id))
        m_view->OnCommand(id);
    UpdateCommands();
}

void CModemWatchFrm::SetStatusText(int pane, const QString &text)
{
    if (pane < 0 || pane >= m_panes.size())
        return;
    m_panes[pane]->setText(text);
    // Painted at once, so a report shows even before control returns to the event loop.
    m_panes[pane]->repaint();
}

QString CModemWatchFrm::GetStatusText(int pane) const
{
    return pane >= 0 && pane < m_panes.size() ? m_panes[pane]->text() : QString();
}

void CModemWatchFrm::ShowCaption()
{
    const CTVMDoc *doc = GetDocument();
    m_marquee = QStringLiteral("CMTS IP Address : ") + (doc ? doc->GetDeviceAddress() : QString());
    // A new caption starts from the beginning of its track.
    m_marqueeOffset = 0;
    ScrollMarquee();
    m_marqueeTimer->start();
}

QString CModemWatchFrm::GetCaptionText() const
{
    return m_marquee;
}

void CModemWatchFrm::ScrollMarquee()
{
    if (m_panes.size() < 2 || m_marquee.isEmpty())
        return;
    // The text runs from right to left through the pane, then comes back in.
    const QString track = QString(30, QLatin1Char(' ')) + m_marquee + QString(4, QLatin1Char(' '));
    // Example: a caption of 20 characters makes a 54-character track; the offset runs 1, 2 … 53,
    // 0, and the pane shows the track from the offset with the skipped start wrapped onto its end.
    m_marqueeOffset = (m_marqueeOffset + 1) % int(track.size());
    m_panes[1]->setText((track.mid(m_marqueeOffset) + track.left(m_marqueeOffset)));
}

void CModemWatchFrm::BeginWaitCursor()
{
    // m_busy lets UpdateCursor act only when the wanted state differs from the shown one.
    m_busy = true;
    if (m_body)
        m_body->setCursor(Qt::WaitCursor);
}

void CModemWatchFrm::EndWaitCursor()
{
    m_busy = false;
    if (m_body)
        m_body->unsetCursor();
}

void CModemWatchFrm::ShowCmInConciseBar(const CCmEntry *entry)
{
    if (!m_body || !entry)
        return;
    // Made when first shown: its pages ask the dictionary for every value they read.
    if (!m_bar) {
        m_bar = new CCmConciseViewBar(m_body);
        m_body->addDockWidget(Qt::BottomDockWidgetArea, m_bar);
    }
    m_bar->SetWatchView(m_view.data());
    m_bar->show();
    m_bar->ShowCm(entry);
}

void CModemWatchFrm::HideConciseBar()
{
    if (m_bar && m_bar->isVisible())
        m_bar->hide();
}

bool CModemWatchFrm::IsConciseBarVisible() const
{
    return m_bar && !m_bar->isHidden();
}

void CModemWatchFrm::RefillKvtCombo()
{
    // Fills once: a combo that already has entries is left alone, keeping the operator's choice.
    if (!m_combo || m_combo->count() > 0)
        return;
    auto *doc = qobject_cast<CCmDoc *>(GetDocument());
    QList<quint32> indices;
    if (doc)
        doc->GetUpstreamChannelIndices(indices);
    m_combo->addItem(QStringLiteral("All KVTs"));
    // Entry i, counted from 1, stands for the i-th upstream index, the order in which
    // OnToolbarWndNotify reads m_upstreamIndices.
    for (quint32 index : std::as_const(indices))
        m_combo->addItem(QStringLiteral("KVT - Slot %1 Channel %2")
                             .arg(SlotFromUpstreamIndex(int(index)))
                             .arg(ChannelFromUpstreamIndex(int(index))));
    m_combo->setCurrentIndex(0);
}

void CModemWatchFrm::SelectKvt(int index)
{
    if (!m_combo)
        return;
    // An index out of range falls back to entry 0, all KVTs.
    m_combo->setCurrentIndex(index >= 0 && index < m_combo->count() ? index : 0);
}

int CModemWatchFrm::GetKvtSelection() const
{
    // Without a combo or a current entry the choice counts as 0, all KVTs.
    return m_combo && m_combo->currentIndex() >= 0 ? m_combo->currentIndex() : 0;
}

// ---- CModemWatchView ----------------------------------------------------------------------------

CModemWatchView::CModemWatchView(CModemWatchFrm *frame, QWidget *parent) : QTreeView(parent), m_frame(frame)
{
    setHeader(new CSortHeaderCtrl(this));
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(32, 16));
    QPalette pal = palette();
    ShowSelectionAlways(pal);
    setPalette(pal);
    m_adapter = new CModemWatchItemModel(m_model, this);
    setModel(m_adapter);
    // Each column at least as wide as its heading and its longest kind of text.
    const QFontMetrics fm(font());
    const QStringList longest = {QStringLiteral("00:00:00:00:00:00"), QStringLiteral("255.255.255.255"),
                                 QStringLiteral("Registration Complete"), QStringLiteral("Slot Number : 99 Channel : 9  "),
                                 QString(), QString()};
    // room is the width of two zeros, the margin each column gets.
    const int room = 2 * fm.horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < CModemWatchModel::ColumnCount; ++c) {
        // The heading needs three margins, its longest text one; the two customer columns have no
        // sample text, so their heading decides. Column 0 also adds the icon, the check box and a
        // margin.
        int width = std::max(fm.horizontalAdvance(kHeadings[c]) + 3 * room, fm.horizontalAdvance(longest[c]) + room);
        if (c == 0)
            width += iconSize().width() + style()->pixelMetric(QStyle::PM_IndicatorWidth) + room;
        setColumnWidth(c, std::max(kWidths[std::size_t(c)], width));
    }
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // The sort is queued and runs later in slices.
        m_model.QueueClickColumn(column);
        SortArrow();
    });
    connect(m_adapter, &CModemWatchItemModel::filled, this, &CModemWatchView::OnFilled);
    // Work that takes over half a second shows the wait cursor until it is done.
    m_slowTimer = new QTimer(this);
    m_slowTimer->setSingleShot(true);
    m_slowTimer->setInterval(500);
    connect(m_slowTimer, &QTimer::timeout, this, [this] {
        // Whether the work is still running is read only when the half second is up.
        m_slowWork = m_model.IsBusy();
        UpdateCursor();
    });
    connect(m_adapter, &CModemWatchItemModel::workStarted, m_slowTimer, qOverload<>(&QTimer::start));
    connect(m_adapter, &CModemWatchItemModel::idle, this, [this] {
        m_slowTimer->stop();
        m_slowWork = false;
        UpdateCursor();
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { ShowSelectedCmInConciseBar(); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (m_frame)
            m_frame->CommandStateChanged();
    });

    // A session that fails to start is reported; discovery makes its own session later.
    m_session = std::make_unique<Snmp>(m_sessionStatus);
    if (m_sessionStatus != SNMP_CLASS_SUCCESS)
        messageBox(this, QStringLiteral("ModemWatch Error :Low on System Resources \n Unable to start SNMP operations. "));
    m_deleteOwner = new DeleteOwner(this, [this](UINT msg, WPARAM wParam) { OnDeleteOutcome(msg, wParam); });
}

CModemWatchView::~CModemWatchView()
{
    m_session.reset();
    m_deleteRequest.reset();
    m_model.SetObserver(nullptr);
}

void CModemWatchView::Status(const QString &text)
{
    if (m_frame)
        m_frame->SetStatusText(0, text);
}

void CModemWatchView::SortArrow()
{
    const int column = m_model.SortColumn();
    // Columns from NameColumn on get no sort arrow.
    if (column < CModemWatchModel::NameColumn)
        static_cast<CSortHeaderCtrl *>(header())->SetSortImage(column, m_model.IsAscending(column));
}

void CModemWatchView::ConnectToDevice()
{
    // Rows are cleared before the device is looked up, so a missing device leaves an empty view.
    m_model.Clear();
    m_doc = m_frame ? qobject_cast<CCmDoc *>(m_frame->GetDocument()) : nullptr;
    m_device = m_doc ? m_doc->GetCtvObject() : nullptr;
    if (!m_device) {
        messageBox(this, QStringLiteral(" There are no Cable Tovrinhublines available"));
        return;
    }
    m_doc->SetDeviceAddress(m_device->GetIPAddress());
    m_doc->SetCommunity(m_device->GetRwCommunity());
}

void CModemWatchView::OnInitialUpdate()
{
    ConnectToDevice();
    if (!m_device || !m_frame)
        return;
    // The lookup keeps the document found here.
    m_model.SetCustomerLookup([doc = m_doc](const QString &mac, CCustomer &out) {
        return doc && doc->LookupCustomer(mac, out);
    });
    m_frame->ShowCaption();
    m_frame->RefillKvtCombo();
    m_doc->GetUpstreamChannelIndices(m_upstreamIndices);
    // Filter 0 shows every modem, as entry 0 of the combo does.
    m_model.SetFilter(0);
    Status(QStringLiteral("Getting information about connected Cable Modems from the CMTS...."));
    // Not ready until the count arrives, so Refresh stays disabled in the meantime.
    m_model.SetReady(false);
    UpdateCursor();
    // A poll under way holds only the rows received so far: the last completed one is shown.
    const CCmtsCmDataCollectionMgr *collector = m_device->CmCollector();
    MergeAndFill(collector && collector->IsPolling() ? m_device->SnapshotList() : m_device->CmList());
    // UniqueConnection keeps a second OnInitialUpdate from connecting the handlers twice.
    connect(m_device, &CCtvObject::modemListChanged, this, &CModemWatchView::OnCollectionDone, Qt::UniqueConnection);
    connect(m_device, &CCtvObject::modemPollTimedOut, this, &CModemWatchView::OnCollectionTimeout,
            Qt::UniqueConnection);
}

void CModemWatchView::MergeAndFill(const QList<CCmEntry> &modems)
{
    // The merge and fill run in slices; the count follows when they are done (OnFilled).
    Status(QStringLiteral("Received information from CTV. Updating the Modem View..."));
    m_model.QueueUpdate(modems);
}

void CModemWatchView::Fill()
{
    m_model.QueueFill();
}

void CModemWatchView::OnFilled(int count, bool empty)
{
    if (empty)
        Status(QStringLiteral("There are no modems currently registered with the CMTS"));
    SortArrow();
    // Counts posted but not yet handled counts; OnCmListCount takes one off.
    ++m_countsPosted;
    // Handled by windowProc on a later pass of the event loop, not inside this call.
    postMessage(this, WM_CM_LIST_COUNT, WPARAM(count), 0);
}

void CModemWatchView::UpdateCursor()
{
    if (!m_frame)
        return;
    const bool wait = !m_model.IsReady() || m_slowWork;
    if (wait == m_frame->IsBusy())
        return;
    if (wait)
        m_frame->BeginWaitCursor();
    else
        m_frame->EndWaitCursor();
}

LRESULT CModemWatchView::windowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CM_LIST_COUNT: return OnCmListCount(int(wParam));
    case WM_OPEN_CM_BY_MAC:
        // wParam carries a pointer to the MAC text, which must still be alive when this runs; 0 is
        // ignored.
        return wParam ? OnOpenCmByMac(*reinterpret_cast<const QString *>(wParam)) : 1;
    case WM_SELECT_UPSTREAM: return OnSelectUpstream(int(wParam), int(lParam));
    case WM_SECTOOLBARWNDNOTIFY: return OnToolbarWndNotify(wParam, lParam);
    // The command id is the low 16 bits.
    case WM_COMMAND: OnCommand(int(wParam & 0xFFFF)); return 0;
    default: return 0;
    }
}

LRESULT CModemWatchView::OnCollectionDone()
{
    if (!m_device)
        return 1;
    // The new list is being merged, so the view is busy again until its count arrives.
    m_model.SetReady(false);
    UpdateCursor();
    if (m_frame)
        m_frame->CommandStateChanged();
    MergeAndFill(m_device->CmList());
    return 1;
}

LRESULT CModemWatchView::OnCollectionTimeout()
{
    // A time-out ends the wait; the rows from before stay.
    m_model.SetReady(true);
    // An answered poll that gave no whole list (a table cut off, an error): the rows stay, as after
    // a time-out, but the status tells what the CTV answered.
    const QString fault = m_device ? m_device->ModemPollFault() : QString();
    if (fault.isEmpty())
        Status(QStringLiteral("Timed out while communicating to the CTV at : ") + StatusTime(QTime::currentTime()));
    else
        Status(fault);
    UpdateCursor();
    if (m_frame)
        m_frame->CommandStateChanged();
    return 1;
}

LRESULT CModemWatchView::OnCmListCount(int count)
{
    // Never below zero, even for a count that was not posted by OnFilled.
    m_countsPosted = std::max(0, m_countsPosted - 1);
    // Rows of a poll the CTV answered without a whole list (a table cut off, an error): its report
    // stands in for the count.
    const QString fault = m_device ? m_device->ModemPollFault() : QString();
    if (fault.isEmpty())
        Status(QStringLiteral("Last updated at ") + StatusTime(QTime::currentTime())
               + QStringLiteral("   Total Cable Modems shown : %1").arg(std::max(0, count)));
    else
        Status(fault);
    m_model.SetReady(true);
    UpdateCursor();
    if (m_frame)
        m_frame->CommandStateChanged();
    int slot = 0, channel = 0;
    // An upstream choice that came in earlier is applied now that rows exist.
    if (m_model.TakePendingSelection(slot, channel))
        OnSelectUpstream(slot, channel);
    return 1;
}

LRESULT CModemWatchView::OnSelectUpstream(int slot, int channel)
{
    const CModemWatchModel::Selection choice = m_model.SelectUpstream(slot, channel, m_upstreamIndices);
    // Any outcome other than Applied changes neither filter nor combo.
    if (choice.outcome != CModemWatchModel::Selection::Applied)
        return 0;
    m_model.SetFilter(choice.filter);
    Fill();
    if (m_frame && choice.comboIndex >= 0)
        m_frame->SelectKvt(choice.comboIndex);
    return 1;
}

LRESULT CModemWatchView::OnToolbarWndNotify(WPARAM wParam, LPARAM lParam)
{
    // Only a finished choice in the KVT combo is handled.
    if ((wParam & 0xFFFF) != WPARAM(CModemWatchFrm::kKvtComboId) || ((wParam >> 16) & 0xFFFF) != WPARAM(CBN_SELENDOK))
        return 0;
    const auto *combo = reinterpret_cast<const QComboBox *>(lParam);
    const int sel = combo ? combo->currentIndex() : 0;
    int filter = 0;
    // Example: choice 2 filters on m_upstreamIndices[1]; a choice past the end of that list shows
    // every modem.
    if (sel > 0)
        filter = sel <= m_upstreamIndices.size() ? int(m_upstreamIndices[sel - 1]) : 0;
    m_model.SetFilter(filter);
    Fill();
    return 0;
}

bool CModemWatchView::IsCommandEnabled(int id) const
{
    switch (id) {
    case GetCmConfiguration:
    case GetDetailedCmInfo: return true;
    case Refresh: return m_model.IsReady();
    // Disabled while a delete runs and when there is no document.
    case DeleteInactiveCms: return !m_deleting && m_doc;
    default: return isOperationCommand(id) && m_doc;
    }
}

void CModemWatchView::OnCommand(int id)
{
    if (!IsCommandEnabled(id))
        return;
    switch (id) {
    case GetCmConfiguration: ShowSelectedCmInConciseBar(true); return;
    case GetDetailedCmInfo: OnGetDetailedCmInfo(); return;
    case Refresh: OnRefresh(); return;
    case DeleteInactiveCms: OnDeleteInactiveCms(); return;
    default: OnMultiCmCommand(id); return;
    }
}

void CModemWatchView::OnMultiCmCommand(int command)
{
    if (!m_doc)
        return;
    CCmMultiPageInput input;
    input.ctvAddress = m_doc->GetDeviceAddress();
    input.ctvCommunity = m_doc->GetCommunity();
    input.modems = m_model.Modems();
    for (quint32 index : std::as_const(m_upstreamIndices))
        input.upstreamIndexes << int(index);
    // The settings page's changes stay with the watch's modems through later polls.
    const QPointer<CModemWatchView> self(this);
    // The page may outlive the view; after the view is gone the updater returns false.
    input.updater = [self](const CCmEntry &modem) { return self && self->UpdateCmEntry(modem); };
    RunCmMultiPage(command, this, input);
}

void CModemWatchView::OnRefresh()
{
    m_model.SetReady(false);
    UpdateCursor();
    if (m_frame)
        m_frame->CommandStateChanged();
    const CCmtsCmDataCollectionMgr *collector = m_device ? m_device->CmCollector() : nullptr;
    if (collector)
        m_device->RefreshCms();
    // A poll that could not start never ends: it counts as one that timed out.
    if (!collector || !collector->IsPolling())
        QTimer::singleShot(0, this, &CModemWatchView::OnCollectionTimeout);
}

void CModemWatchView::OnDeleteInactiveCms()
{
    if (m_deleting || !m_doc)
        return;
    if (messageBox(this, QStringLiteral("Are you sure you want to delete all the Inactive Cable Modems from the Cable Tovrinhubline ?"),
                   QString(), MB_YESNO | MB_ICONEXCLAMATION)
        != IDYES)
        return;
    // The hidden owner receives the SET's outcome messages.
    m_deleteRequest = std::make_unique<CCmMultiSetObj>(static_cast<QWidget *>(m_deleteOwner));
    m_deleteRequest->SetObjects({kDeleteObject});
    m_deleteRequest->SetCleanValue();
    m_deleteRequest->SetTarget(m_doc->GetDeviceAddress(), m_doc->GetCommunity());
    // Set before Send, so an outcome delivered during Send is still accepted.
    m_deleting = true;
    m_deleteRequest->Send();
    if (m_frame)
        m_frame->CommandStateChanged();
}

void CModemWatchView::OnDeleteOutcome(UINT msg, WPARAM wParam)
{
    // Messages when no delete is under way are dropped.
    if (!m_deleting)
        return;
    m_deleting = false;
    m_deleteRequest.reset();
    // Done with a wParam other than 1 reports success and refreshes; done with 1 reports an error;
    // any other message counts as a time-out.
    if (msg == WM_MULTISET_DONE && wParam != 1) {
        Status(QStringLiteral("Deleted Inactive Cable Modems from CTV"));
        OnRefresh();
    } else if (msg == WM_MULTISET_DONE) {
        Status(QStringLiteral("Error occurred while deleting Inactive Cable Modems from CTV"));
    } else {
        Status(QStringLiteral("Timed out while communicating to the CTV at : ") + StatusTime(QTime::currentTime()));
    }
    if (m_frame)
        m_frame->CommandStateChanged();
}

// ---- Selection ----------------------------------------------------------------------------------

bool CModemWatchView::SelectRow(const QString &mac)
{
    const int row = m_model.FindRow(mac);
    if (row < 0)
        return false;
    setCurrentIndex(m_adapter->index(row, 0));
    return true;
}

bool CModemWatchView::GetSelectedMac(QString &out)
{
    out.clear();
    const QModelIndexList rows = selectionModel()->selectedRows();
    // The MAC is read from column 0 of the first selected row.
    if (!rows.isEmpty())
        out = m_model.Cell(rows.first().row(), 0);
    if (out.isEmpty()) {
        messageBox(this, QStringLiteral("Please select a Cable Modem before proceeding with any operation."));
        return false;
    }
    return true;
}

bool CModemWatchView::GetSelectedCm(CCmEntry &out)
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return false;
    if (m_model.ModemCount() == 0) {
        messageBox(this, QStringLiteral(" There are no currently registered modems "));
        return false;
    }
    return m_model.FindCmByMac(m_model.Cell(rows.first().row(), 0), out);
}

void CModemWatchView::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter open the selected modem in the concise bar; other keys keep the tree's
    // handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ShowSelectedCmInConciseBar();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CModemWatchView::OnGetDetailedCmInfo()
{
    QString mac;
    if (!GetSelectedMac(mac))
        return;
    CCmEntry entry;
    if (!GetSelectedCm(entry)) {
        messageBox(this, QStringLiteral("Unable to find the Cable Modem details. This modem may not have \n Registered. To get current state of modem, choose the \nRefresh Modem View option and Try again"));
        return;
    }
    DiscoverCm(entry, Ending::Window);
}

void CModemWatchView::ShowSelectedCmInConciseBar(bool fromCommand)
{
    // Double-click and Enter pass false and skip this message; with no selection GetSelectedCm
    // then fails and the not-found message is shown instead.
    if (fromCommand && selectionModel()->selectedRows().isEmpty()) {
        messageBox(this, QStringLiteral("Please select a Cable Modem first to view the details."));
        return;
    }
    // Hidden before the look-up, so a failed look-up leaves the bar hidden.
    if (m_frame)
        m_frame->HideConciseBar();
    CCmEntry entry;
    if (!GetSelectedCm(entry)) {
        messageBox(this, QStringLiteral("Unable to find the Cable Modem details. This modem may not have \n Registered. To get current state of modem, choose the \nRefresh Modem View option and Try again."));
        return;
    }
    DiscoverCm(entry, Ending::Bar);
}

LRESULT CModemWatchView::OnOpenCmByMac(const QString &mac)
{
    CCmEntry entry;
    if (!m_model.FindCmByMac(mac, entry)) {
        Status(QStringLiteral("Unable to find the Cable Modem. This modem may not be currently Registered."));
        return 1;
    }
    DiscoverCm(entry, Ending::Window);
    return 1;
}

// ---- Discovery ----------------------------------------------------------------------------------

bool CModemWatchView::DiscoverCm(const CCmEntry &entry, Ending ending)
{
    // A new discovery replaces the one under way: answers to the old one are never told.
    m_discovery = Discovery();
    const int type = entry.GetModemType();
    // Types other than 0 and 1 need no discovery and are shown at once.
    if (type != 0 && type != 1) {
        ShowDiscovered(entry.GetMacAddress(), ending);
        return false;
    }
    const QString address = entry.GetIPAddress().trimmed();
    if (address.isEmpty() || address == QStringLiteral("0.0.0.0")) {
        messageBox(this, QStringLiteral("IP Address for the Cable Modem was empty"));
        return false;
    }
    if (m_roleOid.isEmpty()) {
        // Asked of the dictionary when first needed: a watch that never discovers needs neither.
        m_roleOid = Oid(GetObjectOid(QStringLiteral("docsDevCmRole"))).get_printable();
        m_typeOid = Oid(GetObjectOid(QStringLiteral("cmKorvelCmType"))).get_printable();
    }
    int status = SNMP_CLASS_SUCCESS;
    // A new session for each discovery, so answers from an older session fail the session test in
    // DiscoveryCallback.
    m_session = std::make_unique<Snmp>(status);
    m_discovery.active = true;
    m_discovery.mac = entry.GetMacAddress();
    m_discovery.ending = ending;
    m_discovery.target = ModemTarget(entry);
    Pdu role;
    role.append_vb(Vb(Oid(m_roleOid)));
    // A session that failed to start counts as a request that could not be sent.
    m_sessionStatus = status == SNMP_CLASS_SUCCESS
                          ? m_session->get(role, m_discovery.target, &CModemWatchView::DiscoveryCallback, this)
                          : status;
    if (m_sessionStatus != SNMP_CLASS_SUCCESS) {
        m_discovery.active = false;
        Status(QStringLiteral("Unable to send Request to ascertain CM device"));
        return true;
    }
    Status(QStringLiteral("Discovering the Cable Modem..."));
    return true;
}

void CModemWatchView::DiscoveryCallback(int reason, Snmp *session, Pdu &pdu, CTarget &, void *data)
{
    auto *view = static_cast<CModemWatchView *>(data);
    // Answers for another session, or after the discovery ended, are dropped.
    if (!view || session != view->m_session.get() || !view->m_discovery.active)
        return;
    if (reason == SNMP_CLASS_ASYNC_RESPONSE)
        view->OnDiscoveryResponse(pdu);
    else
        view->OnDiscovered(reason == SNMP_CLASS_TIMEOUT ? 2 : 1);
}

void CModemWatchView::OnDiscoveryResponse(const Pdu &pdu)
{
    Vb vb;
    pdu.get_vb(vb, 0);
    const QString oid = vb.get_oid().get_printable();
    const bool typeAnswer = m_discovery.askingType;
    // The answer must be for the object asked: the type while askingType is set, the role before.
    if (oid != (typeAnswer ? m_typeOid : m_roleOid)) {
        OnDiscovered(1);
        return;
    }
    if (pdu.get_error_status() != 0) {
        if (typeAnswer) {
            // The maker's type object is missing: the modem opens with the kind its role gave it.
            OnDiscovered(0);
            return;
        }
        Status(QStringLiteral("Error in response from Cable Modem"));
        OnDiscovered(1);
        return;
    }
    // An answer with no value counts as 1.
    const long long value = vb.get_raw_value().isEmpty() ? 1 : vb.get_integer_value();
    if (!typeAnswer) {
        // A cable modem answers cm(1); any other role is no modem of ours.
        if (value != 1) {
            OnDiscovered(1);
            return;
        }
        Status(QStringLiteral("Recd response from Cable Modem"));
        // The type is set to 3 as soon as the role answers; the type answer then refines it.
        m_model.UpdateCmType(m_discovery.mac, 3);
        Pdu type;
        type.append_vb(Vb(Oid(m_typeOid)));
        m_discovery.askingType = true;
        m_sessionStatus = m_session->get(type, m_discovery.target, &CModemWatchView::DiscoveryCallback, this);
        if (m_sessionStatus != SNMP_CLASS_SUCCESS) {
            m_discovery.active = false;
            Status(QStringLiteral("Unable to send Request to ascertain type of CM"));
            return;
        }
        Status(QStringLiteral("Trying to discover type of CM..."));
        return;
    }
    Status(QStringLiteral("CM type information received"));
    int type = int(value);
    // Example: an answer of 1 stores 2, 5 stores 3; values not listed are stored as they came.
    switch (value) {
    case 0: type = 4; break;
    case 1: type = 2; break;
    case 5: type = 3; break;
    case 6: type = 5; break;
    default: break;
    }
    m_model.UpdateCmType(m_discovery.mac, type);
    OnDiscovered(0);
}

void CModemWatchView::OnDiscovered(int code)
{
    // Copied before it is cleared, so the MAC and the ending survive for ShowDiscovered.
    const Discovery done = m_discovery;
    m_discovery.active = false;
    if (code == 1) {
        Status(QStringLiteral("Error occurred while discovering CM. This may not be a Korvel CM"));
        return;
    }
    if (code == 2) {
        Status(QStringLiteral("Timed out while discovering the CM"));
        return;
    }
    ShowDiscovered(done.mac, done.ending);
}

void CModemWatchView::ShowDiscovered(const QString &mac, Ending ending)
{
    CCmEntry entry;
    // A modem that left the model while discovery ran is not shown.
    if (!m_model.FindCmByMac(mac, entry))
        return;
    if (ending == Ending::Bar) {
        if (m_frame)
            m_frame->ShowCmInConciseBar(&entry);
        return;
    }
    CTVMApp *app = CTVMApp::instance();
    if (!app)
        return;
    // The application gets the modem and the device's address and community before the window
    // opens.
    app->SetCurrentCm(entry);
    if (m_device) {
        app->SetDeviceCommunity(m_device->GetRwCommunity());
        app->SetDeviceAddress(m_device->GetIPAddress());
    }
    app->OpenCmWindow();
}
