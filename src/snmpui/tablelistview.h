// The table engine on a list control: a report list inside a dialog, form view or option page
// (usually control 100) showing one row per table row. The session of the window that holds it
// starts and ends every request; the list sends no P pairs and never writes its column widths.
#pragma once

#include <QList>

#include "snmpui/snmpctrl.h"
#include "snmpui/tableengine.h"

#include <QObject>
#include <memory>

class QTreeWidget;
class QTreeWidgetItem;

class CTableListView : public QObject, public CSnmpTableControl, public CTableEngineObserver
{
    Q_OBJECT
public:
    // How this engine differs from the table view's.
    static CTableEngineFlags EngineFlags();
    // Sessions wrap every bound report list ("SysListView32") in one of these.
    static void RegisterFactory();

    CTableListView();
    ~CTableListView() override;

    // Takes over a report list; false when it is null or bound already.
    bool Attach(QTreeWidget *list);
    QTreeWidget *List() const;

    void LoadDefinition(QString &definition) override;
    void AddToGetRequest(CSnmpRequest *request) override;
    bool IsModified() override;
    void AddToSetRequest(CSnmpRequest *request) override;
    void OnSnmpResponse(CSnmpRequest *head) override;
    void OnRequestDropped(const CSnmpRequest *head) override;
    int snmpControlKind() const override { return SNMP_KIND_LISTCTRL; }

    // Row operations of the host's row commands.
    int GetSelectedRow() const;
    // The whole row: one cell per column joined by single TABs.
    QString GetRowText(int row) const;
    int FindRow(const QString &instance) const;
    int AddRow(const QString &text);
    int AddOrUpdateRow(const QString &text);
    int DeleteRow(int row);
    int DeleteSelectedRow();
    int GetColumnCount() const;
    // Columns shown as asterisks (passwords); the rows keep their texts.
    void SetMaskedColumns(const QList<int> &columns);
    int GetRowCount() const;
    CSnmpTableEngine &Engine() { return *m_engine; }

protected:
    void OnDefinitionLoaded() override;
    void OnRowsCleared() override;
    void OnRowInserted(int row) override;
    void OnRowReplaced(int row) override;
    void OnRowRemoved(int row) override;
    void OnRowEdited(int row) override;

private:
    void FillItem(QTreeWidgetItem *item, int row) const;

    std::unique_ptr<CSnmpTableEngine> m_engine;
    QList<int> m_masked;
};
