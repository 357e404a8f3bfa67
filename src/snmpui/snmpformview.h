// The form-style page of a device window: a dialog template shown as a view in a tab, whose controls
// are bound to MIB objects of the window's device. The view owns the session, shows its progress in
// the frame's status pane and offers the frame's commands as virtual operations.
#pragma once

#include "platform/winmsg.h"
#include "snmpui/snmpsoc.h"
#include "snmpui/uiseams.h"

#include <QList>
#include <QWidget>
#include <memory>

class CSnmpDialog;

class CSnmpFormView : public QWidget,
                      public MessageTarget,
                      public CSnmpSocketOwner,
                      public CSnmpSessionHolder
{
    Q_OBJECT
public:
    // templateId: the dialog template the derived view builds its controls from.
    explicit CSnmpFormView(int templateId, CSnmpDialog *rowEditor = nullptr,
                           QWidget *parent = nullptr);
    ~CSnmpFormView() override;

    int GetTemplateId() const { return m_templateId; }
    CSnmpSocket *GetSocket() const override { return m_session.get(); }

    virtual bool IsSetInProgress() const;
    // Asks string 4 when a bound value was changed; Yes sends the Set (queued behind a request in
    // flight) and the form stays. True when a Set was sent.
    virtual bool AskToSet();
    virtual void SetBusy(bool busy) { (void)busy; }

    bool OnSnmpValue(int controlId, QString &value) override;
    void OnSnmpTimeout() override;
    void OnSnmpError(const QString &text) override;
    void OnSnmpDone(int pduType) override;

    // The frame's commands (1068, 1063, 1219, 1064, 457, 1066, 40140, 102) and their enabling.
    virtual void OnGet();
    virtual void OnNew() {}
    virtual bool OnUpdateGet() const { return true; }
    virtual bool OnUpdateNew() const { return false; }
    virtual void OnEdit() {}
    virtual bool OnUpdateEdit() const { return false; }
    virtual void OnDelete() {}
    virtual bool OnUpdateDelete() const { return false; }
    virtual void OnExit() {}
    virtual bool OnUpdateExit() const { return true; }
    virtual void OnHelp();
    virtual bool OnUpdateHelp() const { return true; }
    virtual void OnGraph() {}
    virtual bool OnUpdateGraph() const { return false; }
    virtual void OnSet();
    virtual bool OnUpdateSet() const { return true; }

    // The command by id through the operations above; false for an id that is none of them.
    bool DoCommand(int id);
    // 0 or 1 for one of the eight commands, -1 for another id.
    int IsCommandEnabled(int id) const;

    // First display and every re-activation of the tab: the session is made once, for the
    // document's device; a view that fetches on every display does so in its override.
    virtual void OnInitialUpdate();

    void SetTarget(const QString &address, const QString &community);
    bool IsBusy() const;
    bool IsModified() const;

    // The tab stops (dialog units) a ruler text gives a list: one per character after the first
    // that is not '0', at the width of the text before it, at most ten.
    static QList<int> TabStopsFromRuler(const QString &ruler, const QFontMetrics &metrics);
    // Tab stops last given to list box 100 (dialog units).
    QList<int> GetListTabStops() const { return m_tabStops; }

    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

public slots:
    // The document's device changed its address or community.
    void OnDocumentTarget(const QString &address, const QString &community)
    {
        SetTarget(address, community);
    }

protected:
    // Attaches the derived view's own bound controls before the session binds the rest.
    virtual void DoDataExchange() {}
    // The settings section: the caption cut before the first '-'.
    QString SectionName() const;
    void ShowStatus(const QString &text);

private:
    int m_templateId = 0;
    CSnmpDialog *m_rowEditor = nullptr; // never used by the base
    std::unique_ptr<CSnmpSocket> m_session;
    QList<int> m_tabStops;
};

// The time of day in 12-hour form ("%I:%M:%S"), as the status texts show it.
QString StatusTime(const QTime &time);
// Tab stops from ruler static 1270 for list box 100 of window (not for a list control): kept on the
// list as its "tabStops" property (dialog units) and returned; none when there is no such pair.
QList<int> ApplyRulerTabStops(QWidget *window);
