/*
 * Creates form controls and adds them as rows of one QFormLayout, which is installed on the form
 * when the builder is made, so rows appear in call order. Every control gets its numeric id and a
 * group start mark. Hidden edits and buttons get an id but no row.
 */
#include "headend/formbuilder.h"

#include "platform/controls.h"
#include "snmpui/wndstyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

template <class W>
W *control(QWidget *form, int id)
{
    // Every control, shown or hidden, is parented to the form and marked as a group start.
    auto *w = new W(form);
    setControlId(w, id);
    setGroupStart(w, true);
    return w;
}

} // namespace

// The layout is made with the form as its parent, which installs it on the form; so each form
// takes one builder.
CFormBuilder::CFormBuilder(QWidget *form) : m_form(form), m_layout(new QFormLayout(form)) {}

QLineEdit *CFormBuilder::Edit(const QString &label, int id, int style)
{
    auto *edit = control<QLineEdit>(m_form, id);
    // ReadOnly and Password are separate bits of style and can be combined.
    edit->setReadOnly(style & ReadOnly);
    if (style & Password)
        edit->setEchoMode(QLineEdit::Password);
    m_layout->addRow(label, edit);
    return edit;
}

QCheckBox *CFormBuilder::Check(const QString &label, int id)
{
    auto *box = control<QCheckBox>(m_form, id);
    box->setText(label);
    // The check box carries its label as its own text and takes the whole row.
    m_layout->addRow(box);
    return box;
}

QComboBox *CFormBuilder::Combo(const QString &label, int id, int style)
{
    auto *combo = control<QComboBox>(m_form, id);
    combo->setEditable(style & DropDown);
    // Typed text is no entry: only what the list offers is ever selected.
    combo->setInsertPolicy(QComboBox::NoInsert);
    if (style & Sorted)
        keepSorted(combo);
    m_layout->addRow(label, combo);
    return combo;
}

QLineEdit *CFormBuilder::HiddenEdit(int id)
{
    auto *edit = control<QLineEdit>(m_form, id);
    edit->hide();
    return edit;
}

void CFormBuilder::HiddenButton(const QString &text, int id)
{
    auto *button = control<QPushButton>(m_form, id);
    button->setText(text);
    button->hide();
}

void CFormBuilder::HiddenCommandButtons(int getId, ExitButton exit)
{
    // Set (1512) and Help (1513) always have these ids; only the Get id varies, and Exit (1077) is
    // added only with WithExit.
    HiddenButton(QStringLiteral("&Get"), getId);
    HiddenButton(QStringLiteral("&Set"), 1512);
    HiddenButton(QStringLiteral("&Help"), 1513);
    if (exit == WithExit)
        HiddenButton(QStringLiteral("E&xit"), 1077);
}
