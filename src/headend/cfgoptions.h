// Option pages and option views of the configuration subsystem that no window opens: each does on a
// page what a table or form view of the configuration window does. The views are built from one
// descriptor each (their buttons and pages); the pages that do more than show a list are classes.
#pragma once

#include "headend/defaultgatewayview.h"
#include "snmpui/snmpdlg.h"
#include "snmpui/snmpovw.h"

#include <QList>
#include <functional>
#include <memory>
#include <vector>

class CSnmpListBox;
class CTableListView;
class QTreeWidget;

// A page that shows one table in its report list 100 (its caption names the settings section).
class CListPage : public CSnmpOptionPage
{
    Q_OBJECT
public:
    CListPage(int templateId, const QString &caption, CSnmpDialog *rowEditor, bool dblClickEditing = true);
    CTableListView *Table() const;
    QTreeWidget *List() const { return m_list; }

private:
    QTreeWidget *m_list = nullptr;
};

// The CTV's users on a page: the built-in "default" accounts are not shown (letter case counts:
// "Default" is an operator's account).
class CUsersPage : public CSnmpOptionPage
{
    Q_OBJECT
public:
    CUsersPage(int templateId, CSnmpDialog *rowEditor);
    bool OnSnmpValue(int controlId, QString &value) override;

private:
    CSnmpListBox *m_names = nullptr;
    CSnmpListBox *m_interfaces = nullptr;
};

// Whether a row of the users list is one of the built-in accounts: its first seven characters are
// "default".
bool IsDefaultUserRow(const QString &row);

// The routes page: New and Edit through the route dialog, as the route view does.
class CIPRoutesPage : public CListPage
{
    Q_OBJECT
public:
    CIPRoutesPage(int templateId, CSnmpDialog *routeDialog);
    QString GetEthernetIfIndex() const;
    void OnNew() override;
    void OnEdit() override;

private:
    CSnmpListBox *m_interfaces = nullptr;
};

// The default gateway form's default route on a page.
class CDefaultGatewayPage : public CSnmpOptionPage
{
    Q_OBJECT
public:
    CDefaultGatewayPage();
    bool OnInitDialog() override;
    void DoGet(bool force) override;
    void DoSet(bool force) override;
    void OnDelete() override;
    bool OnSnmpValue(int controlId, QString &value) override;
    void OnSnmpDone(int pduType) override;
    CDefaultRouteControls &Route() { return m_route; }

private:
    CDefaultRouteControls m_route;
};

// The DHCP form's relay settings on a page.
class CDhcpConfigPage : public CSnmpOptionPage
{
    Q_OBJECT
public:
    CDhcpConfigPage();
    bool OnInitDialog() override;
    void DoSet(bool force) override;
    void OnSnmpDone(int pduType) override;

private:
    CSnmpListBox *m_addresses = nullptr;
};

// The MIB-II interfaces: a row shows without its first cell.
class CMib2InterfacePage : public CListPage
{
    Q_OBJECT
public:
    CMib2InterfacePage(int templateId, CSnmpDialog *rowEditor);
    bool OnSnmpValue(int controlId, QString &value) override;
};

// What follows the first blank, TAB or comma of a row (the row as it is without one).
QString DropFirstCell(const QString &row);

// The IP network pages: only the rows of their interface ("eth:1", "qam:1").
class CEthernetNetworksPage : public CListPage
{
    Q_OBJECT
public:
    CEthernetNetworksPage(int templateId, CSnmpDialog *rowEditor);
    bool OnSnmpValue(int controlId, QString &value) override;
};

class CCableNetworksPage : public CListPage
{
    Q_OBJECT
public:
    CCableNetworksPage(int templateId, CSnmpDialog *rowEditor);
    bool OnSnmpValue(int controlId, QString &value) override;
};

class CIpxRouteDlg : public CSnmpDialog
{
public:
    explicit CIpxRouteDlg(QWidget *parent = nullptr);
    bool OnInitDialog() override;
};

// An option view of this subsystem: its buttons, and its pages with their row editors, made in its
// first display; the view owns both.
struct COptionViewInfo
{
    const char *viewClass;
    int templateId;
    QList<std::pair<int, const char *>> buttons;
    // The pages in sheet order; each maker gets the row editor made for it (or null).
    struct Page
    {
        int dialog; // row-edit template, 0 for none
        std::function<CSnmpOptionPage *(CSnmpDialog *editor)> make;
    };
    QList<Page> pages;
    bool fetchOnPageChange = false; // page changes fetch the page in front and are never refused
};

const QList<COptionViewInfo> &OptionViewInfos();

// The view's layout: a row of its command buttons, each running its command; the sheet goes above.
void AddCommandButtons(CSnmpOptionView *view, const QList<std::pair<int, const char *>> &buttons);

class CConfigOptionView : public CSnmpOptionView
{
    Q_OBJECT
public:
    CConfigOptionView(const COptionViewInfo &info, QWidget *parent);
    ~CConfigOptionView() override;
    const COptionViewInfo &Info() const { return m_info; }
    void OnInitialUpdate() override;
    CSnmpOptionPage *Page(int index) const;
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    const COptionViewInfo &m_info;
    std::vector<std::unique_ptr<CSnmpDialog>> m_dialogs;
};

#define HEADEND_OPTION_VIEWS(X) \
    X(CRoutesView) \
    X(CDefaultGateWayView) \
    X(CHostsView) \
    X(CInterfacesView) \
    X(CNetworksView)

#define HEADEND_DECLARE_OPTION_VIEW(Class)                                                                             \
    class Class : public CConfigOptionView                                                                             \
    {                                                                                                                  \
    public:                                                                                                            \
        explicit Class(QWidget *parent = nullptr);                                                                     \
    };
HEADEND_OPTION_VIEWS(HEADEND_DECLARE_OPTION_VIEW)
#undef HEADEND_DECLARE_OPTION_VIEW

// The MIB-II interface view: Set and Edit only off its "System Information" page.
class CMIB2InterfaceView : public CConfigOptionView
{
    Q_OBJECT
public:
    explicit CMIB2InterfaceView(QWidget *parent = nullptr);
    void SetBusy(bool busy) override;
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Nothing calls it.
    virtual void OnPageNotice(int, int) {}

private:
    void EnableRowCommands();
};
