/*
 * Shows one detail tab at a time in the docked bar. Each Show method records the CTV, empties the
 * tab window, replaces the tab object of its kind with a new one parented to the tab widget,
 * configures it, and hands it to Present. Present adds the tab, points it at the CTV, clears its
 * values and polls. The unique_ptr members own the tabs, m_shown follows the one presented last,
 * and the HideIfShowing methods and SetCommunities work only through m_shown.
 */
#include "shell/conciseviewbar.h"

#include "comm/snmppp.h"
#include "platform/controls.h"

#include <QTabWidget>

namespace {

QString ctvAddress(const CCtvObject *device)
{
    // A null device gives an empty address, so the caption ends right after its dash.
    return device ? device->GetIPAddress() : QString();
}

} // namespace

CCmtsConciseViewBar::CCmtsConciseViewBar(QWidget *parent) : QDockWidget(parent)
{
    setControlId(this, kBarId);
    setObjectName(QStringLiteral("ConciseDetailsBar"));
    setFeatures(QDockWidget::DockWidgetClosable);
    m_tabs = new QTabWidget(this);
    setControlId(m_tabs, kTabWindowId);
    m_tabs->setTabPosition(QTabWidget::South);
    setWidget(m_tabs);
    hide();
}

CCmtsConciseViewBar::~CCmtsConciseViewBar()
{
    // Detaching the tabs first means the tab widget no longer holds a page that the resets below
    // delete.
    EmptyTabWindow();
    m_ctvTab.reset();
    m_telcoTab.reset();
    m_cardTab.reset();
    m_channelTab.reset();
}

void CCmtsConciseViewBar::EmptyTabWindow()
{
    // Each widget is taken from the tab widget before its parent is cleared, so the tab widget
    // never keeps a page that a later make_unique deletes.
    while (m_tabs->count() > 0) {
        QWidget *w = m_tabs->widget(0);
        w->hide();
        m_tabs->removeTab(0);
        w->setParent(nullptr); // the bar keeps the tab object until its kind is shown again
    }
}

void CCmtsConciseViewBar::Present(CCmtsTabInfoDlg *tab, const QString &caption)
{
    m_tabs->addTab(tab, caption);
    m_shown = tab;
    CCtvObject *device = m_device.data();
    // With no CTV the tab is neither targeted nor skipped: it is still cleared and polled.
    if (device)
        tab->SetTarget(device->GetIPAddress(), device->GetRwCommunity(), device->GetRwCommunity());
    tab->ClearValues();
    tab->Poll();
}

void CCmtsConciseViewBar::ShowDeviceDetails(CCtvObject *device)
{
    m_device = device;
    EmptyTabWindow();
    const QString caption = QStringLiteral("Cable Tovrinhubline - ") + ctvAddress(device);
    // Only device type 1 gets the telco tab; every other type, and a null device, gets the plain
    // CTV tab.
    if (device && device->GetDevType() == 1) {
        // Assigning a new tab deletes the previous one of this kind, which the emptied tab window
        // no longer holds; m_shown is then reset by the QPointer.
        m_telcoTab = std::make_unique<CCtvTelcoTabInfoDlg>(m_tabs);
        m_telcoTab->SetDevice(device);
        Present(m_telcoTab.get(), caption);
    } else {
        m_ctvTab = std::make_unique<CCtvTabInfoDlg>(m_tabs);
        m_ctvTab->SetDevice(device);
        Present(m_ctvTab.get(), caption);
    }
    m_tabs->setCurrentIndex(0);
    m_tabs->repaint();
}

void CCmtsConciseViewBar::ShowCardDetails(CCtvObject *device, CLQBObject *card)
{
    m_device = device;
    EmptyTabWindow();
    m_cardTab = std::make_unique<CLqbTabInfoDlg>(m_tabs);
    m_cardTab->SetDevice(device);
    m_cardTab->SetCard(card);
    m_cardTab->FillCardValues();
    Present(m_cardTab.get(), QStringLiteral("LQB Details- ") + ctvAddress(device));
    m_tabs->setCurrentIndex(0);
    m_tabs->repaint();
}

void CCmtsConciseViewBar::ShowChannelDetails(CCtvObject *device, CLQBObject *card, CChannelObject *channel)
{
    m_device = device;
    EmptyTabWindow();
    m_channelTab = std::make_unique<CLqbChannelTabInfoDlg>(m_tabs);
    m_channelTab->SetCard(card);
    m_channelTab->SetDevice(device);
    m_channelTab->SetChannel(channel);
    Present(m_channelTab.get(), QStringLiteral("LQB Channel Details - ") + ctvAddress(device));
    // This runs after Present, so the channel is set up on a tab that is already targeted and
    // polled.
    m_channelTab->SetupChannel();
    m_tabs->setCurrentIndex(0);
    m_tabs->repaint();
}

bool CCmtsConciseViewBar::HideIfShowingCtv(CCtvObject *device)
{
    CCmtsTabInfoDlg *shown = m_shown.data();
    // A card or channel tab of the same CTV does not count: only the CTV and telco tabs are
    // matched.
    const bool ctvTab = shown && (shown == m_ctvTab.get() || shown == m_telcoTab.get());
    if (!ctvTab || !device || shown->GetDevice() != device)
        return false;
    // The tab stays in the tab window and alive; only m_shown forgets it, so later community
    // changes no longer reach it.
    m_shown.clear();
    return true;
}

bool CCmtsConciseViewBar::HideIfShowingCard(CLQBObject *card)
{
    CCmtsTabInfoDlg *shown = m_shown.data();
    const bool cardTab = shown && (shown == m_cardTab.get() || shown == m_channelTab.get());
    if (!cardTab || !card || shown->GetCard() != card)
        return false;
    m_shown.clear();
    return true;
}

bool CCmtsConciseViewBar::IsShowingCtv(CCtvObject *device) const
{
    CCmtsTabInfoDlg *shown = m_shown.data();
    if (!shown || !device)
        return false;
    QString address;
    // Any shown tab counts, a card or channel tab too, as long as its poller targets this CTV; a
    // tab without a poller leaves the address empty and gives false.
    if (CPollData *poller = shown->GetPollData())
        poller->GetTargetAddress(address);
    // The poller holds the address cleaned up ("127.0.0.02" as "127.0.0.2"): compare it so.
    return !address.isEmpty() && address == GenAddress(device->GetIPAddress()).get_printable();
}

void CCmtsConciseViewBar::SetCommunities(const QString &readCommunity, const QString &writeCommunity)
{
    // Only the tab shown last is changed; hidden tabs of other kinds keep their communities.
    if (CCmtsTabInfoDlg *shown = m_shown.data())
        shown->SetCommunities(readCommunity, writeCommunity);
}

void CCmtsConciseViewBar::SetDevice(CCtvObject *device)
{
    // The tabs that exist take the new CTV without being presented or polled again.
    m_device = device;
    if (m_cardTab)
        m_cardTab->SetDevice(device);
    if (m_channelTab)
        m_channelTab->SetDevice(device);
    if (m_ctvTab)
        m_ctvTab->SetDevice(device);
}
