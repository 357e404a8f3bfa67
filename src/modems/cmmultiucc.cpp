/*
 * Runs the page that moves ticked cable modems to a new upstream channel on the CTV. The CTV's
 * rows sit in a hidden CSnmpListBox. OnStart writes the chosen channel into the rows of ticked
 * modems. If a row changed, the changed cells go out through SetBoundObjects, and OnSnmpDone then
 * calls SendEnable. If no row changed, SendEnable runs at once. Two flags, m_tableSetPending and
 * m_enableInFlight, keep a second Move from starting while either SET is out. The start button is
 * re-enabled only when both flags are clear.
 */
#include "modems/cmmultiucc.h"

#include "comm/snmputility.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "snmpui/snmplsb.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

CCmMultiUccPage::CCmMultiUccPage(QWidget *parent)
    : CCmMultiBasePage(Layout{QStringLiteral("Change Upstream Channels for the Cable Modems"), 1302, 1303, 1304,
                              QStringLiteral("Select all Cable Modems"), 1307, QStringLiteral("Move to New Channel"), 0,
                              1305, QStringLiteral("Cancel"), QStringLiteral("Connected Cable Modems : "),
                              {QStringLiteral("IP Address"), QStringLiteral("MAC Address"),
                               QStringLiteral("Current Upstream Channel"), QStringLiteral("Channel Change Status")},
                              {105, 110, 190, 150}},
                       parent)
{
    Build();
}

void CCmMultiUccPage::BuildOwnControls(QVBoxLayout *layout)
{
    auto *group = new QGroupBox(QStringLiteral("Move Selected Modems to Channel"), this);
    auto *row = new QHBoxLayout(group);
    // Each entry carries its upstream index as item data, which OnStart reads back.
    m_channelBox = new QComboBox(group);
    setControlId(m_channelBox, kChannel);
    row->addWidget(m_channelBox, 1);
    layout->addWidget(group);
    // This table is never shown: it only holds the CTV's rows and sends their changed cells.
    m_table = new CSnmpListBox(this, kTable);
    m_table->hide();
}

QString CCmMultiUccPage::ChannelText(int index)
{
    return QStringLiteral("KVT - Slot %1 Channel %2").arg(SlotFromUpstreamIndex(index)).arg(ChannelFromUpstreamIndex(index));
}

bool CCmMultiUccPage::OnInitDialog()
{
    const bool ok = CCmMultiBasePage::OnInitDialog();
    // A re-initialised page must not inherit a wait from its previous run, or Move would stay
    // blocked.
    m_tableSetPending = false;
    m_enableInFlight = false;
    m_channelBox->clear();
    for (int index : std::as_const(m_channels))
        m_channelBox->addItem(ChannelText(index), index);
    // Nothing is preselected, so OnStart refuses to go on until the operator picks a channel.
    m_channelBox->setCurrentIndex(-1);
    GetBoundObjects();
    return ok;
}

QStringList CCmMultiUccPage::ExtraCells(const CCmEntry &modem) const
{
    // Produces one extra cell; note the trailing space after the channel number.
    return {QStringLiteral("Slot: %1 - Channel: %2 ").arg(modem.GetSlot()).arg(modem.GetChannel())};
}

QString CCmMultiUccPage::NoModemsText() const
{
    return QStringLiteral("No Cable Modems selected. Please check all the CMs you wish to  send \nthe UCC Message to and then hit the Move to New Channel button ");
}

bool CCmMultiUccPage::IsModemTicked(const QString &mac) const
{
    // The MAC of a table row may use hyphens, while the run's rows use colons, so "00-1A-..." is
    // looked up as "00:1A-...". Letter case is not changed.
    const int row = m_run.FindRowByMac(QString(mac).replace(u'-', u':'));
    return row >= 0 && m_run.GetRow(row).ticked;
}

void CCmMultiUccPage::AddMessage(const QString &text)
{
    // From the set object: the outcome of the change.
    if (m_enableInFlight) {
        // The enable SET has its outcome, so Move may start again unless a table SET is still
        // pending.
        m_enableInFlight = false;
        m_start->setEnabled(!m_tableSetPending);
    }
    AddLine(text);
}

void CCmMultiUccPage::AddLine(const QString &text)
{
    CCmMultiBasePage::AddMessage(text);
    // Once any result is shown, the cancel button is relabelled, since there is nothing left to
    // cancel.
    if (auto *close = qobject_cast<QPushButton *>(childById(this, IDCANCEL)))
        close->setText(QStringLiteral("Close"));
}

QString CCmMultiUccPage::CtvAddress() const
{
    // Prefers the address of the socket the page was given, so every SET goes to that same CTV.
    return m_pSocket ? m_pSocket->GetTargetAddress() : GetTargetAddress();
}

void CCmMultiUccPage::OnStart()
{
    // A second Move while either SET is out is ignored.
    if (m_tableSetPending || m_enableInFlight)
        return;
    const int ticked = m_run.TickedCount();
    if (ticked == 0) {
        messageBox(this, NoModemsText());
        return;
    }
    m_progress->setRange(0, ticked);
    m_progress->setValue(0);
    m_messages.clear();
    if (m_messageEdit)
        m_messageEdit->clear();
    if (m_channelBox->currentIndex() < 0) {
        messageBox(this, QStringLiteral("Please select an Upstream Channel before proceeding"));
        return;
    }
    // The stored index is offset by 5: index 7 gives channel 2, while index 4 gives -1 and is
    // refused below.
    const int channel = m_channelBox->currentData().toInt() - 5;
    if (channel < 0) {
        messageBox(this, QStringLiteral("Invalid Channel Number "));
        return;
    }
    int changed = 0;
    for (int row = 0; row < m_table->GetCount(); ++row) {
        const QString text = m_table->GetText(row);
        if (text.isEmpty())
            continue;
        QStringList cells = text.split(u'\t');
        // Cell 1 is the modem's MAC; rows with fewer than four cells, or of unticked modems, are
        // skipped.
        if (cells.size() < 4 || !IsModemTicked(cells[1]))
            continue;
        cells[3] = QString::number(channel);
        // Selects the row first so that UpdateRow works on it; a result of 0 or more counts as a
        // changed row.
        m_table->SetCurSel(row);
        if (m_table->UpdateRow(cells.join(u'\t'), true) >= 0)
            ++changed;
    }
    if (changed == 0) {
        messageBox(this, QStringLiteral("None of the selected Cable Modems has a row in the upstream channel table of the CTV %1").arg(CtvAddress()));
        return;
    }
    // IsModified is false when every rewritten cell already held the new channel.
    if (!m_table->IsModified()) {
        // The CTV's table holds that channel already for every one of them: only the change is asked.
        SendEnable();
        return;
    }
    // The button stays disabled until the table SET's answer, a time-out or an error arrives.
    m_tableSetPending = true;
    m_start->setEnabled(false);
    SetBoundObjects();
}

void CCmMultiUccPage::OnSnmpDone(int pduType)
{
    CCmMultiBasePage::OnSnmpDone(pduType);
    // Only the answer to the table SET moves on to the enable step; answers to other PDU types,
    // such as the walk, do not.
    if (pduType == SNMP_PDU_SET && m_tableSetPending) {
        m_tableSetPending = false;
        SendEnable();
    }
}

void CCmMultiUccPage::OnSnmpTimeout()
{
    // The table's walk or its SET: either way the CTV did not answer, and the operator is told.
    m_tableSetPending = false;
    // The button stays disabled if an enable SET is still waiting for its outcome.
    m_start->setEnabled(!m_enableInFlight);
    AddLine(QStringLiteral("UCC operation to CTV : %1 timed out.").arg(CtvAddress()));
    ShowOperationControls(true);
    m_progress->hide();
}

void CCmMultiUccPage::OnSnmpError(const QString &text)
{
    m_tableSetPending = false;
    // Same release as on a time-out, before the base page reports the error.
    m_start->setEnabled(!m_enableInFlight);
    CCmMultiBasePage::OnSnmpError(text);
}

void CCmMultiUccPage::SendEnable()
{
    // The community is taken from the same source as the address, so both belong to one CTV.
    const QString community = m_pSocket ? m_pSocket->GetTargetCommunity() : GetTargetCommunity();
    m_set->SetTarget(CtvAddress(), community);
    m_set->SetObjects({QStringLiteral("teskCableUccEnable")});
    m_set->SetIntValue(1);
    // Set before Send because even a SET that is not sent reports an outcome later, from the event
    // loop, through AddMessage. That outcome clears the flag and releases the button, so Send's
    // result is not checked here.
    m_enableInFlight = true;
    m_start->setEnabled(false);
    m_set->Send();
    ShowOperationControls(true);
    m_progress->hide();
}
