// The SNMP session of one window: binds the window's controls to MIB objects from its settings-file
// section, builds the Get-all and Set-all requests, puts the answers into the controls and tells
// the window through its callbacks. The requests themselves go through the engine's session.
#pragma once

#include "comm/snmpsession.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class CSnmpButton;
class CSnmpComboBox;
class CSnmpControl;
class CSnmpEdit;
class CSnmpTableControl;
class QWidget;

// What a window that owns a session is told. The session finds these operations on its owner
// window through this interface; a window without it hears nothing.
class CSnmpSocketOwner
{
public:
    virtual ~CSnmpSocketOwner() = default;
    // Before a value enters a control (or a row a table): false keeps it out; the text may change.
    virtual bool OnSnmpValue(int controlId, QString &value)
    {
        (void)controlId;
        (void)value;
        return true;
    }
    virtual void OnSnmpTimeout() {}
    virtual void OnSnmpError(const QString &text) { (void)text; }
    // Once the session has become idle after an answered request, with that request's PDU type.
    virtual void OnSnmpDone(int pduType) { (void)pduType; }
};

// A tab window as a session owner: only the view of its active tab is bound and walked.
class CSnmpTabHost
{
public:
    virtual ~CSnmpTabHost() = default;
    virtual QWidget *GetActiveTabWindow() const = 0;
};

class CSnmpSocket : public SnmpSession
{
public:
    // Makes the wrapper of a plain list window ("ListBox" or "SysListView32"); the framework
    // above this library registers them. Null: that kind of window stays unbound.
    using TableFactory = std::function<CSnmpTableControl *(QWidget *window)>;
    static void SetListBoxFactory(TableFactory factory);
    static void SetListControlFactory(TableFactory factory);
    // The window whose session binds a control: the nearest window above it (through group boxes
    // and frames) that has a session of its own, else its top-level window. Its caption gives
    // the control's section.
    static QWidget *HostOf(const QWidget *control);

    // Binds the owner's controls and tells the owner through CSnmpSocketOwner. address is
    // "a.b.c.d" (or "a.b.c.d:port"). readAtOnce false: no Get-all after binding, even with a Get
    // button (a row editor shows the row it was given).
    CSnmpSocket(QWidget *owner, const QString &address, const QString &community,
                bool readAtOnce = true);
    ~CSnmpSocket() override;

    // Queue the requests of every bound control; not forced, nothing happens while busy.
    void GetAll(bool force);
    void SetAll(bool force);
    // Asks string 4 when a control was changed and sets on Yes; true when it set.
    bool AskToSet();
    bool IsModified();
    // Validates every enabled, writable bound edit; false at the first failure.
    bool ValidateEdits();

    QWidget *GetOwner() const { return m_owner.data(); }
    // The wrappers this session made around plain controls.
    QList<CSnmpControl *> GetWrappers() const;

    // Puts the answers of a finished request into its controls, or hands it to its table.
    void DistributeResponse(CSnmpRequest *head);

    bool NotifyValue(int controlId, QString &value);
    void NotifyTimeout();
    void NotifyError(const QString &text);
    void NotifyDone(int pduType);

    // The engine's last error (the start-up failure) in a box over parent.
    static void DisplaySNMPApiErrMessage(QWidget *parent, void *context);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void deliver(CSnmpRequest *head) override;
    void dropped(const CSnmpRequest *head) override;

private:
    enum class OwnerKind { Plain, TableView, TabHost };

    void Bind(bool readAtOnce);
    void BindWindow(QWidget *w, const QString &section);
    CSnmpControl *WrapWindow(QWidget *w);
    // The windows that binding, Get-all, Set-all and IsModified visit: the owner's controls through
    // its containers, those of nested windows with their own session left out.
    QList<QWidget *> Walk() const;
    void TraceMissingControls(const QString &section, const QSet<int> &ids) const;
    void ListWalk(CSnmpRequest *head);

    QPointer<QWidget> m_owner;
    OwnerKind m_ownerKind = OwnerKind::Plain;
    std::vector<std::unique_ptr<CSnmpControl>> m_wrappers;
    // Whether the last Get of the controls succeeded (a group is set with every Set only then).
    bool m_lastGetSucceeded = false;
};
