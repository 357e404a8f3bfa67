/*
 * Builds the four tab dialogs of the concise modem bar and shows one modem at a time on them. Each
 * dialog lays out groups of "NA" value controls side by side in its first row. Finish then adds
 * the Advanced button and creates the poller for the get and get-next names given to the
 * constructor. The bar keeps the four dialogs in an array indexed by modem type less 2. ShowCm
 * empties the tab widget, puts the matching dialog on it, copies the modem into it, resets its
 * values and polls once. Advanced sends the modem's MAC to the watch view set through
 * SetWatchView.
 */
#include "modems/cmconciseviewbar.h"

#include "platform/controls.h"
#include "platform/winmsg.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

Q_DECLARE_LOGGING_CATEGORY(lcCmPoll)

namespace {

// Passed as both arguments of NewPoller.
const QString kSection = QStringLiteral("Tabbed-Window-Id");

const QStringList kTwoWayGets = {QStringLiteral("cmSoftwareVersion"), QStringLiteral("docsDevSerialNumber"),
                                 QStringLiteral("docsDevServerConfigFile"), QStringLiteral("cmSysUptime")};

// The two-way external tab's get-next names; the internal one takes the first eight.
const QStringList kTwoWayNexts = {
    QStringLiteral("docsCmIfSigQSignalNoise"), QStringLiteral("docsCmIfDownChannelFrequency"),
    QStringLiteral("docsCmIfDownChannelModulation"), QStringLiteral("docsCmIfDownChannelPower"),
    QStringLiteral("docsCmIfUpChannelId"), QStringLiteral("docsCmIfUpChannelFrequency"),
    QStringLiteral("docsCmIfUpChannelModulation"), QStringLiteral("docsCmIfUpChannelPower"),
    QStringLiteral("docsIfCmStatusCode"),
};

// The telco-return internal tab's get names; this tab has no get-next names.
const QStringList kTelcoIntGets = {
    QStringLiteral("docsCmIntTelcoSnr"), QStringLiteral("docsCmIntTelcoUserName"),
    QStringLiteral("docsCmIntTelcoSerialNum"), QStringLiteral("docsCmIntTelcoSwVersion"),
    QStringLiteral("docsCmIntTelcoISPPh1"), QStringLiteral("docsCmIntTelcoDwnChanId"),
    QStringLiteral("docsCmIntTelcoDwnModulation"), QStringLiteral("docsCmIntTelcoDwnFreq"),
    QStringLiteral("docsCmIntTelcoDwnRate"), QStringLiteral("docsCmIntTelcoDwnFrameErrors"),
};

} // namespace

// ---- CCmTabInfoDlg ------------------------------------------------------------------------------

CCmTabInfoDlg::CCmTabInfoDlg(int templateId, const QString &prefix, QStringList getNames, QStringList getNextNames,
                             QWidget *parent)
    : QDialog(parent), m_templateId(templateId), m_prefix(prefix)
{
    setWindowFlags(Qt::Widget); // a child dialog without caption
    // The name lists go into inherited members; the poller that uses them is created only later,
    // in Finish.
    m_getNames = std::move(getNames);
    m_getNextNames = std::move(getNextNames);
    // The first item of the vertical layout is a horizontal row that AddGroup fetches with
    // itemAt(0), so it must exist before any group is added.
    auto *rows = new QVBoxLayout(this);
    rows->addLayout(new QHBoxLayout);
}

CCmTabInfoDlg::~CCmTabInfoDlg() = default;

void CCmTabInfoDlg::AddGroup(const QString &title, std::initializer_list<CCmValueRow> rows)
{
    auto *columns = static_cast<QBoxLayout *>(layout())->itemAt(0)->layout();
    // Groups are added left to right in call order, and each value starts as "NA".
    columns->addWidget(NewValueGroup(this, title, rows, QStringLiteral("NA")));
}

void CCmTabInfoDlg::AddTwoWayGroups(const char *snrLabel)
{
    AddGroup(QStringLiteral("General"),
             {{"Software Version :", 1002}, {"Config Filename :", 1065}, {"Uptime :", 1267},
              {"Serial Number :", 1066}, {"Last Reset Reason :", 1315}});
    AddGroup(QStringLiteral("Downstream RF Characteristics"),
             {{"Rx Pwr Level (dB) :", 1067}, {snrLabel, 1068}, {"Rx Modulation :", 1069},
              {"Rx Frequency (Hz) :", 1070}});
    AddGroup(QStringLiteral("Upstream RF Characteristics"),
             {{"Tx Level (dB) :", 1071}, {"Tx Channel ID :", 1072}, {"Tx Modulation :", 1073},
              {"Tx Frequency (Hz) :", 1074}});
}

void CCmTabInfoDlg::AddTelcoGroups(const QString &rfTitle, const char *snrLabel)
{
    // "NA" until a value is read: a field nothing reads (every field of the telco-return external
    // tab) never shows a made-up value as the modem's.
    AddGroup(QStringLiteral("General"),
             {{"Software Version :", 1075}, {"Login Name :", 1076}, {"ISP Phone #1 :", 1077}, {"Serial Number :", 1078}});
    AddGroup(rfTitle, {{"Rx Channel :", 1079}, {"Rx Modulation :", 1080}, {"Rx Frequency (Hz) :", 1081}, {snrLabel, 1082}});
    AddGroup(QStringLiteral("Data Statistics"), {{"Rx Rate (Kbps) :", 1083}, {"Rx Frame Errors :", 1084}});
}

void CCmTabInfoDlg::Finish()
{
    // Finish must run after every AddGroup. The button row becomes the layout's second item, below
    // the groups' row, and the poller is created last.
    auto *advanced = new QPushButton(QStringLiteral(" Advanced >>"), this);
    setControlId(advanced, kAdvancedId);
    connect(advanced, &QPushButton::clicked, this, [this] { OnAdvanced(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(advanced);
    static_cast<QBoxLayout *>(layout())->addLayout(buttons);
    NewPoller(this, kSection, kSection);
}

void CCmTabInfoDlg::SetCm(const CCmEntry *modem)
{
    // A null modem is ignored, and the previous copy stays the target.
    if (!modem)
        return;
    // The entry is copied, so the poller's target, &m_cm, stays valid whatever happens to the
    // caller's entry.
    m_cm = *modem;
    SetTarget(&m_cm);
}

void CCmTabInfoDlg::OnAdvanced()
{
    // Null when no watch view was set, or when it has since been destroyed, since QPointer then
    // reads null.
    QWidget *view = m_parent.data();
    if (!view)
        return;
    QString mac = m_cm.GetMacAddress();
    // The MAC is passed as the address of a local, so the receiver may read it only during this
    // call.
    sendMessage(view, WM_OPEN_CM_BY_MAC, WPARAM(&mac), 0);
}

CCmTelcoIntTabInfoDlg::CCmTelcoIntTabInfoDlg(QWidget *parent)
    : CCmTabInfoDlg(10099, QStringLiteral(" Telco Internal Modem - "), kTelcoIntGets, {}, parent)
{
    AddTelcoGroups(QStringLiteral("RF Setup"), "Rx SNR :");
    Finish();
}

CCm2wayExtTabInfoDlg::CCm2wayExtTabInfoDlg(QWidget *parent)
    : CCmTabInfoDlg(10101, QStringLiteral(" Two Way External Modem - "), kTwoWayGets, kTwoWayNexts, parent)
{
    AddTwoWayGroups("SNR Ratio :");
    Finish();
}

CCmTelcoExtTabInfoDlg::CCmTelcoExtTabInfoDlg(QWidget *parent)
    : CCmTabInfoDlg(10100, QStringLiteral(" Telco External Modem - "), {}, {}, parent)
{
    AddTelcoGroups(QStringLiteral("RF Setup - Downstream"), "Rx  SNR :");
    // An untitled group holds the extra reset-reason field, placed after the telco groups.
    AddGroup(QString(), {{"Last Reset Reason:", 1315}});
    Finish();
}

// The internal two-way tab takes the first eight get-next names, leaving out docsIfCmStatusCode.
CCm2wayIntTabInfoDlg::CCm2wayIntTabInfoDlg(QWidget *parent)
    : CCmTabInfoDlg(10102, QStringLiteral(" Two Way Internal Modem - "), kTwoWayGets, kTwoWayNexts.mid(0, 8), parent)
{
    AddTwoWayGroups("Rx SNR Ratio :");
    Finish();
}

// ---- CCmConciseViewBar --------------------------------------------------------------------------

CCmConciseViewBar::CCmConciseViewBar(QWidget *parent) : QDockWidget(parent)
{
    setControlId(this, kBarId);
    setObjectName(QStringLiteral("ConciseModemBar"));
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_tabs = new QTabWidget(this);
    setControlId(m_tabs, kTabWindowId);
    m_tabs->setTabPosition(QTabWidget::South);
    setWidget(m_tabs);
    // This order is the one TabOfType indexes: modem type 2 at index 0 through type 5 at index 3.
    m_tabDialogs = {new CCmTelcoIntTabInfoDlg(m_tabs), new CCm2wayExtTabInfoDlg(m_tabs),
                    new CCmTelcoExtTabInfoDlg(m_tabs), new CCm2wayIntTabInfoDlg(m_tabs)};
    // Each dialog stays hidden until ShowCm puts it on the tab widget, and the bar itself starts
    // hidden.
    for (CCmTabInfoDlg *tab : m_tabDialogs)
        tab->hide();
    hide();
}

CCmConciseViewBar::~CCmConciseViewBar() = default;

CCmTabInfoDlg *CCmConciseViewBar::TabOfType(int modemType) const
{
    // Example: type 4 gives index 2, the telco-return external dialog. Types outside 2 to 5 give
    // null, including the -1 that ShowCm uses for a null modem.
    if (modemType < 2 || modemType > 5)
        return nullptr;
    return m_tabDialogs[std::size_t(modemType - 2)];
}

void CCmConciseViewBar::SetWatchView(QWidget *view)
{
    for (CCmTabInfoDlg *tab : m_tabDialogs)
        tab->SetWatchView(view);
}

void CCmConciseViewBar::ShowCm(const CCmEntry *modem)
{
    // A null modem becomes type -1, which no tab takes.
    const int type = modem ? modem->GetModemType() : -1;
    // The bar never holds more than one tab.
    while (m_tabs->count() > 0) {
        // removeTab does not delete the dialog, so it is hidden and kept for reuse.
        m_tabs->widget(0)->hide();
        m_tabs->removeTab(0);
    }
    // Cleared first, so an unknown type leaves GetShownTab null and the bar empty.
    m_shown.clear();
    CCmTabInfoDlg *tab = TabOfType(type);
    if (!tab) {
        qCDebug(lcCmPoll) << "INVALID MODEM TYPE : No TAB added ";
        return;
    }
    // modem is non-null here, since a null one gave type -1 and returned above.
    m_tabs->addTab(tab, tab->GetLabelPrefix() + modem->GetIPAddress());
    m_shown = tab;
    // The modem copy and target are set before the values are reset to "NA" and read. The poll
    // therefore reads the new modem, and no value from the previous one stays on screen.
    tab->SetCm(modem);
    tab->ClearValues();
    tab->Poll();
    m_tabs->setCurrentIndex(0);
    m_tabs->update();
}
