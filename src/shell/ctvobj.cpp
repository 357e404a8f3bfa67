#include "shell/ctvobj.h"

#include "platform/profile.h"

namespace {

const QString kMasterType = QStringLiteral("masterCableTovrinhubline");
const QString kUpstreamType = QStringLiteral("upstreamManagementCard");

// Slot, type and ident (or slot, channel and state): the third field is all after the second TAB.
struct RowFields
{
    QString first;
    QString second;
    QString third;
};

RowFields splitRow(const QString &row)
{
    RowFields f;
    const qsizetype tab1 = row.indexOf(QLatin1Char('\t'));
    if (tab1 < 0) {
        f.first = row;
        return f;
    }
    f.first = row.left(tab1);
    const qsizetype tab2 = row.indexOf(QLatin1Char('\t'), tab1 + 1);
    if (tab2 < 0) {
        f.second = row.mid(tab1 + 1);
        return f;
    }
    f.second = row.mid(tab1 + 1, tab2 - tab1 - 1);
    f.third = row.mid(tab2 + 1);
    return f;
}

} // namespace

CCtvObject::CCtvObject(QObject *parent) : QObject(parent) {}

CCtvObject::CCtvObject(const QString &cvwFile, const QString &name, const QString &chassisName,
                       QObject *parent)
    : QObject(parent), m_cvwFile(cvwFile), m_chassisName(chassisName), m_name(name)
{
    LoadSettings();
}

CCtvObject::~CCtvObject()
{
    DeleteLqbs();
}

void CCtvObject::LoadSettings()
{
    const QString section = m_chassisName + QLatin1Char('_') + m_name;
    auto text = [&](const char *key) {
        return profile::readString(m_cvwFile, section, QLatin1String(key)).left(2047);
    };
    const QString ip = text("IPADDRESS");
    const QString read = text("RCOMMUNITY");
    const QString rw = text("RWCOMMUNITY");
    m_devType = profile::readInt(m_cvwFile, section, QStringLiteral("DEV_TYPE"), 0);
    const int logTimer = profile::readInt(m_cvwFile, section, QStringLiteral("LogTimer"), 0);
    if (logTimer >= 1)
        m_logTimer = logTimer;
    SetSnmpParams(ip, read, rw);
}

void CCtvObject::SetSnmpParams(const QString &ip, const QString &readCommunity,
                               const QString &rwCommunity)
{
    m_ip = ip;
    m_rwCommunity = rwCommunity;
    m_readCommunity = readCommunity;
}

void CCtvObject::SetCommunity(const QString &community)
{
    SetSnmpParams(m_ip, community, community);
}

void CCtvObject::StartStatus() {}

void CCtvObject::SetVersionText(const QString &text)
{
    m_versionText = text;
    SplitThree(text, QLatin1Char('/'), m_ctvVersion, m_nicVersion, m_modulatorVersion);
}

bool CCtvObject::IsMaster() const
{
    return m_masterCardType == kMasterType;
}

void CCtvObject::SetSlotInfoKnown(bool known)
{
    if (m_slotInfoKnown == known)
        return;
    m_slotInfoKnown = known;
    emit slotInfoKnownChanged(known);
}

CLQBObject *CCtvObject::FindLqb(const QString &name) const
{
    for (CLQBObject *card : m_cards) {
        if (card->GetName() == name)
            return card;
    }
    return nullptr;
}

void CCtvObject::ClearChannelFlags()
{
    for (CLQBObject *card : m_cards)
        card->ClearChannelFlags();
}

void CCtvObject::MarkRemovedLqbs(const QList<CLQBObject *> &reported)
{
    for (CLQBObject *card : m_cards) {
        bool seen = false;
        for (const CLQBObject *r : reported)
            seen = seen || r->GetName() == card->GetName();
        if (!seen)
            card->MarkRemoved();
    }
}

void CCtvObject::ClearCardInfo()
{
    m_versionText.clear();
    m_masterSlot.clear();
    m_masterCardType.clear();
}

void CCtvObject::DeleteLqbs()
{
    qDeleteAll(m_cards);
    m_cards.clear();
}

void CCtvObject::UpdateCardsFromRows(const QStringList &cardRows, const QStringList &channelRows)
{
    ClearCardInfo();
    ClearChannelFlags();
    QList<CLQBObject *> reported;
    for (const QString &cardRow : cardRows) {
        const RowFields card = splitRow(cardRow);
        if (card.second == QLatin1String("empty"))
            continue;
        if (card.second == kMasterType) {
            SetVersionText(card.third);
            m_masterSlot = card.first;
            m_masterCardType = card.second;
            continue;
        }
        if (card.second != kUpstreamType)
            continue; // a type this console does not know
        for (const QString &channelRow : channelRows) {
            const RowFields channel = splitRow(channelRow);
            if (channel.first != card.first || channel.third != QLatin1String("connect"))
                continue;
            CLQBObject *lqb = FindLqb(card.first);
            if (lqb) {
                lqb->SetName(card.first);
            } else {
                lqb = new CLQBObject(card.first, card.third);
                m_cards.append(lqb);
            }
            lqb->ActivateChannel(channel.second);
            lqb->SetIdent(card.third);
            reported.append(lqb);
        }
    }
    MarkRemovedLqbs(reported);
}

void CCtvObject::AddCm(const CCmEntry &entry)
{
    m_cms.append(entry);
    const int status = entry.GetStatus();
    if (status >= 0 && status < kStatusCount)
        ++m_counts[status];
}

void CCtvObject::SnapshotCms()
{
    m_snapshot = m_cms;
    m_snapshotCounts = m_counts;
}

void CCtvObject::ClearCms()
{
    SnapshotCms();
    m_cms.clear();
    m_counts.fill(0);
    m_cmPosition = 0;
}

void CCtvObject::GetFirstCmPosition()
{
    m_cmPosition = 0;
}

bool CCtvObject::GetNextCm(CCmEntry &entry)
{
    if (m_cmPosition < 0 || m_cmPosition >= m_cms.size())
        return false;
    entry = m_cms.at(m_cmPosition++);
    return true;
}

int CCtvObject::GetCmCount(int status) const
{
    return status >= 0 && status < kStatusCount ? m_counts[status] : kInvalidCount;
}

int CCtvObject::GetSnapshotCount(int status) const
{
    return status >= 0 && status < kStatusCount ? m_snapshotCounts[status] : kInvalidCount;
}
