// A drop-down list bound to one MIB object. Its choices are the labels of the object's enumeration,
// or the rows of a list-source object that the session walks ("{None}" then stands for no choice).
#pragma once

#include "snmpui/snmpctrl.h"

#include <QHash>
#include <QObject>
#include <optional>
#include <utility>

class QComboBox;

class CSnmpComboBox : public QObject, public CSnmpControl, public CSnmpValueControl
{
    Q_OBJECT
public:
    CSnmpComboBox() = default;
    ~CSnmpComboBox() override;

    bool Attach(QComboBox *combo);
    bool SubclassDlgItem(int id, QWidget *parent);

    // The settings value: the object name, optionally followed (after blanks, commas or tabs) by the
    // name of the list-source object.
    void Bind(const QString &value);
    void AddToGetRequest(CSnmpRequest *request) override;
    void AddToSetRequest(CSnmpRequest *request) override;

    // Selects the text, adding it when missing; empty or a blank stands for "{None}".
    void SelectText(const QString &text);
    // The selected text; empty without a selection and for "{None}".
    QString GetText();

    bool GetModify() const;
    bool GetModify() override { return std::as_const(*this).GetModify(); }
    void SetModify(bool modified) override;
    void FormatAnswer(QString &text) const override;
    void TakeAnswer(const QString &text) override;

    bool IsBound() const { return !m_objectName.isEmpty(); }
    const QString &GetObjectName() const { return m_objectName; }
    const QString &GetListSource() const { return m_listSource; }
    char GetAccess() const { return m_access; }
    QComboBox *Combo() const;
    // Index of text in the list (exact, letter case included); -1 when missing. A look-up in an
    // index of the items, so that filling a long list stays linear.
    int FindExact(const QString &text) const;
    // Adds text at the end of the list unless it is there already; true when added.
    bool AddChoice(const QString &text);

    int snmpControlKind() const override { return SNMP_KIND_COMBOBOX; }

private:
    void WatchItems(QComboBox *combo);
    void IndexRows(int first, int last) const;

    // First index of each item text, for the first m_indexedRows rows; rebuilt when the list
    // changed other than by appending.
    mutable QHash<QString, int> m_items;
    mutable int m_indexedRows = 0;
    mutable bool m_itemsStale = true;
    QMetaObject::Connection m_watch[5];

    QString m_objectName;
    QString m_listSource;
    QString m_currentText;
    std::optional<QString> SelectedItem() const;
    std::optional<QString>
        m_baseline; // the selection taken as unchanged, none when nothing is selected
    bool m_forcedModified = false;
    char m_access = 'W';
};
