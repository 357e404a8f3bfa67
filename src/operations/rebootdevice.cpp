/*
 * Builds the reboot and restore dialog on the chassis-view base: a tree, tick-all boxes, a group
 * with Reboot and Restore buttons, closing buttons and a status label. Later code finds each of
 * them by control id. Run stores the mode before the modal loop; OnInitDialog uses it to show one
 * button, set the titles, fill the tree and size its columns. The tree callbacks fill the address,
 * slot and status cells. OnStart builds a CRebootSequence over the tree walk and ignores clicks
 * while one is running.
 */
#include "operations/rebootdevice.h"

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "device/ctvobj.h"
#include "device/lqbobject.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// There is one heading per tree column; column 3, "Command Status", is where the sequence writes
// its texts.
const QStringList kHeaders = {QStringLiteral("CMTS"), QStringLiteral("IP Address/device type"),
                              QStringLiteral("Slot"), QStringLiteral("Command Status")};

// Gives null when no child has the id or when that child is another type.
template <class W>
W *control(QWidget *dialog, int id)
{
    return qobject_cast<W *>(childById(dialog, id));
}

} // namespace

CRebootDeviceDlg::CRebootDeviceDlg(QWidget *parent, CProfileObject *view)
    : CChassisViewBaseDlg(parent, view, 0)
{
    BuildControls();
}

CRebootDeviceDlg::~CRebootDeviceDlg() = default;

void CRebootDeviceDlg::BuildControls()
{
    setWindowTitle(QStringLiteral("Reboot"));
    auto *outer = new QVBoxLayout(this);
    AddChassisTree(this, outer);
    AddTickAllBoxes(this, outer);
    auto *group = new QGroupBox(QStringLiteral("Reboot"), this);
    setControlId(group, kGroup);
    auto *groupLayout = new QHBoxLayout(group);
    outer->addWidget(group);
    // Both buttons call OnStart, which picks reboot or factory defaults from m_runMode, not from
    // the button clicked.
    for (auto [id, text] : {std::pair{kReboot, "Reboot"}, std::pair{kRestore, "&Restore"}}) {
        auto *button = new QPushButton(QString::fromLatin1(text), group);
        button->setAutoDefault(false);
        setControlId(button, id);
        groupLayout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, this, [this] { OnStart(); });
    }
    // Restore starts hidden; OnInitDialog decides which button is shown.
    control<QPushButton>(this, kRestore)->hide();
    auto *closing = new QHBoxLayout;
    outer->addLayout(closing);
    // Cancel and Help are only given their ids here; no handler is connected in this file.
    for (auto [id, text] : {std::pair{2, "Cancel"}, std::pair{1066, "&Help"}}) {
        auto *button = new QPushButton(QString::fromLatin1(text), this);
        button->setAutoDefault(false);
        setControlId(button, id);
        closing->addWidget(button);
    }
    auto *status = new QLabel(this);
    setControlId(status, kStatus);
    outer->addWidget(status);
}

int CRebootDeviceDlg::Run(int mode)
{
    m_runMode = mode;
    // A card's reset is no factory default: in that mode cards cannot be ticked.
    SetCardBoxes(mode != kModeFactoryDefaults);
    // The mode must be stored before the modal run, since OnInitDialog reads it.
    return DoModalEdit(nullptr, SNMP_MODE_NEW, parentWidget());
}

bool CRebootDeviceDlg::OnInitDialog()
{
    // The base initialisation runs first, and its result is what this method returns.
    const bool ok = CChassisViewBaseDlg::OnInitDialog();
    const bool factory = m_runMode == kModeFactoryDefaults;
    setWindowTitle(factory ? QStringLiteral("Restore to factory default") : QStringLiteral("Reboot"));
    control<QLabel>(this, kStatus)->clear();
    auto *reboot = control<QPushButton>(this, kReboot);
    auto *restore = control<QPushButton>(this, kRestore);
    reboot->setVisible(!factory);
    reboot->setEnabled(!factory);
    restore->setVisible(factory);
    restore->setEnabled(factory);
    // In factory mode the all-LQB box is disabled, in line with the card boxes Run made
    // untickable.
    control<QCheckBox>(this, kAllLqb)->setEnabled(!factory);
    control<QGroupBox>(this, kGroup)->setTitle(factory ? QStringLiteral("Restore") : QStringLiteral("Reboot"));
    auto *tree = control<QTreeWidget>(this, kTree);
    AttachTree(tree);
    SetupTreeColumns(tree, kHeaders);
    InitTree();
    // The column matches the heading list. All three status texts are passed so the column is
    // fitted to the texts it may show.
    const CRebootSequence::Texts texts =
        factory ? CRebootSequence::FactoryDefaultTexts(3) : CRebootSequence::RebootTexts(3);
    FitTreeColumns(tree, {{texts.column, {texts.sending, texts.done, texts.timeout}}});
    // Dropping any earlier sequence lets a reopened dialog start idle.
    m_sequence.reset();
    return ok;
}

void CRebootDeviceDlg::OnDeviceItemAdded(HTREEITEM item, bool flag, CCtvObject *device)
{
    CChassisViewBaseDlg::OnDeviceItemAdded(item, flag, device);
    if (!device)
        return;
    Tree().SetItemText(item, device->GetIPAddress(), 1);
    Tree().SetItemText(item, device->GetMasterSlot(), 2);
    // The status cell is cleared so a re-added row shows no earlier outcome.
    Tree().SetItemText(item, QString(), 3);
}

void CRebootDeviceDlg::OnCardItemInserted(HTREEITEM item, CLQBObject *card, CTreeInsert insert)
{
    CChassisViewBaseDlg::OnCardItemInserted(item, card, insert);
    if (card)
        Tree().SetItemText(item, card->GetName(), 2);
}

void CRebootDeviceDlg::OnStart()
{
    const bool factory = m_runMode == kModeFactoryDefaults;
    // A click while the sequence still has work is ignored.
    if (m_sequence && m_sequence->IsRunning())
        return;
    // A fresh sequence is built on each start. The old one, already idle, is destroyed by the
    // assignment.
    m_sequence = std::make_unique<CRebootSequence>(
        m_walk, factory ? CRebootSequence::FactoryDefaultTexts(3) : CRebootSequence::RebootTexts(3), factory);
    if (!m_sequence->Start()) {
        messageBox(this, QStringLiteral("Please select the card that you want to reboot, and then click Reboot"));
        return;
    }
    // The pressed button stays disabled for the rest of this showing; OnInitDialog enables it
    // again.
    control<QPushButton>(this, factory ? kRestore : kReboot)->setEnabled(false);
}
