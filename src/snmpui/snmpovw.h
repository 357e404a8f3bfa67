// Hosts of option sheets: a form view (and a dialog) that holds a sheet of SNMP option pages, routes
// the standard commands to the active page and asks about unset changes before a page is left.
#pragma once

#include "platform/winmsg.h"
#include "snmpui/snmpopg.h"

#include <QDialog>
#include <QWidget>

class CSnmpOptionPage;

// What the two hosts share: the sheet, the commands and the page messages.
class COptionHostCore
{
public:
    virtual ~COptionHostCore() = default;
    COptionSheet *GetSheet() const { return m_sheet.data(); }
    CSnmpOptionPage *GetActiveSnmpPage() const;

protected:
    // The page commands (1068, 102, 1063, 1219, 1315, 1064, 1066, 458); false for another id.
    bool RoutePageCommand(int id);
    // FALSE without a Set button (102) or a sheet; else asks string 4 when the active page was
    // changed, and Yes sends its Set forced (queued behind a request in flight). True when it did.
    bool AskActivePageToSet(const QWidget *host);
    LRESULT PageMessage(UINT msg, bool &handled);
    virtual void HostNew();
    virtual void HostEdit();
    virtual bool HostAskToSet() = 0;

    QPointer<COptionSheet> m_sheet;
};

class CSnmpOptionView : public QWidget, public MessageTarget, public COptionHostCore
{
    Q_OBJECT
public:
    explicit CSnmpOptionView(int templateId, QWidget *parent = nullptr);
    ~CSnmpOptionView() override;

    int GetTemplateId() const { return m_templateId; }
    // Asks string 4 when the active page was changed (once per close: false when the closing
    // window already asked).
    virtual bool AskToSet();
    // Disables (true) or enables the view's own command buttons.
    virtual void SetBusy(bool busy);
    bool IsBusy() const { return m_busy; }
    virtual void OnNew();
    virtual void OnEdit();
    // The derived view builds its sheet and pages here.
    virtual void OnInitialUpdate() {}
    // Exit: the window closes unless a Set was started.
    void OnExit();
    // The command by id; false for an id that is none of the view's.
    bool DoCommand(int id);

    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    // The view's sheet; it becomes the view's child and is deleted with it.
    void SetSheet(COptionSheet *sheet) { m_sheet = sheet; }
    void HostNew() override { OnNew(); }
    void HostEdit() override { OnEdit(); }
    bool HostAskToSet() override { return AskToSet(); }
    // The window that holds the view is closed by the operator: asked first, before anything goes;
    // a Set sent keeps it open. The console's own ending asks nothing.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The frame whose closing the view watches: the nearest child frame, else its top window.
    void WatchClosingWindow();
    // The close under way has asked already: the frame's own question is not put twice.
    void MarkClosingAsked();

    int m_templateId = 0;
    bool m_busy = false;
    bool m_closingAsked = false;
    QPointer<QWidget> m_watched;
};

// The same host as a dialog; no window of the console opens one.
class CSnmpOptionDialog : public QDialog, public MessageTarget, public COptionHostCore
{
    Q_OBJECT
public:
    CSnmpOptionDialog(int templateId, QWidget *parent = nullptr);
    bool AskToSet() { return AskActivePageToSet(this); }
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    void SetSheet(COptionSheet *sheet) { m_sheet = sheet; }
    bool HostAskToSet() override { return AskToSet(); }
    void closeEvent(QCloseEvent *event) override;

private:
    int m_templateId = 0;
};
