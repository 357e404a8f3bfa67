// The editor's list pages: the base page with its list and Add, Edit, Delete, and the pages of
// CPE MAC addresses, SNMP write access and MIB objects with their edit dialogs.
#pragma once

#include "cmconfig/cabcfgpage.h"
#include "platform/dialogs.h"

#include <QByteArray>
#include <QDialog>
#include <algorithm>
#include <cstring>

class QComboBox;
class QLineEdit;
class QTreeWidget;
class QGridLayout;

// A small modal dialog of the list pages: labelled fields, OK (id 1) and Cancel (id 2).
class CCabCfgEditDlg : public QDialog
{
    Q_OBJECT
public:
    CCabCfgEditDlg(QWidget *parent, int id, const QString &caption);
    // The dialog's row text after OK.
    QString GetRowText() const { return m_result; }

protected:
    QLineEdit *AddField(int id, const QString &label);
    void AddButtons();
    // Checks the fields; false keeps the dialog open (after Refuse).
    virtual bool Validate() = 0;
    bool Refuse(QWidget *control, const QString &message, unsigned style = 0);

    QGridLayout *m_grid;
    QString m_result;

private:
    void OnOK();
};

class CCabCfgBaseListView : public CCabCfgFormView
{
    Q_OBJECT
public:
    CCabCfgBaseListView(CCabCfgFrame *frame, QWidget *parent);
    void OnInitialUpdate() override;

    // Cells from the TAB-joined text; entry is the record entry the row stands for (empty for a
    // row typed in). A row is made even with an empty first cell (a class the file gives without
    // an id), so storing the page keeps every entry it showed. Returns the row's index.
    int AddRow(const QString &text, const QByteArray &entry = QByteArray());
    int InsertRowAt(int index, const QString &text, const QByteArray &entry = QByteArray());
    QString GetRowText(int row) const;
    QByteArray GetRowEntry(int row) const;
    int GetSelectedRow() const;
    void SelectRow(int row);
    void DeleteRow(int row);
    int GetRowCount() const;
    int GetColumnCount() const { return m_columns; }
    void SetColumnCount(int count) { m_columns = count; }
    QTreeWidget *GetListCtrl() const { return m_list; }

    void OnAdd();
    void OnEdit();
    void OnDelete();

    // The leading number of a row's first cell.
    static qint64 FirstCellValue(const QString &rowText);

protected:
    virtual void InsertColumns() = 0;
    // How many entries the record holds, and the message when they are all used.
    virtual int Capacity() const = 0;
    virtual QString CapacityMessage() const = 0;
    // Runs the page's dialog on the initial text; the row text when it ended with OK.
    virtual std::optional<QString> RunDialog(const QString &initial) = 0;
    // Runs an edit dialog of the page modally.
    template <class Dialog>
    std::optional<QString> RunEditDialog(const QString &initial)
    {
        Dialog dlg(this, initial);
        if (execDialog(&dlg) != QDialog::Accepted)
            return std::nullopt;
        return dlg.GetRowText();
    }
    // The dialog as Add and Edit run it; `editing` is the row being edited (-1 for Add).
    virtual std::optional<QString> AskRow(const QString &initial, int editing) { (void)editing; return RunDialog(initial); }
    // Where a new or edited row goes (the edited row already taken out): the end, or its old place.
    virtual int PlaceOf(const QString &row, int editing) const;
    // The record entry an edited row stands for: the old entry with the edit applied when the cells
    // the list cannot show as they are stayed unchanged; empty to build it from the row's text.
    virtual QByteArray EditedEntry(const QByteArray &entry, const QString &oldText, const QString &newText) const
    {
        (void)entry, (void)oldText, (void)newText;
        return QByteArray();
    }
    void AddColumn(const QString &heading, int width);
    // Writes the rows into a list of the record: count and presence bit, then each row's entry as
    // it was read, or build(row, text) for a row typed in.
    template <class Entry, class Build>
    void StoreRows(Entry *entries, uint32_t &count, uint32_t bit, int capacity, Build build) const
    {
        conf_info &c = Conf();
        const int n = std::min(GetRowCount(), capacity);
        count = uint32_t(n);
        c.flags = n ? (c.flags | bit) : (c.flags & ~bit);
        for (int i = 0; i < n; ++i) {
            const QByteArray entry = GetRowEntry(i);
            if (entry.size() == int(sizeof(Entry)))
                std::memcpy(&entries[i], entry.constData(), sizeof(Entry));
            else
                build(i, GetRowText(i));
        }
    }

private:
    QTreeWidget *m_list;
    int m_columns = 0;
};

class CCabCfgMacListView : public CCabCfgBaseListView
{
    Q_OBJECT
public:
    using CCabCfgBaseListView::CCabCfgBaseListView;

protected:
    void InsertColumns() override;
    int Capacity() const override { return CFG_MAX_CPE_MAC; }
    QString CapacityMessage() const override;
    std::optional<QString> RunDialog(const QString &initial) override;
    LRESULT OnLoad() override;
    LRESULT OnStore() override;
};

class CCabCfgSnmpListView : public CCabCfgBaseListView
{
    Q_OBJECT
public:
    using CCabCfgBaseListView::CCabCfgBaseListView;

protected:
    void InsertColumns() override;
    int Capacity() const override { return CFG_MAX_SNMP_ACCESS; }
    QString CapacityMessage() const override;
    std::optional<QString> RunDialog(const QString &initial) override;
    LRESULT OnLoad() override;
    LRESULT OnStore() override;
};

class CCabCfgMibListView : public CCabCfgBaseListView
{
    Q_OBJECT
public:
    using CCabCfgBaseListView::CCabCfgBaseListView;

    // Type names of the list and the dialog, and the record's letters.
    static QString TypeName(char letter);
    static char TypeLetter(const QString &name);

protected:
    void InsertColumns() override;
    int Capacity() const override { return CFG_MAX_SET_OBJS; }
    QString CapacityMessage() const override;
    std::optional<QString> RunDialog(const QString &initial) override;
    QByteArray EditedEntry(const QByteArray &entry, const QString &oldText, const QString &newText) const override;
    LRESULT OnLoad() override;
    LRESULT OnStore() override;
};

class CCabCfgMacEditDlg : public CCabCfgEditDlg
{
    Q_OBJECT
public:
    CCabCfgMacEditDlg(QWidget *parent, const QString &initial);
    QString GetMacText() const { return GetRowText(); }

protected:
    bool Validate() override;

private:
    QLineEdit *m_mac;
};

class CCabCfgSnmpEditDlg : public CCabCfgEditDlg
{
    Q_OBJECT
public:
    CCabCfgSnmpEditDlg(QWidget *parent, const QString &initial);

protected:
    bool Validate() override;

private:
    QLineEdit *m_oid;
    QLineEdit *m_command;
};

class CCabCfgMibObjEditDlg : public CCabCfgEditDlg
{
    Q_OBJECT
public:
    CCabCfgMibObjEditDlg(QWidget *parent, const QString &initial);

protected:
    bool Validate() override;

private:
    QLineEdit *m_oid;
    QComboBox *m_type;
    QLineEdit *m_value;
};
