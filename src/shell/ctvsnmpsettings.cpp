/*
 * Shows a dialog of four community edits, a read and a read-write one for the CTV and the same
 * pair for the cable modems, filled from the values passed in. The constructor keeps those values
 * both as the originals and as the results, so the getters return them unchanged when the dialog
 * is cancelled. Apply runs OnOK, which checks each edit against the length rule and copies all
 * four texts into the results only when every one passes.
 */
#include "shell/ctvsnmpsettings.h"

#include "platform/controls.h"
#include "platform/dialogs.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CCtvSnmpSettings::CCtvSnmpSettings(QWidget *parent, const QString &ctvRead, const QString &ctvReadWrite,
                                   const QString &cmRead, const QString &cmReadWrite)
    : QDialog(parent), m_given{ctvRead, ctvReadWrite, cmRead, cmReadWrite}
{
    setControlId(this, kTemplate);
    setWindowTitle(QStringLiteral("Change SNMP Settings"));
    // The ids follow the edit order: CTV read, CTV read-write, CM read, CM read-write.
    const int ids[4] = {1224, 1218, 1225, 1219};
    auto *layout = new QVBoxLayout(this);
    for (int group = 0; group < 2; ++group) {
        auto *box = new QGroupBox(group == 0 ? QStringLiteral("CTV SNMP Settings") : QStringLiteral("CM SNMP Settings"), this);
        auto *form = new QFormLayout(box);
        for (int i = group * 2; i < group * 2 + 2; ++i) {
            m_edits[i] = new QLineEdit(box);
            setControlId(m_edits[i], ids[i]);
            // Typing stops at 15 characters; a longer text handed in stays whole.
            m_edits[i]->setMaxLength(std::max<int>(kMaxChars, int(m_given[i].size())));
            m_edits[i]->setText(m_given[i]);
            // Leaves room for about twenty average characters plus 12 pixels of margin, so a full
            // 15-character entry shows whole.
            m_edits[i]->setMinimumWidth(m_edits[i]->fontMetrics().averageCharWidth() * (kMaxChars + 5) + 12);
            m_values[i] = m_given[i];
            form->addRow(i % 2 == 0 ? QStringLiteral("Read Community") : QStringLiteral("Read Write Community"), m_edits[i]);
        }
        layout->addWidget(box);
    }
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *apply = new QPushButton(QStringLiteral("Apply"), this);
    setControlId(apply, IDOK);
    apply->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    setControlId(cancel, IDCANCEL);
    row->addWidget(apply);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(apply, &QPushButton::clicked, this, &CCtvSnmpSettings::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CCtvSnmpSettings::OnOK()
{
    for (int i = 0; i < 4; ++i) {
        const QString text = m_edits[i]->text();
        // A text over 15 characters passes only while it is still the one handed in: a
        // 20-character original left untouched is accepted, but the same text with one character
        // removed (19) is refused.
        if (text.size() > kMaxChars && text != m_given[i]) {
            messageBox(this, QStringLiteral("Please enter no more than %1 characters.").arg(kMaxChars), QString(),
                       MB_OK | MB_ICONEXCLAMATION);
            m_edits[i]->setFocus();
            m_edits[i]->selectAll();
            return;
        }
    }
    // The results are copied only after all four edits passed, so a refusal changes none of them.
    for (int i = 0; i < 4; ++i)
        m_values[i] = m_edits[i]->text();
    accept();
}
