// The class-of-service page: up to 16 classes, kept in order of class id, each id once.
#pragma once

#include "cmconfig/cabcfglistview.h"

class CCabCfgQoSListView : public CCabCfgBaseListView
{
    Q_OBJECT
public:
    using CCabCfgBaseListView::CCabCfgBaseListView;

    // A row other than `skip` has the row's class id.
    bool ClassIdExists(const QString &rowText, int skip = -1) const;
    // Where a row with this class id belongs.
    int SortedIndex(const QString &rowText) const;

protected:
    void InsertColumns() override;
    int Capacity() const override { return CFG_MAX_COS; }
    QString CapacityMessage() const override;
    std::optional<QString> RunDialog(const QString &initial) override;
    LRESULT OnLoad() override;
    LRESULT OnStore() override;

    // Runs the dialog until it is cancelled or gives a class id no other row has: an edited
    // class is compared with the others only, so a new id renames it.
    std::optional<QString> AskRow(const QString &initial, int editing) override;
    // Classes go where their id belongs.
    int PlaceOf(const QString &row, int editing) const override;
};

class CCabCfgQoSEditDlg : public CCabCfgEditDlg
{
    Q_OBJECT
public:
    CCabCfgQoSEditDlg(QWidget *parent, const QString &initial);

protected:
    bool Validate() override;

private:
    QLineEdit *m_classId, *m_priority, *m_burst, *m_dsRate, *m_usRate, *m_minRate, *m_privacy;
};
