// A check box, or a group of check boxes or radio buttons, bound to one MIB object. The group is the
// bound button and the sibling windows that follow it up to the next window that starts a group.
#pragma once

#include "snmpui/snmpctrl.h"

#include <QList>
#include <QObject>

class QAbstractButton;
class QButtonGroup;

class CSnmpButton : public QObject, public CSnmpControl, public CSnmpValueControl
{
    Q_OBJECT
public:
    CSnmpButton() = default;
    ~CSnmpButton() override;

    // Takes over an existing button window; false when it is none or has a control already.
    bool Attach(QAbstractButton *button);
    bool SubclassDlgItem(int id, QWidget *parent);

    // The settings value is the object name; the group's value becomes 1.
    void Bind(const QString &value);
    void AddToGetRequest(CSnmpRequest *request) override;
    void AddToSetRequest(CSnmpRequest *request) override;

    // The group's value: a bit mask of checked boxes, a single box's enabled/disabled value, or the
    // number (from 1) of the checked radio button.
    long GetValue() const;
    // Checks the buttons for the value and remembers it as unchanged.
    void SetValue(long value);

    bool GetModify() override;
    void SetModify(bool modified) override;
    void FormatAnswer(QString &) const override {}
    void TakeAnswer(const QString &text) override;

    const QString &GetObjectName() const { return m_objectName; }
    char GetAccess() const { return m_access; }
    // The windows of the group, the bound button first.
    QList<QWidget *> GroupWindows() const;

    int snmpControlKind() const override { return SNMP_KIND_BUTTON; }

    // A click of the bound button.
    void OnClicked();

private:
    // Makes the group's radio buttons exclusive among themselves only.
    void GroupRadios();

    QButtonGroup *m_radios = nullptr; // child of this object
    bool m_modified = false;
    long m_baseline = 0;
    char m_access = 'W';
    QString m_objectName;
};
