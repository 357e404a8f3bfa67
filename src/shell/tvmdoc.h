// Documents and frames of the device windows and of the other MDI windows.
#pragma once

#include "platform/doctemplate.h"
#include "device/ctvobj.h"
#include "snmpui/uiseams.h"

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAction;
class QToolBar;

// The document of a device window: the device it was opened for travels with it. It copies the
// application's current device once, when it is made; later changes of the current device never
// reach it, only SetCommunities and the two setters do.
class CTVMDoc : public Document, public CDeviceDocument
{
    Q_OBJECT
public:
    explicit CTVMDoc(QObject *parent = nullptr);

    QString GetDeviceAddress() const override { return m_address; }
    QString GetCommunity() const override { return m_community; }
    void SetDeviceAddress(const QString &address);
    void SetCommunity(const QString &community);
    QString GetSysObjectId() const { return m_sysObjectId; }
    int GetDeviceMode() const { return m_mode; }
    int GetUpstreamIndex() const { return m_upstreamIndex; }
    int GetStatus() const { return m_status; }
    void SetStatus(int status) { m_status = status; }

    // The device object; null when none was current, or once it was released.
    virtual CCtvObject *GetCtvObject() const { return m_ctv.data(); }
    // The read-write community becomes the document's; every view of the document is retargeted.
    virtual void SetCommunities(const QString &readCommunity, const QString &rwCommunity);

    // Closing a device window never asks to save it.
    bool CanCloseFrame() const { return true; }

signals:
    // Address or community changed: the document's views talk to the new target.
    void targetChanged(const QString &address, const QString &community);

private:
    QString m_address;
    QString m_community;
    QString m_sysObjectId;
    int m_mode = 0;
    int m_upstreamIndex = -1;
    QPointer<CCtvObject> m_ctv;
    int m_status = 0;
};

// The document of the windows that belong to no device (syslog, chassis-view editor).
class CConfigDoc : public Document
{
    Q_OBJECT
public:
    using Document::Document;
};

// The frame of a device window: the commands that act on the whole device (save to non-volatile
// memory, save and restore of the configuration).
class CTVMFrame : public ChildFrame
{
    Q_OBJECT
public:
    explicit CTVMFrame(QWidget *parent = nullptr);
    ~CTVMFrame() override;

    static constexpr int ID_SAVE_TO_NVRAM = 32817;
    static constexpr int ID_RESTORE_CONFIGURATION = 32821;
    static constexpr int ID_SAVE_CONFIGURATION = 32822;
    static constexpr int kSaveAllHelpId = 61220;
    static bool IsDeviceCommand(int id)
    {
        return id == ID_SAVE_TO_NVRAM || id == ID_SAVE_CONFIGURATION || id == ID_RESTORE_CONFIGURATION;
    }

    // The operations dialogs come from a later subsystem; the application sets them. While a hook
    // is unset its command is disabled.
    using SaveAllHook = std::function<void(const QString &address, const QString &community, int helpId)>;
    using SaveRestoreHook = std::function<void(CTVMDoc *document, int mode, const QString &path)>;
    static void SetSaveAllHook(SaveAllHook hook);
    static void SetSaveRestoreHook(SaveRestoreHook hook);

    CTVMDoc *GetDocument() const;
    // The view the frame's commands act on.
    virtual QWidget *GetActiveView() const;

    // Enabling of 32817, 32821, 32822: with an active view, the rule below; else disabled.
    virtual bool OnUpdateDeviceCommand(int id) const;
    // Enabled when the document's device knows its slot information (and the command's dialog exists).
    bool UpdateDeviceCommand(int id) const;

    void OnSaveToNvram();
    void OnSaveConfiguration();
    void OnRestoreConfiguration();
    // Runs a device command by id; false for another id.
    bool OnDeviceCommand(int id);

    // The frame's commands: enabling and running by id. The base knows the device commands.
    virtual bool IsCommandEnabled(int id) const;
    virtual void OnCommand(int id);
    QAction *CommandAction(int id) const { return m_actions.value(id); }
    // Brings every command's enabled state up to date (the toolbar's idle update).
    void UpdateCommands() override;

protected:
    // A command with its caption: on the toolbar, or (null) only as the frame's action.
    QAction *AddCommand(int id, QToolBar *toolBar);
    void showEvent(QShowEvent *event) override;

private:
    QMap<int, QAction *> m_actions;
    void FollowDevice();
    QPointer<CCtvObject> m_followed;
    QMetaObject::Connection m_followConnection;
};

class CSysLogFrame : public CTVMFrame
{
    Q_OBJECT
public:
    using CTVMFrame::CTVMFrame;
};

