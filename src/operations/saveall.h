// "Save to NVRAM": tells the CTV to save its configuration groups into its non-volatile memory,
// one "save" set per group, each in a message of its own.
#pragma once

#include "snmpui/snmpdlg.h"

#include <QStringList>

class QTreeWidget;

class CSaveAll : public CSnmpDialog
{
public:
    static constexpr int kTemplateId = 377;
    static constexpr int kGroups = 23;
    // An erroring message goes again this many times before its error is shown.
    static constexpr int kErrorResends = 3;

    explicit CSaveAll(QWidget *parent = nullptr);

    // Runs the dialog for the device; question: the string id of the question shown. 1 after a
    // complete save, IDCANCEL otherwise.
    int Run(const QString &address, const QString &community, int question);

    // The include check box and the combo box of each group, in the dialog's order.
    static const int kFlagIds[kGroups];
    static const int kComboIds[kGroups];
    // The configuration files the list shows.
    static const QStringList &FileNames();
    // The status column of each file row.
    QStringList Statuses() const;

    void OnOK() override;
    void OnSet() override;
    void OnSnmpDone(int pduType) override;

protected:
    bool OnInitDialog() override;

private:
    void SetStatuses(const QString &text);
    QTreeWidget *FileList() const;

    QString m_address;
    QString m_community;
    int m_question = 0;
    bool m_saving = false;
};

// Registers the dialog's template.
void RegisterSaveAllTemplate();
