// Bound controls: C++ objects attached to a window (a widget) that stand for one MIB object or one
// table. A session creates them around plain widgets; a window may also declare them as members and
// attach them itself. A widget that is its own bound control (a table view) attaches to itself.
#pragma once

#include "comm/snmpreq.h"
#include "platform/wndclass.h"

#include <QPointer>
#include <QString>
#include <QWidget>

// Kinds, as the settings-file binding tells them apart.
constexpr int SNMP_KIND_EDIT = 1;
constexpr int SNMP_KIND_BUTTON = 2;
constexpr int SNMP_KIND_LISTBOX = 3;
constexpr int SNMP_KIND_COMBOBOX = 4;
constexpr int SNMP_KIND_LISTCTRL = 5;

class CSnmpControl : public SnmpControlKindSource, public SnmpReceiver
{
public:
    CSnmpControl() = default;
    ~CSnmpControl() override;
    CSnmpControl(const CSnmpControl &) = delete;
    CSnmpControl &operator=(const CSnmpControl &) = delete;

    // The window; null before attaching or once the window is gone.
    QWidget *GetWindow() const { return m_window.data(); }
    // The window's control id, -1 without a window.
    int GetDlgCtrlID() const;

    // The control attached to w, or w itself when it is a bound control; null otherwise.
    static CSnmpControl *FromWindow(const QWidget *w);

protected:
    // Attaches to w (replacing any earlier window); false when w is null or already has a control.
    bool AttachWindow(QWidget *w);
    void DetachWindow();

private:
    QPointer<QWidget> m_window;
};

// An edit, a button group or a combo box: one MIB object, fetched and set as one binding.
class CSnmpValueControl
{
public:
    virtual ~CSnmpValueControl() = default;
    virtual void AddToGetRequest(CSnmpRequest *request) = 0;
    virtual void AddToSetRequest(CSnmpRequest *request) = 0;
    // Changed by the operator since the last value taken or set.
    virtual bool GetModify() = 0;
    virtual void SetModify(bool modified) = 0;
    // An answered value as the owner is offered it: display text, or a group's number as it came.
    virtual void FormatAnswer(QString &text) const = 0;
    // Shows an answered value and marks it unchanged.
    virtual void TakeAnswer(const QString &text) = 0;
};

// A bound table: a list box, a list-control engine or a table view. Each is walked by its own
// get-next request and takes over every answered request whose first binding belongs to it.
class CSnmpTableControl : public CSnmpControl
{
public:
    // A table view shown as a tab (it binds itself and is walked only while its tab is active).
    virtual bool IsTableView() const { return false; }
    virtual bool IsActiveTab() const { return true; }
    // The binding value of the settings file (a table definition); may be consumed in place.
    virtual void LoadDefinition(QString &definition) = 0;
    // Starts the walk in the given get-next request.
    virtual void AddToGetRequest(CSnmpRequest *request) = 0;
    // Pending row changes.
    virtual bool IsModified() = 0;
    // Adds the pending changes to the given set request (it may queue further requests itself).
    virtual void AddToSetRequest(CSnmpRequest *request) = 0;
    // An answered request of this table; the table owns it from now on (deletes or resubmits it).
    virtual void OnSnmpResponse(CSnmpRequest *head) = 0;
    // A request of this table that the session dropped after a refusal or a time-out, just before
    // it is deleted; its answered parts carry the answer PDUs.
    virtual void OnRequestDropped(const CSnmpRequest *head) { (void)head; }

    void takeAnswer(CSnmpRequest *head) final { OnSnmpResponse(head); }
    void requestDropped(const CSnmpRequest *head) final { OnRequestDropped(head); }
};
