/*
 * CTVMDoc copies the application's current device when it is made (address, community and object
 * id, then mode, upstream index and device object when an application instance exists) and emits
 * targetChanged whenever its address or community is set. CTVMFrame runs the three device-wide
 * commands. A trigger goes OnCommand, IsCommandEnabled, OnUpdateDeviceCommand,
 * UpdateDeviceCommand, so a command runs only with an active view, its hook set and a device
 * object that knows its slot information. The two hooks are file-wide statics shared by every
 * frame. AddCommand records each action by id for UpdateCommands, which first makes FollowDevice
 * tie the frame to its device's slotInfoKnownChanged signal.
 */
#include "shell/tvmdoc.h"

#include "platform/appstate.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "shell/mainfrm.h"
#include "shell/tvmapp.h"

#include <QAction>
#include <QFileInfo>
#include <QToolBar>
#include <QShowEvent>

namespace {
// While this is empty, ID_SAVE_TO_NVRAM stays disabled in every frame; the application fills it
// through SetSaveAllHook.
CTVMFrame::SaveAllHook saveAllHook;
CTVMFrame::SaveRestoreHook saveRestoreHook;

// The same filter is used by the save and the restore dialogs.
const QString kConfigFilter = QStringLiteral("Config files (*.ncf) | *.ncf |All Files (*.*) | *.* ||");
} // namespace

CTVMDoc::CTVMDoc(QObject *parent)
    : Document(parent), m_address(appState().currentDeviceIp), m_community(appState().currentCommunity),
      m_sysObjectId(appState().currentSysObjectId)
{
    // Without an application instance the mode stays 0, the upstream index -1 and the device
    // object null.
    if (const CTVMApp *app = CTVMApp::instance()) {
        m_mode = app->GetDeviceMode();
        m_upstreamIndex = app->GetUpstreamIndex();
        m_ctv = app->GetCurrentCtv();
    }
}

void CTVMDoc::SetDeviceAddress(const QString &address)
{
    m_address = address;
    // Emitted even when the new value equals the old one.
    emit targetChanged(m_address, m_community);
}

void CTVMDoc::SetCommunity(const QString &community)
{
    m_community = community;
    emit targetChanged(m_address, m_community);
}

void CTVMDoc::SetCommunities(const QString &, const QString &rwCommunity)
{
    // The read community is not used by a device window.
    SetCommunity(rwCommunity);
}

// ---- CTVMFrame ----------------------------------------------------------------------------------

CTVMFrame::CTVMFrame(QWidget *parent) : ChildFrame(parent) {}

CTVMFrame::~CTVMFrame()
{
    // Stops the followed device object from calling UpdateCommands on a frame being destroyed.
    disconnect(m_followConnection);
}

void CTVMFrame::SetSaveAllHook(SaveAllHook hook)
{
    saveAllHook = std::move(hook);
}

void CTVMFrame::SetSaveRestoreHook(SaveRestoreHook hook)
{
    saveRestoreHook = std::move(hook);
}

CTVMDoc *CTVMFrame::GetDocument() const
{
    return qobject_cast<CTVMDoc *>(document());
}

QWidget *CTVMFrame::GetActiveView() const
{
    return widget();
}

bool CTVMFrame::OnUpdateDeviceCommand(int id) const
{
    return GetActiveView() != nullptr && UpdateDeviceCommand(id);
}

bool CTVMFrame::UpdateDeviceCommand(int id) const
{
    // For example, id 32822 with saveRestoreHook set passes this test; any id other than the three
    // is false, so the base frame enables no other command.
    const bool hooked = id == ID_SAVE_TO_NVRAM ? bool(saveAllHook)
                        : (id == ID_SAVE_CONFIGURATION || id == ID_RESTORE_CONFIGURATION) ? bool(saveRestoreHook)
                                                                                           : false;
    if (!hooked)
        return false;
    const CTVMDoc *doc = GetDocument();
    const CCtvObject *ctv = doc ? doc->GetCtvObject() : nullptr;
    // A document without a device object, or with one whose slot information is not known yet,
    // keeps the command disabled.
    return ctv && ctv->IsSlotInfoKnown();
}

void CTVMFrame::OnSaveToNvram()
{
    CTVMDoc *doc = GetDocument();
    if (!doc || !OnUpdateDeviceCommand(ID_SAVE_TO_NVRAM))
        return;
    saveAllHook(doc->GetDeviceAddress(), doc->GetCommunity(), kSaveAllHelpId);
}

void CTVMFrame::OnSaveConfiguration()
{
    // The file dialog is modal and the document can be destroyed while it is open; the QPointer
    // turns null then, and the checks after each dialog stop the command.
    QPointer<CTVMDoc> doc = GetDocument();
    if (!doc || !OnUpdateDeviceCommand(ID_SAVE_CONFIGURATION))
        return;
    FileDialogCall call;
    call.save = true;
    call.directory = QStringLiteral("config.ncf");
    call.filter = kConfigFilter;
    QString path = fileDialog(this, call);
    if (path.isEmpty() || !doc)
        return;
    // For example, "backup" becomes "backup.ncf" and the replace question is asked here;
    // "backup.txt" is kept as typed.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".ncf");
        // The file dialog asked about the name typed, not about this one.
        if (QFileInfo::exists(resolvePath(path))
            && messageBox(this, QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path),
                          QStringLiteral("Save As"), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return;
        if (!doc)
            return;
    }
    // The save passes mode 1 to the hook and the restore passes mode 2.
    if (saveRestoreHook)
        saveRestoreHook(doc.data(), 1, path);
}

void CTVMFrame::OnRestoreConfiguration()
{
    QPointer<CTVMDoc> doc = GetDocument();
    if (!doc || !OnUpdateDeviceCommand(ID_RESTORE_CONFIGURATION))
        return;
    FileDialogCall call;
    call.save = false;
    call.directory = QStringLiteral("*.ncf");
    call.filter = kConfigFilter;
    // The dialog appends the suffix itself, so no suffix check follows, unlike the save.
    call.defaultSuffix = QStringLiteral("ncf");
    const QString path = fileDialog(this, call);
    if (path.isEmpty() || !doc)
        return;
    if (saveRestoreHook)
        saveRestoreHook(doc.data(), 2, path);
}

bool CTVMFrame::OnDeviceCommand(int id)
{
    switch (id) {
    case ID_SAVE_TO_NVRAM: OnSaveToNvram(); return true;
    case ID_SAVE_CONFIGURATION: OnSaveConfiguration(); return true;
    case ID_RESTORE_CONFIGURATION: OnRestoreConfiguration(); return true;
    default: return false;
    }
}

bool CTVMFrame::IsCommandEnabled(int id) const
{
    return OnUpdateDeviceCommand(id);
}

void CTVMFrame::OnCommand(int id)
{
    // The enabled test is repeated because a trigger can arrive after the state changed, for
    // example from a stale toolbar button.
    if (IsCommandEnabled(id))
        OnDeviceCommand(id);
}

QAction *CTVMFrame::AddCommand(int id, QToolBar *toolBar)
{
    auto *action = new QAction(commandTip(id), this);
    action->setData(id);
    // Fly-by help: the first line of the command's string, while the pointer is on its button.
    action->setStatusTip(commandPrompt(id));
    // OnCommand is virtual, so a derived frame's own commands come through the same action path.
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    if (toolBar)
        toolBar->addAction(action);
    else
        addAction(action);
    // A second AddCommand with the same id replaces the map entry; the earlier action is then no
    // longer refreshed by UpdateCommands.
    m_actions.insert(id, action);
    return action;
}

void CTVMFrame::UpdateCommands()
{
    // Done first so a document whose device object changed is followed before the enabled states
    // are computed.
    FollowDevice();
    for (auto it = m_actions.begin(); it != m_actions.end(); ++it)
        it.value()->setEnabled(IsCommandEnabled(it.key()));
}

void CTVMFrame::showEvent(QShowEvent *event)
{
    ChildFrame::showEvent(event);
    UpdateCommands();
}

// Slot information arrives with the device's card poll: the commands follow it without reopening.
void CTVMFrame::FollowDevice()
{
    CTVMDoc *doc = GetDocument();
    CCtvObject *ctv = doc ? doc->GetCtvObject() : nullptr;
    // The same object, including null to null, keeps the existing connection.
    if (ctv == m_followed.data())
        return;
    disconnect(m_followConnection);
    m_followed = ctv;
    if (ctv)
        m_followConnection = connect(ctv, &CCtvObject::slotInfoKnownChanged, this, [this] { UpdateCommands(); });
}
