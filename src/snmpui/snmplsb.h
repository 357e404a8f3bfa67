// A list box bound to a whole MIB table: one row per table instance, cells joined by TABs. The
// table engine walks and sets; the list box shows the engine's rows and keeps the selection.
#pragma once

#include "snmpui/snmpctrl.h"
#include "snmpui/tableengine.h"

#include <QListView>
#include <memory>

class CSnmpListBoxModel;

class CSnmpListBox : public QListView, public CSnmpTableControl, protected CTableEngineObserver
{
    Q_OBJECT
public:
    // id: the control id, the key of the list's definition in its window's section.
    explicit CSnmpListBox(QWidget *parent = nullptr, int id = -1);
    ~CSnmpListBox() override;

    // CSnmpTableControl
    void LoadDefinition(QString &definition) override;
    void AddToGetRequest(CSnmpRequest *request) override;
    bool IsModified() override;
    void AddToSetRequest(CSnmpRequest *request) override;
    void OnSnmpResponse(CSnmpRequest *head) override;
    void OnRequestDropped(const CSnmpRequest *head) override;
    int snmpControlKind() const override { return SNMP_KIND_LISTBOX; }

    bool IsDefined() const;
    int GetCount() const;
    QString GetText(int row) const;
    int GetCurSel() const;
    void SetCurSel(int row);

    // Row editing with the walk's layout; -1 for an empty or duplicate instance or no selection.
    int AddRow(const QString &text);
    // The number of rows left, or -1 without a selected row.
    int DeleteSelectedRow();
    int UpdateRow(const QString &text, bool keepPosition);
    int FindRow(const QString &instance) const;
    QString GetRowInstance(const QString &rowText) const;

    CSnmpTableEngine &Engine() { return *m_engine; }

protected:
    void showEvent(QShowEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void OnRowsAboutToBeCleared() override;
    void OnRowsCleared() override;
    void OnRowAboutToBeInserted(int row) override;
    void OnRowInserted(int row) override;
    void OnRowReplaced(int row) override;
    void OnRowAboutToBeRemoved(int row) override;
    void OnRowRemoved(int row) override;
    void OnRowEdited(int row) override;

private:
    std::unique_ptr<CSnmpTableEngine> m_engine;
    CSnmpListBoxModel *m_model = nullptr;
    int m_selected = -1;
};
