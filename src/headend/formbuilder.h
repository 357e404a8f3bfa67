// Builds the controls of a form template in code, in template order: a label and its control per
// row; every control starts its own dialog group, so that a check box binds alone.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;

class CFormBuilder
{
public:
    explicit CFormBuilder(QWidget *form);

    enum EditStyle { Plain = 0, ReadOnly = 1, Password = 2 };
    QLineEdit *Edit(const QString &label, int id, int style = Plain);
    QCheckBox *Check(const QString &label, int id);
    // DropDown: its text may be typed; otherwise a drop list. Sorted: the entries stay in
    // alphabetical order however they are added.
    enum ComboStyle { DropList = 0, DropDown = 1, Sorted = 2 };
    QComboBox *Combo(const QString &label, int id, int style = DropList);
    // Controls of the template that stay hidden.
    QLineEdit *HiddenEdit(int id);
    void HiddenButton(const QString &text, int id);
    // The hidden Get, Set and Help buttons of a form template (the Get button's id differs from
    // template to template), and its Exit button where it has one.
    enum ExitButton { NoExit, WithExit };
    void HiddenCommandButtons(int getId, ExitButton exit);

private:
    QWidget *m_form;
    QFormLayout *m_layout;
};
