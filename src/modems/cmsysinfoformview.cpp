/*
 * Builds the CM window's information forms and polls them. Each subclass passes its form id, get
 * names and get-next names to the base constructor, then places its boxes in a two-column grid.
 * OnInitialUpdate makes a new poller from those lists and aims it at the page's modem. It clears
 * every value and polls once. OnReinitView adds a refresh timer, and windowProc then polls on each
 * tick. RegisterCmInfoPages gives the configuration frame makers for the three forms and a router
 * that passes menu commands to them.
 */
#include "modems/cmsysinfoformview.h"

#include "modems/cmdoc.h"
#include "platform/controls.h"
#include "shell/tvmconfigfrm.h"
#include "snmpui/uiseams.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// This template text is shown by every value control until a poll fills it.
const QString kStatic = QStringLiteral("Static");

// Both the two-way and the telco-return external forms share these gets.
const QStringList kSevenGets = {
    QStringLiteral("docsDevServerConfigFile"), QStringLiteral("KorvelCmDownstreamSymbolRate"),
    QStringLiteral("KorvelCmUpstreamSymbolRate"), QStringLiteral("KorvelCmcmIp"),
    QStringLiteral("KorvelCmcmIpMask"), QStringLiteral("docsDevServerDhcp"),
    QStringLiteral("docsDevServerTftp"),
};

// The two-way page's get-next names; the telco-return external page takes the first nine.
const QStringList kTwoWayNexts = {
    QStringLiteral("docsCmIfSigQSignalNoise"), QStringLiteral("docsCmIfDownChannelId"),
    QStringLiteral("docsCmIfDownChannelModulation"), QStringLiteral("docsCmIfDownChannelPower"),
    QStringLiteral("docsCmIfDownChannelFrequency"), QStringLiteral("docsCmIfDownChannelInterleave"),
    QStringLiteral("docsCmIfSigQUnerroreds"), QStringLiteral("docsCmIfSigQCorrecteds"),
    QStringLiteral("docsCmIfSigQUncorrectables"), QStringLiteral("docsCmIfUpChannelId"),
    QStringLiteral("docsCmIfUpChannelModulation"), QStringLiteral("docsCmIfUpChannelFrequency"),
    QStringLiteral("docsCmIfUpChannelPower"), QStringLiteral("docsCmIfCmStatusLostSyncs"),
    QStringLiteral("docsCmIfCmStatusInvalidMaps"), QStringLiteral("docsCmIfcmStatusInvalidUcds"),
    QStringLiteral("docsCmIfCmStatusInvalidRangingResp"), QStringLiteral("docsCmIfCmStatusRangingAborts"),
};

// The telco-return internal form polls only these gets and passes an empty get-next list.
const QStringList kTelcoIntGets = {
    QStringLiteral("docsCmIntTelcoSnr"), QStringLiteral("docsCmIntTelcoUserName"),
    QStringLiteral("docsCmIntTelcoSerialNum"), QStringLiteral("docsCmIntTelcoSwVersion"),
    QStringLiteral("docsCmIntTelcoISPPh1"), QStringLiteral("docsCmIntTelcoDwnChanId"),
    QStringLiteral("docsCmIntTelcoDwnModulation"), QStringLiteral("docsCmIntTelcoDwnFreq"),
    QStringLiteral("docsCmIntTelcoDwnRate"), QStringLiteral("docsCmIntTelcoDwnFrameErrors"),
    QStringLiteral("docsCmIntTelcoDwnIleave"), QStringLiteral("docsCmIntTelcoIP"),
    QStringLiteral("docsCmIntTelcoIPMask"), QStringLiteral("docsCmIntTelcoDhcp"),
    QStringLiteral("docsCmIntTelcoTftp"), QStringLiteral("docsCmIntTelcoHostOS"),
    QStringLiteral("docsCmIntTelcoInt"), QStringLiteral("docsCmIntTelcoIO"),
    QStringLiteral("docsCmIntTelcoCableInt"), QStringLiteral("docsCmIntTelcoCableIO"),
};

} // namespace

CCmSysInfoFormView::CCmSysInfoFormView(int formId, QStringList getNames, QStringList getNextNames, QWidget *parent)
    : QWidget(parent), m_formId(formId), m_timers(this)
{
    m_getNames = std::move(getNames);
    m_getNextNames = std::move(getNextNames);
    auto *grid = new QGridLayout(this);
    // The boxes keep their size at the top left; what the page has beyond goes right and below.
    grid->setColumnStretch(kColumns, 1);
    grid->setRowStretch(2, 1);
}

void CCmSysInfoFormView::Place(QWidget *box)
{
    // Two columns, filled row by row, each box at the top of its cell.
    auto *grid = static_cast<QGridLayout *>(layout());
    // Placement goes row by row: the fourth box (m_placed 3) lands in row 1, column 1.
    grid->addWidget(box, m_placed / kColumns, m_placed % kColumns, Qt::AlignTop);
    ++m_placed;
}

CCmSysInfoFormView::~CCmSysInfoFormView()
{
    // Timers are stopped first so that no tick reaches a page that is being destroyed.
    m_timers.killAll();
}

const CCmEntry *CCmSysInfoFormView::GetCm() const
{
    // A modem set with SetCm takes priority; otherwise the document's modem is used, or null when
    // the page has no CCmDoc.
    if (m_cm)
        return &*m_cm;
    const auto *doc = qobject_cast<const CCmDoc *>(FindDocumentOf(this));
    return doc ? &doc->GetCm() : nullptr;
}

void CCmSysInfoFormView::AddGroup(const QString &title, std::initializer_list<CCmValueRow> rows)
{
    Place(NewValueGroup(this, title, rows, kStatic));
}

void CCmSysInfoFormView::AddCableGroups()
{
    AddGroup(QStringLiteral("Cable Modem IP Details"),
             {{"IP Address", 1139}, {"IP mask", 1140}, {"DHCP Server", 1141}, {"TFTP Server", 1142},
              {"Config File", 1143}});
    AddGroup(QStringLiteral("Downstream RF Signal Details"),
             {{"Channel", 1144}, {"Modulation", 1145}, {"Frequency (Hz)", 1146}, {"Interleave", 1147},
              {"Symbol Rate", 1148}, {"Rx Power Level (dB)", 1149}, {"SNR Ratio", 1150},
              {"Total Codewords", 1151}, {"Correctable Codewords", 1152}, {"Uncorrectable Codewords", 1153}});
}

void CCmSysInfoFormView::AddModemKind(const QString &kind)
{
    auto *box = new QWidget(this);
    auto *rows = new QVBoxLayout(box);
    rows->setAlignment(Qt::AlignTop);
    rows->addWidget(new QLabel(QStringLiteral("Type of Cable Modem:"), box));
    auto *text = new QLabel(kind, box);
    setControlId(text, 1116);
    rows->addWidget(text);
    auto *privacy = new QLabel(QStringLiteral("Baseline Privacy"), box);
    privacy->hide();
    rows->addWidget(privacy);
    Place(box);
}

void CCmSysInfoFormView::OnInitialUpdate()
{
    // Gets are read from m_windowSection, which the internal form overrides in its constructor
    // before this runs. Get-nexts are always read from "SysInfo-Window-Id".
    NewPoller(this, m_windowSection, QStringLiteral("SysInfo-Window-Id"));
    // With no modem, SetTarget leaves the poller unaimed.
    SetTarget(GetCm());
    ClearValues();
    Poll();
}

LRESULT CCmSysInfoFormView::OnReinitView()
{
    OnInitialUpdate();
    // The timer starts only after the first poll, so the next poll comes 5000 ms later.
    m_timers.setTimer(kRefreshTimer, kRefreshMs);
    return 1;
}

bool CCmSysInfoFormView::DoCommand(int id)
{
    // Only 1068 is handled, matching IsCommandEnabled; the frame's other commands return false.
    if (id != 1068)
        return false;
    Poll();
    return true;
}

LRESULT CCmSysInfoFormView::windowProc(UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_REINIT_VIEW:
        return OnReinitView();
    case WM_TIMER:
        // Ticks of any other timer id are ignored.
        if (wParam == kRefreshTimer)
            Poll();
        return 0;
    default:
        return 0;
    }
}

CCm2waySysInfoFormView::CCm2waySysInfoFormView(QWidget *parent)
    : CCmSysInfoFormView(10105, kSevenGets, kTwoWayNexts, parent)
{
    AddCableGroups();
    AddGroup(QStringLiteral("Upstream RF Signal Details"),
             {{"Channel", 1122}, {"Modulation", 1126}, {"Frequency (Hz)", 1123}, {"Symbol Rate", 1124},
              {"Tx Power Level (dB)", 1127}, {"Lost Syncs", 1128}, {"Invalid MAPs", 1129},
              {"Invalid UCDs", 1130}, {"Invalid Ranging Responses", 1131}, {"Ranging Aborts", 1125}});
    AddModemKind(QStringLiteral("2 way Cable Modem"));
}

CCmSysInfoTelcoExtFormView::CCmSysInfoTelcoExtFormView(QWidget *parent)
    : CCmSysInfoFormView(10106, kSevenGets, kTwoWayNexts.mid(0, 9), parent)
{
    AddCableGroups();
    AddModemKind(QStringLiteral("Telco Return External\nCable Modem"));
}

CCmSysInfoTelcoIntFormview::CCmSysInfoTelcoIntFormview(QWidget *parent)
    : CCmSysInfoFormView(10107, kTelcoIntGets, {}, parent)
{
    // This is set here so that OnInitialUpdate loads this form's gets from its own section.
    m_windowSection = QStringLiteral("SysInfoTelcoInt-Window-Id");
    AddGroup(QStringLiteral("Cable Modem IP Details"),
             {{"IP Address", 1139}, {"IP mask", 1140}, {"DHCP Server", 1141}, {"TFTP Server", 1142}});
    AddGroup(QStringLiteral("Downstream RF Signal Details"),
             {{"Channel", 1154}, {"Modulation", 1155}, {"Frequency (Hz)", 1156}, {"Interleave", 1157},
              {"Symbol Rate", 1158}, {"Block Errors", 1159}, {"SNR Ratio", 1160}});
    AddGroup(QStringLiteral("PC Setup"),
             {{"Host OS", 1161}, {"Telco Interrupt", 1162}, {"Telco IO Address", 1163}, {"Cable Interrupt", 1164},
              {"Cable IO Address", 1165}, {"PPP Login Name", 1166}, {"ISP Phone Number", 1167}});
    AddModemKind(QStringLiteral("Telco Return Internal\nCable Modem"));
}

void RegisterCmInfoPages()
{
    // The static flag makes repeat calls do nothing, so the makers and the router are added only
    // once.
    static bool done = false;
    if (done)
        return;
    done = true;
    CTVMConfigFrame::SetViewMaker(QStringLiteral("CCm2waySysInfoFormView"),
                                  [](QWidget *parent) -> QWidget * { return new CCm2waySysInfoFormView(parent); });
    CTVMConfigFrame::SetViewMaker(QStringLiteral("CCmSysInfoTelcoExtFormView"),
                                  [](QWidget *parent) -> QWidget * { return new CCmSysInfoTelcoExtFormView(parent); });
    CTVMConfigFrame::SetViewMaker(QStringLiteral("CCmSysInfoTelcoIntFormview"),
                                  [](QWidget *parent) -> QWidget * { return new CCmSysInfoTelcoIntFormview(parent); });
    CTVMConfigFrame::ViewRouter pages;
    pages.command = [](QWidget *view, int id) {
        auto *page = qobject_cast<CCmSysInfoFormView *>(view);
        // Any information page reports the command as handled, even one that DoCommand declines;
        // other views get false.
        return page && (page->DoCommand(id) || true);
    };
    pages.enabled = [](QWidget *view, int id) {
        auto *page = qobject_cast<CCmSysInfoFormView *>(view);
        // Other views get -1 rather than a bool.
        return page ? int(page->IsCommandEnabled(id)) : -1;
    };
    // Information pages answer 0, while any other view answers -1.
    pages.askToSet = [](QWidget *view) { return qobject_cast<CCmSysInfoFormView *>(view) ? 0 : -1; };
    CTVMConfigFrame::AddViewRouter(pages);
}
