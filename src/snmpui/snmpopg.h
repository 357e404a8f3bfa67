// Option pages and sheets: pages shown as tabs of a sheet that lives as a child window inside a view
// or dialog (the host), telling the host when a page becomes active or is about to be left; and the
// option page that owns an SNMP session and forwards its buttons to the host's commands.
#pragma once

#include "platform/winmsg.h"
#include "snmpui/snmpsoc.h"
#include "snmpui/uiseams.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class CSnmpDialog;
class COptionSheet;
class QStackedWidget;
class QTabBar;

// Page buttons: forwarded to the host as its commands.
constexpr int IDC_PAGE_NEW = 1509;
constexpr int IDC_PAGE_EDIT = 1377;
constexpr int IDC_PAGE_DELETE = 1510;
constexpr int IDC_PAGE_GET = 1511;
constexpr int IDC_PAGE_SET = 1512;
constexpr int IDC_PAGE_HELP = 1513;
constexpr int IDC_PAGE_EXIT = 1077;
constexpr int IDC_PAGE_GRAPH = 1006;
// The graph command of pages and their hosts.
constexpr int ID_PAGE_GRAPH = 458;
constexpr int ID_VIEW = 1315;

// The window that holds the sheet of a page: the nearest ancestor that handles messages.
QWidget *FindOptionHost(const QWidget *from);

class COptionPage : public QWidget, public MessageTarget
{
    Q_OBJECT
public:
    // flags bit 0: the page erases no background.
    COptionPage(int templateId, int captionId = 0, int flags = 0);
    int GetTemplateId() const { return m_templateId; }

    // Made active: tells the host (posted). Returns true.
    virtual bool OnSetActive();
    // About to be left: asks the host (sent); false when the host keeps the page.
    virtual bool OnKillActive();
    // The page's window comes to life (first shown): true when it is usable.
    virtual bool OnInitDialog() { return true; }
    // In a wizard: Back and Next lead to the page before or after (0), nowhere (-1) or the page of
    // a template id; Finish ends the wizard unless the page answers false.
    virtual int OnWizardBack() { return 0; }
    virtual int OnWizardNext() { return 0; }
    virtual bool OnWizardFinish() { return true; }
    bool IsInitialized() const { return m_initialized; }
    // Runs OnInitDialog once.
    void EnsureInitialized();

    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    // Index of this page in its sheet (0 without one) and the sheet.
    int SheetIndex(COptionSheet **sheet) const;

    int m_templateId = 0;
    int m_flags = 0;
    bool m_initialized = false;
};

class COptionSheet : public QWidget
{
    Q_OBJECT
public:
    // flags bit 1: the tab control is hidden (pages switch under program control only).
    COptionSheet(QWidget *parent, int flags = 0, int firstPage = 0);
    ~COptionSheet() override;

    // The sheet holds the page (as its child) under the page's caption.
    void AddPage(COptionPage *page);
    // Shows the sheet in its parent, tells the host (posted) and activates the first page.
    bool Create();
    int GetPageCount() const { return int(m_pages.size()); }
    COptionPage *GetPage(int index) const;
    COptionPage *GetActivePage() const;
    int GetActiveIndex() const { return m_active; }
    // Switches pages as a click on the tab would: the page left may refuse. True when switched.
    bool SetActivePage(int index);
    QTabBar *tabBar() const { return m_bar; }

private:
    void TabClicked(int index);

    QList<QPointer<COptionPage>> m_pages;
    QTabBar *m_bar = nullptr;
    QStackedWidget *m_stack = nullptr;
    int m_flags = 0;
    int m_first = 0;
    int m_active = -1;
};

class CSnmpOptionPage : public COptionPage, public CSnmpSocketOwner, public CSnmpSessionHolder
{
    Q_OBJECT
public:
    explicit CSnmpOptionPage(int templateId, CSnmpDialog *rowEditor = nullptr);
    ~CSnmpOptionPage() override;

    CSnmpSocket *GetSocket() const override { return m_session.get(); }
    void SetTarget(const QString &address, const QString &community);
    bool IsModified() const;
    bool IsBusy() const;

    virtual bool IsSetInProgress() const;
    bool OnSnmpValue(int controlId, QString &value) override;
    virtual bool OnApplyPage() { return true; }
    virtual bool OnQueryPage() { return false; }
    virtual bool OnFillPage() { return false; }
    // Unless the session's question sent a Set, the session's Get-all.
    virtual void DoGet(bool force);
    virtual void DoSet(bool force);
    // Row commands on table 100 through the row editor (nothing without either).
    virtual void OnNew();
    virtual void OnEdit();
    virtual void OnView();
    virtual void OnDelete();
    virtual void OnExit();
    virtual void OnHelp();
    virtual void OnGraph() {}
    void OnSnmpDone(int pduType) override;
    virtual void OnNewButton();
    virtual void OnEditButton();
    virtual void OnGetButton();
    virtual void OnSetButton();
    virtual void OnDeleteButton();
    virtual void OnHelpButton();
    virtual void OnExitButton();
    virtual void OnGraphButton();
    // String 8, one box at a time.
    void OnSnmpTimeout() override;
    void OnSnmpError(const QString &text) override;
    // A double click on the list: Edit when the page or a window holding it has an Edit button
    // (1219), View otherwise.
    virtual void OnListDblClk();

    // The session, for the document's device in a device window, else the current device.
    bool OnInitDialog() override;
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    // Attaches a derived page's own bound controls before the session binds the rest.
    virtual void DoDataExchange() {}
    CSnmpDialog *RowEditor() const { return m_rowEditor; }
    bool m_dblClickEditing = true;

private:
    void SendToHost(int command, bool post = false);
    void ConnectButtons();
    // Edit and View: the selected row through the editor in that mode.
    void EditSelectedRow(int mode);

    std::unique_ptr<CSnmpSocket> m_session;
    CSnmpDialog *m_rowEditor = nullptr;
    bool m_timeoutShown = false;
    bool m_buttonsConnected = false;
};
