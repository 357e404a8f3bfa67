/*
 * Edits the baseline privacy timers of a modem configuration record, mirroring a check box and
 * seven number fields onto the document's conf_info bpi array, bpi_flags and CFG_BPI flag. OnLoad
 * copies the record into m_enabled and m_values and snapshots them. OnStore checks every field,
 * writes the record back, and marks the document modified only when the values differ from that
 * snapshot. Unchecking the box clears the record at once, without waiting for a store.
 */
#include "cmconfig/cabcfgbprivacyview.h"

#include "cmconfig/cabcfgdoc.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// Control id and label of bpi[0] .. bpi[6].
struct Timer
{
    int id;
    const char *label;
};
// The order matters: entry i labels the edit that loads from and stores to bpi[i] and bit i of
// bpi_flags.
const Timer kTimers[7] = {
    {1181, "Authorization Wait Time"}, {1183, "Reauthorize Wait Time"}, {1180, "Authorization Grace Time"},
    {1182, "Operational Wait Time"},   {1184, "ReKey Wait Time"},       {1185, "TEK Grace Time"},
    {1186, "Authorization Reject Wait Time"},
};
} // namespace

CCabCfgBPrivacyView::CCabCfgBPrivacyView(CCabCfgFrame *frame, QWidget *parent) : CCabCfgFormView(frame, parent)
{
    auto *outer = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    outer->addLayout(top);
    m_enable = AddCheck(top, 1179, QStringLiteral("Enable Baseline Privacy Data Entry Fields"));
    auto *group = new QGroupBox(QStringLiteral("Baseline Privacy Times/Intervals"), this);
    auto *grid = new QGridLayout(group);
    outer->addWidget(group);
    outer->addStretch(1);
    for (int i = 0; i < 7; ++i)
        m_edits[size_t(i)] = AddEdit(grid, kTimers[i].id, QString::fromLatin1(kTimers[i].label), 10);
    connect(m_enable, &QCheckBox::clicked, this, [this] { OnEnableClicked(); });
    // Shows the members' initial values before any record is loaded.
    ShowFields();
}

void CCabCfgBPrivacyView::OnInitialUpdate()
{
    DisableFields();
}

void CCabCfgBPrivacyView::EnableFields()
{
    for (QLineEdit *e : m_edits)
        e->setEnabled(true);
}

void CCabCfgBPrivacyView::DisableFields()
{
    for (QLineEdit *e : m_edits)
        e->setEnabled(false);
}

void CCabCfgBPrivacyView::ClearFields()
{
    m_enabled = false;
    m_values.fill(0);
}

void CCabCfgBPrivacyView::ShowFields()
{
    m_enable->setChecked(m_enabled);
    for (size_t i = 0; i < 7; ++i)
        m_edits[i]->setText(QString::number(m_values[i]));
}

bool CCabCfgBPrivacyView::IsChanged() const
{
    return m_enabled != m_savedEnabled || m_values != m_saved;
}

LRESULT CCabCfgBPrivacyView::OnLoad()
{
    ClearFields();
    const conf_info &c = Conf();
    // Any timer present enables the page; for example, bpi_flags 0x05 loads bpi[0] and bpi[2] and
    // leaves the other five at 0.
    if (c.flags & CFG_BPI) {
        for (size_t i = 0; i < 7; ++i) {
            if (c.bpi_flags & (1u << i)) {
                m_values[i] = c.bpi[i];
                m_enabled = true;
            }
        }
    }
    if (m_enabled)
        EnableFields();
    else
        DisableFields();
    ShowFields();
    m_savedEnabled = m_enabled;
    m_saved = m_values;
    return 1;
}

LRESULT CCabCfgBPrivacyView::OnStore()
{
    // Every timer must read as a number before anything is written.
    std::array<quint32, 7> values = m_values;
    // With the box unchecked nothing is parsed, and values keeps the last loaded or stored
    // numbers.
    for (size_t i = 0; i < 7 && m_enable->isChecked(); ++i) {
        const auto v = CfgUnsigned(m_edits[i]->text().trimmed());
        if (!v)
            return Refuse(m_edits[i], QStringLiteral("Please enter a number from 0 to 4294967295."));
        values[i] = *v;
    }
    m_values = values;
    m_enabled = m_enable->isChecked();
    conf_info &c = Conf();
    if (m_enabled) {
        c.flags |= CFG_BPI;
        for (size_t i = 0; i < 7; ++i) {
            // A zero timer is stored as absent: its bit is cleared and bpi[i] keeps whatever it
            // held.
            if (m_values[i]) {
                c.bpi_flags |= 1u << i;
                c.bpi[i] = m_values[i];
            } else {
                c.bpi_flags &= ~(1u << i);
            }
        }
    } else {
        // Only the seven timer bits are cleared; CFG_BPI and the bpi values stay in the record.
        c.bpi_flags &= ~0x7Fu;
    }
    ShowFields();
    if (IsChanged())
        SetModified(true);
    // Later stores compare with what the record now holds.
    m_savedEnabled = m_enabled;
    m_saved = m_values;
    return 1;
}

void CCabCfgBPrivacyView::OnEnableClicked()
{
    // Checking the box only unlocks the fields; the record changes at the next store.
    m_enabled = m_enable->isChecked();
    if (m_enabled) {
        EnableFields();
        return;
    }
    DisableFields();
    conf_info &c = Conf();
    c.bpi_flags &= ~0x7Fu;
    for (uint32_t &t : c.bpi)
        t = 0;
    c.flags &= ~uint32_t(CFG_BPI);
    // The option as read goes too.
    c.bpi_kept.len = 0;
}
