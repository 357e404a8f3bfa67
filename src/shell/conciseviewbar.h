// The concise details bar: the docked strip at the bottom of the main window showing one detail tab
// for what the operator last opened in the device tree (a CTV, a card or an upstream channel).
#pragma once

#include "shell/cmtstabinfodlg.h"

#include <QDockWidget>
#include <QPointer>
#include <memory>

class QTabWidget;

class CCmtsConciseViewBar : public QDockWidget
{
    Q_OBJECT
public:
    static constexpr int kBarId = 10098;
    static constexpr int kTabWindowId = 59648;

    explicit CCmtsConciseViewBar(QWidget *parent = nullptr);
    ~CCmtsConciseViewBar() override;

    void ShowDeviceDetails(CCtvObject *device);
    void ShowCardDetails(CCtvObject *device, CLQBObject *card);
    void ShowChannelDetails(CCtvObject *device, CLQBObject *card, CChannelObject *channel);
    // Forgets the shown CTV tab when it shows this CTV; true then (the caller hides the bar).
    bool HideIfShowingCtv(CCtvObject *device);
    // The same for the card or channel tab of this card.
    bool HideIfShowingCard(CLQBObject *card);
    // A tab is shown and its poller targets the CTV's address.
    bool IsShowingCtv(CCtvObject *device) const;
    void SetCommunities(const QString &readCommunity, const QString &writeCommunity);
    void SetDevice(CCtvObject *device);

    CCmtsTabInfoDlg *GetShownTab() const { return m_shown.data(); }
    QTabWidget *GetTabWindow() const { return m_tabs; }

private:
    // Steps shared by every Show: the tab window emptied, the new tab added and targeted.
    void EmptyTabWindow();
    void Present(CCmtsTabInfoDlg *tab, const QString &caption);

    QPointer<CCtvObject> m_device;
    QTabWidget *m_tabs = nullptr;
    std::unique_ptr<CLqbTabInfoDlg> m_cardTab;
    std::unique_ptr<CLqbChannelTabInfoDlg> m_channelTab;
    std::unique_ptr<CCtvTabInfoDlg> m_ctvTab;
    std::unique_ptr<CCtvTelcoTabInfoDlg> m_telcoTab;
    QPointer<CCmtsTabInfoDlg> m_shown;
};
