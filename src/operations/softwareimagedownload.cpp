/*
 * Builds and drives the software download dialog: two image rows whose edits show the checked
 * CSoftwareImage objects, the six-column chassis tree, a progress bar, a status line and the
 * Upgrade and Reboot buttons. Upgrade re-checks typed paths and then starts the CDownloadSequence.
 * That sequence calls back through the CDownloadHost methods here to walk the tree via m_walk,
 * fill hidden controls, send SETs and GETs on the dialog's session and send each image by TFTP.
 * The session's answers are forwarded to it, and OnSequenceEnded either closes after a cancel or
 * swaps Upgrade for Reboot.
 */
#include "operations/softwareimagedownload.h"

#include "comm/tftpclnt.h"
#include "operations/chassisops.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/strings.h"
#include "platform/wndclass.h"
#include "device/ctvobj.h"
#include "device/lqbobject.h"
#include "shell/mainfrm.h"
#include "shell/tvmapp.h"
#include "snmpui/snmpcmb.h"
#include "snmpui/snmpedit.h"
#include "snmpui/textprogressctrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Column order is relied on below: the item handlers write columns 1 to 3, and FitColumns sizes
// columns 4 and 5 from kWidestStatus.
const QStringList kHeaders = {QStringLiteral("CMTS"), QStringLiteral("Software Version"),
                              QStringLiteral("IP Address/device type"), QStringLiteral("Slot"),
                              QStringLiteral("Download Status"), QStringLiteral("Reboot Status")};

// The longest texts the sequences write into the status columns.
const QString kWidestStatus[] = {QStringLiteral("Tftp Error: File Open Failed"), QStringLiteral("Failed:Snmp Timout!!!")};

// The hidden controls bound to the session: edits, then combos.
constexpr int kHiddenEdits[] = {CDownloadSequence::kFirstRead, CDownloadSequence::kLqbSlot,
                                CDownloadSequence::kLqbStatus};
constexpr int kHiddenCombos[] = {CDownloadSequence::kRowControl, CDownloadSequence::kCtvControl,
                                 CDownloadSequence::kLqbControl};

// Null when no child carries the id or it is not a W.
template <class W>
W *control(const QWidget *dialog, int id)
{
    return qobject_cast<W *>(childById(dialog, id));
}

QString deviceTypeText(int type)
{
    switch (type) {
    case 1: return QStringLiteral("Telco Return");
    case 2: return QStringLiteral("RF Return");
    default: return QStringLiteral("Three Way");
    }
}

} // namespace

CSoftwareImageDownloadDlg::CSoftwareImageDownloadDlg(QWidget *parent, CProfileObject *view)
    : CChassisViewBaseDlg(parent, view, 0)
{
    BuildControls();
    m_download.LoadSettings();
}

CSoftwareImageDownloadDlg::~CSoftwareImageDownloadDlg() = default;

void CSoftwareImageDownloadDlg::BuildControls()
{
    setWindowTitle(QStringLiteral("Software Download to CTV and LQB"));
    auto *outer = new QVBoxLayout(this);
    AddChassisTree(this, outer);
    auto *images = new QGridLayout;
    outer->addLayout(images);
    int row = 0;
    for (auto [edit, browse, label] : {std::tuple{kCtvPath, kCtvBrowse, "CTV Image:"},
                                       std::tuple{kLqbPath, kLqbBrowse, "LQB Image:"}}) {
        images->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        auto *path = new QLineEdit(this);
        setControlId(path, edit);
        images->addWidget(path, row, 1);
        auto *button = new QPushButton(QStringLiteral("Browse...."), this);
        button->setAutoDefault(false);
        setControlId(button, browse);
        images->addWidget(button, row++, 2);
        // The edit id picks the kind, and the lambda captures it by value, so each Browse button
        // keeps its own kind after the loop.
        const auto kind = edit == kCtvPath ? CSoftwareImage::Ctv : CSoftwareImage::Lqb;
        QObject::connect(button, &QPushButton::clicked, this, [this, kind] { ChooseImage(kind); });
    }
    AddTickAllBoxes(this, outer);
    auto *progress = new CTextProgressCtrl(this);
    progress->SetRange(0, 100);
    setControlId(progress, kProgress);
    progress->hide();
    outer->addWidget(progress);
    auto *status = new QLabel(this);
    setControlId(status, kStatus);
    outer->addWidget(status);
    auto *buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    QObject::connect(AddDialogButton(this, buttons, kUpgrade, "Upgrade "), &QPushButton::clicked, this, [this] { OnUpgrade(); });
    QPushButton *reboot = AddDialogButton(this, buttons, kReboot, "Reboot");
    reboot->hide();
    QObject::connect(reboot, &QPushButton::clicked, this, [this] { OnRebootButton(); });
    AddDialogButton(this, buttons, 2, "Cancel");
    AddDialogButton(this, buttons, 1066, "&Help");
    // Never shown: the download sequence reaches them by id through SetControlText, GetControlText
    // and EnableControl, like the visible controls.
    for (int id : kHiddenEdits) {
        auto *edit = new QLineEdit(this);
        setWindowClassName(edit, "Edit");
        setControlId(edit, id);
        edit->hide();
    }
    for (int id : kHiddenCombos) {
        auto *combo = new QComboBox(this);
        setWindowClassName(combo, "ComboBox");
        setControlId(combo, id);
        combo->hide();
    }
}

int CSoftwareImageDownloadDlg::Run(int mode)
{
    // Stored before the modal run, since OnInitDialog chooses the title and buttons by it.
    m_runMode = mode;
    return DoModalEdit(nullptr, SNMP_MODE_NEW, parentWidget());
}

bool CSoftwareImageDownloadDlg::OnInitDialog()
{
    const bool ok = CChassisViewBaseDlg::OnInitDialog();
    if (m_runMode == kModeReboot) {
        setWindowTitle(QStringLiteral("Reboot"));
        control<QPushButton>(this, kUpgrade)->hide();
        control<QPushButton>(this, kReboot)->show();
        control<QPushButton>(this, kReboot)->setEnabled(true);
        SetStatusLine(QString());
    }
    control<CTextProgressCtrl>(this, kProgress)->SetRange(0, 100);
    SetProgress(0);
    ShowProgress(false);
    auto *tree = control<QTreeWidget>(this, kTree);
    AttachTree(tree);
    // Columns go in before InitTree, so the item handlers' texts for columns 1 to 3 have columns
    // to land in.
    SetupTreeColumns(tree, kHeaders);
    InitTree();
    FitColumns();
    return ok;
}

void CSoftwareImageDownloadDlg::FitColumns()
{
    // Cleared first, so an item added after this point schedules a new fit instead of being
    // ignored.
    m_fitPending = false;
    auto *tree = control<QTreeWidget>(this, kTree);
    if (!tree)
        return;
    const QFontMetrics metrics(tree->font());
    // A cell's text stands between margins on both sides.
    const int margin = 2 * tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 8;
    int total = 0;
    for (int c = 0; c < tree->columnCount(); ++c) {
        tree->resizeColumnToContents(c); // the heading's width and the widest cell's
        // Some room between one column's text and the next.
        int width = tree->columnWidth(c) + margin;
        // Columns 4 and 5 are held at least as wide as their longest status text, so a status
        // written later does not clip.
        if (c >= 4 && c - 4 < int(std::size(kWidestStatus)))
            width = qMax(width, metrics.horizontalAdvance(kWidestStatus[c - 4]) + margin);
        tree->setColumnWidth(c, width);
        total += width;
    }
    // Both frame edges and a vertical scroll bar's width are added, so every column stays visible
    // even when the list scrolls.
    tree->setMinimumWidth(total + 2 * tree->frameWidth() + tree->verticalScrollBar()->sizeHint().width());
}

void CSoftwareImageDownloadDlg::FitColumnsSoon()
{
    // Items added one after another share a single fit, run by the zero-delay timer on the next
    // pass of the event loop.
    if (m_fitPending)
        return;
    m_fitPending = true;
    QTimer::singleShot(0, this, [this] { FitColumns(); });
}

// Opened over its owner, but never with its title bar or a side off the screen.
void CSoftwareImageDownloadDlg::showEvent(QShowEvent *event)
{
    CChassisViewBaseDlg::showEvent(event);
    // Placed only on the first show; later shows keep wherever the user moved it.
    if (m_placed)
        return;
    m_placed = true;
    QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    // Before the window is framed its frame geometry may be just the client area, so the title bar
    // height is added to keep room for it.
    const QSize size = frameGeometry().size().expandedTo(geometry().size() + QSize(0, titleBar));
    QRect frame(frameGeometry().topLeft(), size);
    if (parentWidget())
        frame.moveCenter(parentWidget()->window()->frameGeometry().center());
    // Example: with room 0 to 1919 and a frame 600 wide, left 1500 becomes 1320 and -50 becomes 0;
    // a frame wider than the room is pinned to room.left by qMax.
    frame.moveLeft(qBound(room.left(), frame.left(), qMax(room.left(), room.right() + 1 - frame.width())));
    frame.moveTop(qBound(room.top(), frame.top(), qMax(room.top(), room.bottom() + 1 - frame.height())));
    move(frame.topLeft());
}

void CSoftwareImageDownloadDlg::OnDeviceItemAdded(HTREEITEM item, bool flag, CCtvObject *device)
{
    CChassisViewBaseDlg::OnDeviceItemAdded(item, flag, device);
    if (!device)
        return;
    Tree().SetItemText(item, device->GetVersionText(), 1);
    // Column 2 reads as the device address, a slash, then the return type text.
    Tree().SetItemText(item, device->GetIPAddress() + QLatin1Char('/') + deviceTypeText(device->GetDevType()), 2);
    Tree().SetItemText(item, device->GetMasterSlot(), 3);
    FitColumnsSoon();
}

void CSoftwareImageDownloadDlg::OnCardItemInserted(HTREEITEM item, CLQBObject *card, CTreeInsert insert)
{
    CChassisViewBaseDlg::OnCardItemInserted(item, card, insert);
    if (!card)
        return;
    Tree().SetItemText(item, card->GetIdent(), 1);
    Tree().SetItemText(item, QStringLiteral("NA"), 2);
    Tree().SetItemText(item, card->GetName(), 3);
    FitColumnsSoon();
}

void CSoftwareImageDownloadDlg::ChooseImage(CSoftwareImage::Kind kind)
{
    const bool ctv = kind == CSoftwareImage::Ctv;
    FileDialogCall call;
    call.filter = ctv ? QStringLiteral("DMF files (*.dmf) | *.dmf |All Files (*.*) | *.* ||")
                      : QStringLiteral("LV files (*.lv) |*.lv|All Files (*.*) |*.*||");
    call.defaultSuffix = ctv ? QStringLiteral("dmf") : QStringLiteral("lv");
    QWidget *owner = this;
    if (CTVMApp *app = CTVMApp::instance(); app && app->MainFrame())
        owner = app->MainFrame();
    // Whatever path comes back, even an empty one, goes to TakeImage; an empty one leaves this
    // kind with no image and an empty edit.
    TakeImage(ctv ? CDownloadSequence::CtvItem : CDownloadSequence::LqbItem, fileDialog(owner, call));
}

// The image at path is checked and kept open (a refusal says why); its edit shows what was taken.
void CSoftwareImageDownloadDlg::TakeImage(int kind, const QString &path)
{
    CSoftwareImage &image = Image(kind);
    image.Close();
    if (!path.isEmpty()) {
        if (const int refusal = image.Open(path))
            messageBox(this, loadString(refusal), QString(), MB_OK | MB_ICONSTOP);
    }
    // After a refusal GetPath is empty, so the edit is cleared rather than keeping the rejected
    // path.
    control<QLineEdit>(this, kind == CDownloadSequence::CtvItem ? kCtvPath : kLqbPath)->setText(image.GetPath());
}

void CSoftwareImageDownloadDlg::OnUpgrade()
{
    // A path typed by hand is checked as one chosen by the dialog.
    for (auto [id, kind] : {std::pair{kCtvPath, CDownloadSequence::CtvItem}, std::pair{kLqbPath, CDownloadSequence::LqbItem}}) {
        const QString typed = control<QLineEdit>(this, id)->text();
        // Only a changed edit is re-checked; one still showing the kept path keeps its open image
        // as it is.
        if (typed != Image(kind).GetPath())
            TakeImage(kind, typed);
    }
    // The session target is cleared before the run; AimAt sets it again for each device.
    SetTarget(QString(), QString());
    if (CTVMApp *app = CTVMApp::instance())
        app->SetWaitCursor(true);
    // Example: a typed LQB path that fails its header check empties that edit and leaves
    // m_lqbImage closed, so Start is told there is no LQB image. A refused start undoes the wait
    // cursor here; after a start OnSequenceEnded does.
    if (!m_download.Start(m_ctvImage.IsOpen(), m_lqbImage.IsOpen())) {
        if (CTVMApp *app = CTVMApp::instance())
            app->SetWaitCursor(false);
        return;
    }
    // Upgrade is disabled only once a run has started, so a refused start can be retried.
    control<QPushButton>(this, kUpgrade)->setEnabled(false);
}

void CSoftwareImageDownloadDlg::OnRebootButton()
{
    // A second press while the sequence runs is ignored; otherwise a new sequence replaces the
    // finished one.
    if (m_reboot && m_reboot->IsRunning())
        return;
    m_reboot = std::make_unique<CRebootSequence>(
        m_walk, CRebootSequence::Texts{5, QStringLiteral("Sending reboot request..."), QStringLiteral("Issued"),
                               QStringLiteral("Failed:Snmp Timout!!!")},
        false);
    // A false Start is answered with the selection prompt, and the Reboot button stays enabled.
    if (!m_reboot->Start()) {
        messageBox(this, QStringLiteral("Please select the card that you want to reboot, and then click Reboot"));
        return;
    }
    control<QPushButton>(this, kReboot)->setEnabled(false);
}

void CSoftwareImageDownloadDlg::OnSnmpDone(int pduType)
{
    CChassisViewBaseDlg::OnSnmpDone(pduType);
    m_download.OnDone(pduType);
}

void CSoftwareImageDownloadDlg::OnSnmpTimeout()
{
    m_download.OnTimeout();
}

void CSoftwareImageDownloadDlg::OnSnmpError(const QString &text)
{
    CChassisViewBaseDlg::OnSnmpError(text);
    m_download.OnError(text);
}

void CSoftwareImageDownloadDlg::OnCancel()
{
    // A running download is cancelled and the dialog stays open; OnSequenceEnded closes it through
    // the base OnCancel once the sequence winds up.
    if (m_download.Cancel()) {
        // Pressed again it would change nothing: the download is already being wound up.
        if (QWidget *cancel = childById(this, 2))
            cancel->setEnabled(false);
        return;
    }
    CChassisViewBaseDlg::OnCancel();
}

bool CSoftwareImageDownloadDlg::OnClose()
{
    // While the download runs, the close becomes a cancel and is refused by returning false.
    if (!m_download.IsRunning())
        return CChassisViewBaseDlg::OnClose();
    OnCancel();
    return false;
}

// ---- CDownloadHost -----------------------------------------------------------------------------

void CSoftwareImageDownloadDlg::SetControlText(int id, const QString &text)
{
    QWidget *w = childById(this, id);
    CSnmpControl *bound = CSnmpControl::FromWindow(w);
    // A bound combo selects the text and a line edit takes it, each bound one marked modified; any
    // other control is left untouched.
    if (auto *combo = dynamic_cast<CSnmpComboBox *>(bound)) {
        combo->SelectText(text);
        combo->SetModify(true);
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        edit->setText(text);
        if (auto *snmpEdit = dynamic_cast<CSnmpEdit *>(bound))
            snmpEdit->SetModify(true);
    }
}

QString CSoftwareImageDownloadDlg::GetControlText(int id) const
{
    QWidget *w = childById(this, id);
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentText();
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->text();
    return QString();
}

void CSoftwareImageDownloadDlg::EnableControl(int id, bool enable)
{
    if (QWidget *w = childById(this, id))
        w->setEnabled(enable);
}

bool CSoftwareImageDownloadDlg::SetAll()
{
    if (!m_pSocket)
        return false;
    m_pSocket->SetAll(true);
    // A forced SET that went out keeps the session busy until it is answered.
    return m_pSocket->IsBusy();
}

void CSoftwareImageDownloadDlg::GetAll(bool force)
{
    if (m_pSocket)
        m_pSocket->GetAll(force);
}

bool CSoftwareImageDownloadDlg::AimAt(QObject *data, CCtvObject *parentDevice)
{
    // For a card item the parent CTV is used; otherwise the item's object must itself be a CTV,
    // whose address and read-write community the session then targets.
    CCtvObject *device = parentDevice ? parentDevice : qobject_cast<CCtvObject *>(data);
    if (!device || !m_pSocket)
        return false;
    SetTarget(device->GetIPAddress(), device->GetRwCommunity());
    return true;
}

bool CSoftwareImageDownloadDlg::SendImage(int kind, const QString &remoteName, const std::function<void()> &onBlock,
                                          QString &result)
{
    CSoftwareImage &image = Image(kind);
    // Rewound on every send, so each item gets the image from its first byte even after an earlier
    // transfer read it to the end.
    FILE *file = image.Rewind();
    if (!file || !m_pSocket) {
        result = loadString(19);
        return false;
    }
    CTFTPClient client;
    qint64 counter = image.GetLength();
    // Points at the stack client only while Transfer runs, so CancelImage can reach it; it is
    // reset before the client goes away.
    m_transfer = &client;
    const bool ok = client.Transfer(m_pSocket->GetTargetAddress(), CTFTPClient::WriteFromFile, remoteName,
                                    QStringLiteral("octet"), CTFTPClient::Local::File(file), &counter,
                                    [&onBlock](CTFTPClient &) { onBlock(); });
    m_transfer = nullptr;
    result = client.GetErrorText();
    return ok;
}

void CSoftwareImageDownloadDlg::CancelImage()
{
    if (m_transfer && m_transfer->isActive())
        m_transfer->SetError(0);
}

qint64 CSoftwareImageDownloadDlg::ImageLength(int kind) const
{
    return kind == CDownloadSequence::LqbItem ? m_lqbImage.GetLength() : m_ctvImage.GetLength();
}

void CSoftwareImageDownloadDlg::SetStatusLine(const QString &text)
{
    control<QLabel>(this, kStatus)->setText(text);
}

void CSoftwareImageDownloadDlg::SetProgress(int percent)
{
    control<CTextProgressCtrl>(this, kProgress)->SetPos(percent);
}

void CSoftwareImageDownloadDlg::ShowProgress(bool show)
{
    control<CTextProgressCtrl>(this, kProgress)->setVisible(show);
}

void CSoftwareImageDownloadDlg::ShowMessage(const QString &text, int focusId)
{
    messageBox(this, text);
    if (QWidget *w = focusId ? childById(this, focusId) : nullptr)
        w->setFocus();
}

void CSoftwareImageDownloadDlg::OnSequenceEnded()
{
    if (CTVMApp *app = CTVMApp::instance())
        app->SetWaitCursor(false);
    // After a cancel the dialog closes through the base OnCancel, not its own, which would hand
    // the request back to the download sequence.
    if (m_download.IsCancelled()) {
        CChassisViewBaseDlg::OnCancel();
        return;
    }
    // A finished run swaps Upgrade for an enabled Reboot button.
    control<QPushButton>(this, kUpgrade)->hide();
    control<QPushButton>(this, kReboot)->show();
    control<QPushButton>(this, kReboot)->setEnabled(true);
}
