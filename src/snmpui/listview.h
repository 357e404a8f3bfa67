// The SNMP table view: one tab of a device window showing a MIB table of the device, defined in the
// settings file. It is the first adapter of the table engine: the engine walks and sets, the view
// shows the rows (its own drawing, grid and cell tips), routes the commands and owns the session.
// Derived views override the command and callback operations (row editors in OnNew and OnEdit).
#pragma once

#include "platform/winmsg.h"
#include "platform/wndclass.h"
#include "snmpui/snmpctrl.h"
#include "snmpui/snmpsoc.h"
#include "snmpui/tableengine.h"
#include "snmpui/uiseams.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QTreeView>
#include <memory>

class CTabListModel;
class Document;
class QFont;

// Command ids the device window's frame routes to the active view.
constexpr int ID_SNMP_GET = 1068;
constexpr int ID_SNMP_SET = 102;
constexpr int ID_SNMP_CREATE = 1063;
constexpr int ID_SNMP_EDIT = 1219;
constexpr int ID_SNMP_DELETE = 1064;
constexpr int ID_SNMP_HELP = 1066;
constexpr int ID_SNMP_EXIT = 457;
constexpr int ID_SNMP_GRAPH = 40140;

// The tip that shows the whole text of a cut cell while the mouse rests on it.
class CListTipWnd : public QLabel
{
public:
    CListTipWnd();
    // Creates the hidden tip for parent.
    virtual bool Create(QWidget *parent);
    // Shows the tip over the cell (parent client coordinates) when the text does not fit it.
    void Show(const QRect &cell, const QString &text, int xOffset);
    void Hide();
    QRect ShownCell() const { return m_cell; }

private:
    QPointer<QWidget> m_parent;
    QRect m_cell;
};

class CBaseTabListViewEx : public QTreeView
{
public:
    using QTreeView::QTreeView;
    virtual bool Connect() { return true; }
};

class CTabListViewEx : public CBaseTabListViewEx,
                       public CSnmpTableControl,
                       public CSnmpSocketOwner,
                       public CSnmpSessionHolder,
                       public MessageTarget,
                       public TabLabelSource,
                       protected CTableEngineObserver
{
public:
    // id: the view's control id, the key of its definition (100 in the console's settings).
    explicit CTabListViewEx(QWidget *parent = nullptr, int id = 100);
    ~CTabListViewEx() override;

    // The label of the view's tab: its settings section (cut at '-').
    void SetTabLabel(const QString &label);
    QString tabLabel() const override { return m_tabLabel; }
    // The document whose device the view talks to; by default that of the frame holding the view.
    void SetDocument(Document *document);
    Document *GetDocument() const;

    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Makes the session once (WM_REINIT_VIEW); string 7 and false without a document or device.
    bool Connect() override;
    CSnmpSocket *GetSocket() const override { return m_pSocket.get(); }
    // A new target for the session; nothing without one.
    void SetTarget(const QString &address, const QString &community);
    // Asks string 4 when something is pending; Yes runs OnSet and gives true.
    bool AskToSet();

    // ---- Bound table (called by the session) ---------------------------------------------------
    bool IsTableView() const override { return true; }
    bool IsActiveTab() const override;
    void LoadDefinition(QString &definition) override;
    void AddToGetRequest(CSnmpRequest *request) override;
    bool IsModified() override;
    void AddToSetRequest(CSnmpRequest *request) override { BuildSetRequests(request); }
    void BuildSetRequests(CSnmpRequest *request);
    void OnSnmpResponse(CSnmpRequest *head) override;
    void OnRequestDropped(const CSnmpRequest *head) override;
    int snmpControlKind() const override { return SNMP_KIND_LISTCTRL; }

    // ---- Session callbacks ------------------------------------------------------------------
    bool OnSnmpValue(int controlId, QString &value) override;
    void OnSnmpTimeout() override;
    void OnSnmpError(const QString &text) override;
    void OnSnmpDone(int pduType) override;

    // ---- Commands (the frame calls them directly) ----------------------------------------------
    virtual void OnGet();
    virtual void OnSet();
    virtual void OnNew() {}
    virtual void OnEdit() {}
    // Deletes every checked row; -1.
    virtual int OnDelete();
    virtual void OnExit() {}
    virtual void OnHelp();
    virtual void OnGraph() {}
    // Enabled states: false while busy (SetBusy, or the session's request in flight).
    virtual bool OnUpdateGet() const { return !IsBusy(); }
    virtual bool OnUpdateSet() const { return !IsBusy(); }
    virtual bool OnUpdateNew() const { return !IsBusy(); }
    virtual bool OnUpdateEdit() const { return !IsBusy(); }
    virtual bool OnUpdateDelete() const { return !IsBusy(); }
    virtual bool OnUpdateExit() const { return !IsBusy(); }
    virtual bool OnUpdateHelp() const { return !IsBusy(); }
    virtual bool OnUpdateGraph() const { return false; }
    virtual void SetBusy(bool busy);
    bool IsBusy() const;

    // ---- Rows ---------------------------------------------------------------------------------
    int GetSelectedRow() const;
    // The whole row: one cell per column joined by single TABs.
    QString GetRowText(int row) const;
    int FindRow(const QString &instance) const { return m_engine.FindRow(instance); }
    int AddRow(const QString &text);
    int AddOrUpdateRow(const QString &text);
    int DeleteRow(int row);
    int DeleteSelectedRow();
    void RemoveItem(int row);
    void ShowCheckBoxes(bool show);
    bool CheckBoxesShown() const { return m_checkBoxes; }
    bool IsDynamicRow(int row) const;
    int GetRowCount() const { return m_engine.GetRowCount(); }
    CSnmpTableEngine &Engine() { return m_engine; }
    const CSnmpTableEngine &Engine() const { return m_engine; }

    // ---- Drawing helpers --------------------------------------------------------------------
    QString GetCellText(int row, int column) const { return m_engine.GetCell(row, column); }
    // The text a cell shows (a view may hide what a cell holds, a password say).
    virtual QString DisplayCellText(int row, int column) const { return GetCellText(row, column); }
    // Row under the point (viewport coordinates) or -1; the cell's rectangle and column.
    int CellFromPoint(const QPoint &point, QRect *cell, int *column) const;
    // The text, or a copy cut from its end with "..." appended, that fits width less margin.
    static QString FitCellText(const QFont &font, const QString &text, int width, int margin);
    const QString &GetSection() const { return m_strSection; }
    int GetColumnCount() const { return m_nColumns; }

protected:
    // CTableEngineObserver
    void OnDefinitionLoaded() override;
    void OnRowsAboutToBeCleared() override;
    void OnRowsCleared() override;
    void OnRowAboutToBeInserted(int row) override;
    void OnRowInserted(int row) override;
    void OnRowReplaced(int row) override;
    void OnRowAboutToBeRemoved(int row) override;
    void OnRowRemoved(int row) override;
    void OnCheckChanged(int row) override;
    void OnRowEdited(int row) override;

    bool event(QEvent *e) override;
    bool viewportEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    void closeEvent(QCloseEvent *e) override;

    // Writes the column widths back (once; also run by the destructor).
    void SaveWidths();

    bool m_bFullRowSel = true;
    bool m_bClientWidthSel = true;
    int m_nColumns = -1;
    bool m_bBusy = false;
    QString m_strSection;
    int m_cxStateImageOffset = 16;
    std::unique_ptr<CSnmpSocket> m_pSocket;
    CListTipWnd m_wndListTip;

private:
    void DrawGrid(QPainter &painter);
    // Shows the rows a walk appended since the last batch.
    void ShowWaitingRows();
    bool RowsFillView() const;

    CSnmpTableEngine m_engine;
    CTabListModel *m_model = nullptr;
    QString m_tabLabel;
    QPointer<Document> m_document;
    bool m_checkBoxes = false;
    bool m_widthsSaved = false;
    bool m_appending = false;
    QTimer m_flushTimer;
};
