/*
 * Provides the shared pieces behind the RF configuration dialogs: cells of the hidden lists'
 * tab-separated rows, the modulation-profile file, value checks against a dictionary object, and
 * the dialog base. The base runs Apply as a small state machine over m_stage. OnInitDialog starts
 * an opening read of the first CTV, StartApply queues the CTVs to set, and StartDevice reads each
 * one in turn. OnSnmpDone hands every matching GETNEXT or SET answer to the subclass's SetNext
 * until it returns false, then moves to the next CTV. A time-out or an error stops the whole
 * sequence and clears the queue.
 */
#include "operations/rfconfig.h"

#include "operations/chassisops.h"
#include "platform/appstate.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "device/lqbobject.h"
#include "device/profileobject.h"
#include "snmpui/snmpedit.h"
#include "snmpui/snmplsb.h"
#include "snmpui/uiseams.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

QString RowCell(const QString &row, int n)
{
    // Section indexes count from 0, so n is shifted down by one: for "7\tQAM 64\tx", n = 2 gives
    // "QAM 64" and n = 5 gives an empty string.
    return n < 1 ? QString() : row.section(QLatin1Char('\t'), n - 1, n - 1);
}

QString WithRowCell(const QString &row, int n, const QString &value)
{
    // Padding lets a short row take a far cell: "1\t2" with n = 4 and value "x" becomes
    // "1\t2\t\tx".
    QStringList cells = row.split(QLatin1Char('\t'));
    while (cells.size() < n)
        cells << QString();
    cells[n - 1] = value;
    return cells.join(QLatin1Char('\t'));
}

int FindIndexedRow(const CSnmpListBox *list, int index)
{
    for (int r = 0, n = list ? list->GetCount() : 0; r < n; ++r) {
        bool ok = false;
        // The ok test keeps a row whose first cell is not a number from matching index 0, because
        // toInt returns 0 in that case.
        if (RowCell(list->GetText(r), 1).trimmed().toInt(&ok) == index && ok)
            return r;
    }
    return -1;
}

QString CheckObjectText(const QString &object, const QString &text)
{
    ParsedEditRules rules = ObjectEditRules(object);
    if (rules.style == PES_NUMBERS || rules.style == PES_SIGNED)
        rules.minLength = std::max(rules.minLength, 1); // no number is no value
    const ParsedEditVerdict verdict = CheckParsedText(rules, text);
    return verdict.ok ? QString() : verdict.message;
}

QString ModulationProfilePath()
{
    const QString settings = appState().profilePath;
    // A settings path such as "/opt/app/app.ini" yields the folder "/opt/app/". With no settings
    // path, the program's folder is used as it is returned.
    const QString folder = settings.isEmpty() ? programFolder() : QFileInfo(settings).absolutePath() + QLatin1Char('/');
    return folder.isEmpty() ? QString() : folder + QStringLiteral("modProf.DAT");
}

bool LoadModulationProfile(const QString &path, const QString &displayName, CModulationProfile &profile)
{
    // The display name is looked up under [MOD_PROFILE_NAMES], and its value names the section
    // that holds the profile. An unknown name reads as empty and fails the load.
    const QString section = profile::readString(path, QStringLiteral("MOD_PROFILE_NAMES"), displayName);
    if (section.isEmpty())
        return false;
    // Builds six rows, with the key formatted for n = 1 to 6. Each row starts with the label
    // "IUCn" whatever the key format, then takes at most `values` comma-separated parts. Example:
    // key IUCP2 = "a, b, c, d, e" with values 4 gives {"IUC2", "a", "b", "c", "d"}.
    auto rows = [&](const char *format, int values) {
        QList<QStringList> out;
        for (int n = 1; n <= 6; ++n) {
            const QString key = QString::asprintf(format, n);
            QStringList row{QString::asprintf("IUC%d", n)};
            const QString text = profile::readString(path, section, key);
            if (!text.isEmpty()) {
                const QStringList parts = text.split(QLatin1Char(','));
                for (int i = 0; i < parts.size() && i < values; ++i)
                    row << parts[i].trimmed();
            }
            out << row;
        }
        return out;
    };
    profile.bursts = rows("IUC%d", 10);
    profile.further = rows("IUCP%d", 4);
    profile.preamble = profile::readString(path, section, QStringLiteral("PREAMBLE"));
    return true;
}

// ---- The dialogs' base --------------------------------------------------------------------------

namespace {

// Hands the tree's caret to the dialog.
class CaretWatch : public CChassisTreeObserver
{
public:
    // Adapts the tree's observer interface to a callable, so the dialog gets caret changes without
    // deriving from the observer itself.
    explicit CaretWatch(std::function<void(CChassisTreeItem *)> changed) : m_changed(std::move(changed)) {}
    void OnCaretChanged(CChassisTreeItem *item) override { m_changed(item); }

private:
    std::function<void(CChassisTreeItem *)> m_changed;
};

} // namespace

CRfConfigDlgBase::CRfConfigDlgBase(QWidget *parent, CProfileObject *view, int templateId)
    : CChassisViewBaseDlg(parent, view, templateId)
{
    // Cards are not set: only CTVs and channels carry boxes.
    SetCardBoxes(false);
    // The lambda calls the virtual OnSelectItem, so subclasses receive caret moves. The observer
    // is owned here and unregistered in the destructor.
    m_caretWatch = std::make_unique<CaretWatch>([this](CChassisTreeItem *item) { OnSelectItem(item); });
    Tree().AddObserver(m_caretWatch.get());
    connect(&TreeBinding(), &CChassisTreeBinding::boxClicked, this,
            [this](CChassisTreeItem *item) { ToggleTreeBox(Tree(), item); });
}

CRfConfigDlgBase::~CRfConfigDlgBase()
{
    // Unregistering in the destructor body, before m_caretWatch is destroyed, keeps the tree from
    // calling a freed observer.
    Tree().RemoveObserver(m_caretWatch.get());
}

int CRfConfigDlgBase::Run()
{
    return DoModalEdit(nullptr, SNMP_MODE_EDIT, parentWidget());
}

QString CRfConfigDlgBase::StatusText() const
{
    return m_status && m_status->isVisible() ? m_status->text() : QString();
}

QVBoxLayout *CRfConfigDlgBase::BuildFrame(const QString &caption, int treeId)
{
    setWindowTitle(caption);
    // Kept so that OnInitDialog can find the tree by its id and attach it.
    m_treeId = treeId;
    auto *outer = new QHBoxLayout(this);
    auto *tree = new QTreeWidget(this);
    tree->setHeaderHidden(true);
    tree->setMinimumSize(280, 360);
    setControlId(tree, treeId);
    outer->addWidget(tree);
    auto *right = new QVBoxLayout;
    outer->addLayout(right);
    return right;
}

void CRfConfigDlgBase::AddStatusControls(QBoxLayout *layout, int editId, int labelId)
{
    m_statusLabel = new QLabel(QStringLiteral("Status Messages"), this);
    setControlId(m_statusLabel, labelId);
    layout->addWidget(m_statusLabel);
    m_status = new QLineEdit(this);
    m_status->setReadOnly(true);
    setControlId(m_status, editId);
    layout->addWidget(m_status);
}

void CRfConfigDlgBase::AddHiddenLists(std::initializer_list<int> ids)
{
    // The lists are owned by the dialog and later found by id through childById. They stay hidden
    // and only carry the device's table rows.
    for (int id : ids)
        (new CSnmpListBox(this, id))->hide();
}

void CRfConfigDlgBase::ShowStatus(const QString &text)
{
    // Both controls are hidden by OnInitDialog; the first status shown makes them visible again.
    if (m_status) {
        m_status->show();
        m_status->setText(text);
    }
    if (m_statusLabel)
        m_statusLabel->show();
}

void CRfConfigDlgBase::ReportSkipped(const CChannelObject *channel, int upstreamIndex)
{
    // The single-argument arg fills %1 with the upstream index. The two-string arg then fills %2
    // and %3 with the card name and the channel number.
    ShowStatus(QStringLiteral("Upstream %1 (slot %2, channel %3) has no row on the CTV: skipped")
                   .arg(upstreamIndex)
                   .arg(channel->GetCardName(), channel->GetChannelNumber()));
}

bool CRfConfigDlgBase::OnInitDialog()
{
    const bool ok = CChassisViewBaseDlg::OnInitDialog();
    AttachTree(qobject_cast<QTreeWidget *>(childById(this, m_treeId)));
    InitTree();
    if (m_status)
        m_status->hide();
    if (m_statusLabel)
        m_statusLabel->hide();
    m_devices.clear();
    m_stage = Stage::Idle;
    // The opening read starts only when there is a socket and a CTV in the view; otherwise the
    // stage stays Idle and OnOpeningRead is never called. Its answer arrives in OnSnmpDone as a
    // GETNEXT completion.
    if (CCtvObject *device = m_pSocket ? FirstDevice() : nullptr) {
        m_pSocket->SetTarget(device->GetIPAddress(), device->GetRwCommunity());
        m_stage = Stage::OpeningRead;
        m_pSocket->GetAll(false);
    }
    return ok;
}

void CRfConfigDlgBase::OnCardItemAdded(HTREEITEM item, CLQBObject *card)
{
    CChassisViewBaseDlg::OnCardItemAdded(item, card);
    if (!card)
        return;
    for (CChannelObject *channel : card->GetChannelList()) {
        // Every channel starts unticked, so Apply reaches only channels ticked in this dialog. The
        // icon shows whether the channel is active.
        channel->SetSelected(false);
        Tree().InsertItem(item, QStringLiteral("Channel:") + channel->GetChannelNumber(),
                          channel->IsActive() ? CChassisTree::GreenClosed : CChassisTree::RedClosed,
                          CChassisTree::EmptyBox, channel);
    }
}

bool CRfConfigDlgBase::MayApply(bool ctvs)
{
    // Tested first so the user learns why Apply does nothing during the opening read. Any later
    // stage, or a busy socket, refuses without a message.
    if (m_stage == Stage::OpeningRead) {
        messageBox(this, QStringLiteral("The values of the CTV are still being read. Please wait until they are shown."));
        return false;
    }
    if (m_stage != Stage::Idle || (m_pSocket && m_pSocket->IsBusy()))
        return false;
    if (ctvs && !FindFirstDevice(true)) {
        messageBox(this, QStringLiteral("Please select a CTV to which you want to apply these parameters"));
        return false;
    }
    return true;
}

void CRfConfigDlgBase::StartApply(bool ctvs, const QString &startText)
{
    m_devices.clear();
    // Walks every tree item and collects CTVs in tree order. With ctvs the CTV's own tick counts;
    // otherwise the CTV needs at least one ticked channel.
    for (CChassisTreeItem *i = Tree().GetFirstItem(); i; i = Tree().GetNextItem(i)) {
        auto *device = qobject_cast<CCtvObject *>(i->Data());
        if (device && (ctvs ? device->IsSelected() : !ChannelsOf(device, true).isEmpty()))
            m_devices << device;
    }
    ShowStatus(startText);
    // When nothing was collected, StartDevice stops at once and the start text stays shown.
    StartDevice();
}

void CRfConfigDlgBase::StartDevice()
{
    while (!m_devices.isEmpty() && !m_devices.first())
        m_devices.removeFirst(); // a CTV that left the chassis view meanwhile
    // A missing socket also ends the sequence, so Stop is the one path back to Idle.
    if (m_devices.isEmpty() || !m_pSocket) {
        Stop();
        return;
    }
    CCtvObject *device = m_devices.first();
    m_pSocket->SetTarget(device->GetIPAddress(), device->GetRwCommunity());
    // Each CTV's tables are read fresh before anything is compared, so SetRows compares against
    // that CTV's own rows.
    m_stage = Stage::Reading;
    m_pSocket->GetAll(false);
}

void CRfConfigDlgBase::Stop()
{
    m_devices.clear();
    m_stage = Stage::Idle;
}

QList<CChannelObject *> CRfConfigDlgBase::ChannelsOf(const CCtvObject *device, bool ticked) const
{
    QList<CChannelObject *> out;
    CChassisTreeItem *top = device ? FindItemOfObject(device) : nullptr;
    if (!top)
        return out;
    // The channels stand two levels below the CTV: under its cards.
    for (int c = 0; c < top->ChildCount(); ++c) {
        CChassisTreeItem *card = top->Child(c);
        for (int i = 0; i < card->ChildCount(); ++i) {
            auto *channel = qobject_cast<CChannelObject *>(card->Child(i)->Data());
            if (channel && (!ticked || channel->IsSelected()))
                out << channel;
        }
    }
    return out;
}

QList<CChannelObject *> CRfConfigDlgBase::TickedChannelsOfCurrentDevice() const
{
    // The current CTV is the head of the queue. An empty queue yields no channels.
    return ChannelsOf(m_devices.isEmpty() ? nullptr : m_devices.first().data(), true);
}

CCtvObject *CRfConfigDlgBase::FirstDevice()
{
    // Relies on the item that GetCurrentDeviceItem returns once FindFirstDevice has succeeded.
    return FindFirstDevice(false) ? qobject_cast<CCtvObject *>(GetCurrentDeviceItem()->Data()) : nullptr;
}

bool CRfConfigDlgBase::SetRows(CSnmpListBox *list, const QStringList &rows)
{
    bool changed = false;
    for (const QString &row : rows) {
        // Rows are matched by instance. A row absent from the list, or identical to the one there,
        // is skipped, and a null list skips every row.
        const int at = list ? list->FindRow(list->GetRowInstance(row)) : -1;
        if (at < 0 || list->GetText(at) == row)
            continue;
        list->Engine().AddOrUpdateRow(row);
        changed = true;
    }
    if (!changed)
        return false;
    // All changed rows go out together in the one DoSet. Its SET answer then reaches OnSnmpDone in
    // the Setting stage.
    m_stage = Stage::Setting;
    DoSet();
    return true;
}

void CRfConfigDlgBase::OnSnmpDone(int pduType)
{
    CChassisViewBaseDlg::OnSnmpDone(pduType);
    // Only a GETNEXT answer ends the opening read. Other PDUs in that stage fail both tests below
    // and are ignored.
    if (m_stage == Stage::OpeningRead && pduType == SNMP_PDU_GETNEXT) {
        m_stage = Stage::Idle;
        OnOpeningRead();
        return;
    }
    const bool read = m_stage == Stage::Reading && pduType == SNMP_PDU_GETNEXT;
    const bool set = m_stage == Stage::Setting && pduType == SNMP_PDU_SET;
    if (!read && !set)
        return;
    // True means SetNext sent another SET whose answer will come back here. False means the
    // current CTV is done, so it leaves the queue and the next one is read.
    if (SetNext(read))
        return;
    if (!m_devices.isEmpty())
        m_devices.removeFirst();
    if (m_devices.isEmpty())
        Stop();
    else
        StartDevice();
}

void CRfConfigDlgBase::OnSnmpTimeout()
{
    // A time-out drops the rest of the queue, so CTVs not yet reached are not set.
    ShowStatus(TimeoutText());
    SetAppWaitCursor(false);
    Stop();
}

void CRfConfigDlgBase::OnSnmpError(const QString &text)
{
    // The error shows; nothing more of this Apply is sent.
    CChassisViewBaseDlg::OnSnmpError(text);
    ShowStatus(text);
    Stop();
}
