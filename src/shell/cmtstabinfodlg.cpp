/*
 * Builds the detail pages of the concise details bar. CCmtsTabInfoDlg gives each page group boxes
 * of value labels, found again by control id, and owns one CPollData poller with two item lists,
 * one for GET and one for GET-NEXT variables. Each page builds its groups in its constructor; the
 * CTV pages also create their poller and load their GET variables there, while the channel page
 * replaces its poller on each SetupChannel. A Poll starts the poller and then fills the values
 * read from the model objects, which are held in QPointers so a released one shows "NA".
 */
#include "shell/cmtstabinfodlg.h"

#include "comm/snmputility.h"
#include "device/cmentry.h"
#include "device/datacollectionmgr.h"
#include "platform/controls.h"
#include "platform/numtext.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>

// Only the failure to load a page's variables is logged to it.
Q_LOGGING_CATEGORY(lcTabs, "tovapp.details")

namespace {

const QString kDictionary = QStringLiteral("Object-Id");
const QString kSection = QStringLiteral("CTV_DETAILS_WINDOW_ID");
const QString kNA = QStringLiteral("NA");

QString orNA(const QString &text)
{
    // Turns an empty model value into "NA".
    return text.isEmpty() ? kNA : text;
}

QString typeText(int type)
{
    // Anything but 1 and 2, including 0 or a negative type, shows as three-way.
    switch (type) {
    case 1: return QStringLiteral("Telco Return");
    case 2: return QStringLiteral("RF Return");
    default: return QStringLiteral("Three Way");
    }
}

} // namespace

// ---- CCmtsTabInfoDlg ----------------------------------------------------------------------------

CCmtsTabInfoDlg::CCmtsTabInfoDlg(int templateId, QWidget *parent) : QDialog(parent), m_templateId(templateId)
{
    // Parented to the dialog, so it becomes layout(), which AddGroup relies on.
    new QHBoxLayout(this);
}

CCmtsTabInfoDlg::~CCmtsTabInfoDlg()
{
    // The poller goes first: nothing it was waiting for reaches a half-destroyed page.
    m_poller.reset();
}

void CCmtsTabInfoDlg::AddGroup(const QString &title, std::initializer_list<ValueRow> rows)
{
    auto *group = new QGroupBox(title, this);
    auto *form = new QFormLayout(group);
    layout()->addWidget(group);
    for (const ValueRow &row : rows) {
        // Each label starts as "NA" and gets the row's control id, which SetValue and ValueText
        // find it by.
        auto *value = new QLabel(kNA, group);
        setControlId(value, row.id);
        form->addRow(QString::fromLatin1(row.label), value);
    }
}

void CCmtsTabInfoDlg::SetValue(int id, const QString &text)
{
    // An id that finds no label is ignored.
    if (auto *label = qobject_cast<QLabel *>(childById(this, id)))
        label->setText(text);
}

QString CCmtsTabInfoDlg::ValueText(int id) const
{
    // An empty string when the id finds no label.
    auto *label = qobject_cast<QLabel *>(childById(this, id));
    return label ? label->text() : QString();
}

void CCmtsTabInfoDlg::NewPoller()
{
    // The old poller is destroyed before its item lists are replaced, so it never outlives the
    // lists it was given; the new lists start empty.
    m_poller.reset();
    m_poller = std::make_unique<CPollData>(this);
    m_getItems = std::make_unique<CIniContentsContainer>();
    m_getNextItems = std::make_unique<CIniContentsContainer>();
}

void CCmtsTabInfoDlg::Poll()
{
    // Nothing happens before NewPoller has run.
    if (m_poller)
        m_poller->Poll();
}

void CCmtsTabInfoDlg::ClearValues()
{
    if (m_poller)
        m_poller->ClearValues();
}

bool CCmtsTabInfoDlg::LoadGetItems(const QStringList &names, const QString &dictionarySection,
                                   const QString &section, int instance)
{
    // False without loading when there are no names or no poller has been made yet.
    if (names.isEmpty() || !m_getItems)
        return false;
    return m_getItems->Load(names, dictionarySection, section, instance);
}

bool CCmtsTabInfoDlg::LoadGetNextItems(const QStringList &names, const QString &dictionarySection,
                                       const QString &section, int instance)
{
    if (names.isEmpty() || !m_getNextItems)
        return false;
    return m_getNextItems->Load(names, dictionarySection, section, instance);
}

void CCmtsTabInfoDlg::SetTarget(const QString &address, const QString &readCommunity, const QString &writeCommunity)
{
    if (m_poller)
        m_poller->SetTarget(address, readCommunity, writeCommunity);
}

void CCmtsTabInfoDlg::SetTarget(const CCmEntry *modem)
{
    // The modem overload goes through the free SetTarget of the SNMP utilities; a null modem is
    // ignored.
    if (m_poller && modem)
        ::SetTarget(*m_poller, *modem);
}

void CCmtsTabInfoDlg::SetCommunities(const QString &readCommunity, const QString &writeCommunity)
{
    if (!m_poller)
        return;
    // New communities take effect right away: the page is polled again at once.
    m_poller->SetCommunities(readCommunity, writeCommunity);
    m_poller->Poll();
}

void CCmtsTabInfoDlg::FillCardValues()
{
    CLQBObject *card = m_card.data();
    // A released card shows "NA" in all four values; a present card shows "NA" only for an empty
    // field.
    SetValue(1251, card ? orNA(card->GetName()) : kNA);
    SetValue(1252, card ? orNA(card->GetSoftwareVersion()) : kNA);
    SetValue(1253, card ? orNA(card->GetBootCodeVersion()) : kNA);
    SetValue(1256, card ? orNA(card->GetHardwareVersion()) : kNA);
}

// ---- CTV pages ----------------------------------------------------------------------------------

CCtvTabInfoBase::CCtvTabInfoBase(int templateId, const QStringList &getNames, bool downstream, QWidget *parent)
    : CCmtsTabInfoDlg(templateId, parent)
{
    AddGroup(QStringLiteral("General"),
             {{"Configured As:", 1070}, {"Connected Slot:", 1076}, {"System Up Time:", 1242}});
    AddGroup(QStringLiteral("Software Version Details"), {{"CTV :", 1075}, {"NIC :", 1248}, {"Modulator:", 1249}});
    // Only the two-way and three-way page has the downstream group; the telco page passes false.
    if (downstream) {
        AddGroup(QStringLiteral("Downstream RF Characteristics"),
                 {{"Tx Channel ID", 1239}, {"Tx Modulation", 1240}, {"Tx Frequency (Hz)", 1241},
                  {"Tx Interleave", 1246}});
    }
    AddGroup(QStringLiteral("Connected Modems"),
             {{"Registered", 1263}, {"Ranging", 1264}, {"Ranging Aborted", 1265}, {"IP Complete", 1266}});

    // The poller exists from construction on; a failed load is only logged, and the page keeps a
    // poller without variables.
    NewPoller();
    m_getNames = getNames;
    if (LoadGetItems(m_getNames, kDictionary, kSection, -1))
        m_poller->AddItems(*m_getItems, 1);
    else
        qCDebug(lcTabs) << "Write to Status BAR >> Initialisation of the GET Vbs/SNMP failed";
}

void CCtvTabInfoBase::SetDevice(CCtvObject *device)
{
    m_device = device;
    // The type is refreshed on every call; the version values are filled only when the CTV has
    // version text, and "NA" otherwise.
    SetValue(1070, device ? typeText(device->GetDevType()) : kNA);
    if (device && !device->GetVersionText().isEmpty()) {
        FillDeviceValues();
    } else {
        for (int id : {1248, 1075, 1249})
            SetValue(id, kNA);
    }
    SetValue(1076, device ? orNA(device->GetMasterSlot()) : kNA);
}

void CCtvTabInfoBase::FillDeviceValues()
{
    CCtvObject *device = m_device.data();
    if (!device)
        return; // released: nothing of it is read
    SetValue(1248, device->GetNicVersion());
    SetValue(1075, device->GetCtvVersion());
    SetValue(1249, device->GetModulatorVersion());
    // While a modem poll runs its list is partial: the last completed poll's counts stand.
    const CCmtsCmDataCollectionMgr *collector = device->CmCollector();
    const bool polling = collector && collector->IsPolling();
    // Each pair is a value control and the status code handed to the count getters; an invalid
    // count shows "NA".
    const QList<QPair<int, int>> counts = {{1263, 6}, {1264, 2}, {1265, 3}, {1266, 5}};
    for (const auto &[id, status] : counts) {
        const int n = polling ? device->GetSnapshotCount(status) : device->GetCmCount(status);
        SetValue(id, n == CCtvObject::kInvalidCount ? kNA : QString::number(n));
    }
}

void CCtvTabInfoBase::Poll()
{
    // The model values follow only once a poller exists.
    CCmtsTabInfoDlg::Poll();
    if (m_poller)
        FillDeviceValues();
}

// Template 10145 polls the uptime and the four downstream variables.
CCtvTabInfoDlg::CCtvTabInfoDlg(QWidget *parent)
    : CCtvTabInfoBase(10145,
                      {QStringLiteral("sysUpTime"), QStringLiteral("DownChannelId"), QStringLiteral("DownChannelFrequency"),
                       QStringLiteral("DownChannelModulation"), QStringLiteral("DownChannelInterleave")},
                      true, parent)
{
}

void CCtvTabInfoDlg::SetDevice(CCtvObject *device)
{
    // The old CTV is let go first, so a page moved to another CTV stops following the old one; the
    // page as context ends the connection when it is destroyed.
    if (CCtvObject *old = m_device.data())
        disconnect(old, &CCtvObject::modemListChanged, this, nullptr);
    if (device)
        connect(device, &CCtvObject::modemListChanged, this, [this] { FillDeviceValues(); });
    // Runs after the connection, and sets m_device, which the connected lambda reads.
    CCtvTabInfoBase::SetDevice(device);
}

// Template 10148 polls only the uptime and has no downstream group.
CCtvTelcoTabInfoDlg::CCtvTelcoTabInfoDlg(QWidget *parent)
    : CCtvTabInfoBase(10148, {QStringLiteral("sysUpTime")}, false, parent)
{
}

// ---- Card and channel pages ---------------------------------------------------------------------

CLqbTabInfoDlg::CLqbTabInfoDlg(QWidget *parent) : CCmtsTabInfoDlg(10146, parent)
{
    // The card page makes no poller: its values all come from the card object.
    AddGroup(QStringLiteral("General"),
             {{"Connected Slot:", 1251}, {"KVT Version", 1252}, {"Boot Code Version", 1253},
              {"HardWare Version", 1256}});
}

void CLqbTabInfoDlg::Poll()
{
    CCmtsTabInfoDlg::Poll();
    // Called after the base Poll, which does nothing without a poller, so each call refreshes the
    // card's model values.
    FillCardValues();
}

CLqbChannelTabInfoDlg::CLqbChannelTabInfoDlg(QWidget *parent) : CCmtsTabInfoDlg(10147, parent)
{
    // Template 10147; value id 1240 here is "Rx Modulation", and the CTV pages use the same id for
    // "Tx Modulation".
    AddGroup(QStringLiteral("General"), {{"Connected Slot:", 1251}, {"Connected Port:", 1255}});
    AddGroup(QStringLiteral("Version Details"),
             {{"KVT Version", 1252}, {"Boot Code Version", 1253}, {"H/W Version", 1256}});
    AddGroup(QStringLiteral("Upstream RF Characteristics"),
             {{"Rx Channel ID", 1072}, {"Rx Modulation", 1240}, {"Rx Frequency (Hz)", 1074}});
}

void CLqbChannelTabInfoDlg::Poll()
{
    CCmtsTabInfoDlg::Poll();
    // Without a poller nothing runs, so a caller must call SetupChannel once before Poll does
    // anything.
    if (m_poller)
        SetupChannel();
}

void CLqbChannelTabInfoDlg::SetupChannel()
{
    CLQBObject *card = m_card.data();
    CChannelObject *channel = m_channel.data();
    const QString number = channel ? channel->GetChannelNumber() : QString();
    // Slot and channel come from the leading integers of the card name and channel number; a
    // released card gives slot 0.
    m_ifIndex = UpstreamIndexFromSlotChannel(card ? leadingInt(card->GetName()) : 0, leadingInt(number));
    FillCardValues();
    SetValue(1255, orNA(number));

    // A fresh poller for each setup, so polls of a previous channel do not stack up.
    NewPoller();
    m_getNextNames = {QStringLiteral("UpChannelId"), QStringLiteral("UpChannelFrequency")};
    // A get-next at the instance before the channel's ifIndex answers at the ifIndex.
    if (LoadGetNextItems(m_getNextNames, kDictionary, kSection, m_ifIndex - 1))
        m_poller->AddItems(*m_getNextItems, 0);
    else
        qCDebug(lcTabs) << "Write to Status BAR >> Initialisation of the GETNEXT Vbs/SNMP failed";
    CCtvObject *device = m_device.data();
    // With the CTV released, the poller keeps its variables but gets no target and no poll.
    if (!device)
        return;
    // The read-write community serves as both the read and the write community.
    m_poller->SetTarget(device->GetIPAddress(), device->GetRwCommunity(), device->GetRwCommunity());
    // Cleared before the poll, so answers of an earlier channel are not shown.
    m_poller->ClearValues();
    m_poller->Poll();
}
