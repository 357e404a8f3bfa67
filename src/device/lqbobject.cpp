/*
 * Builds upstream cards and their channels. A card made with a name owns two channels, "1" and
 * "2", and deletes them itself. SetIdent splits an ident into three version strings. Channel
 * activity is cleared for the whole card, then set channel by channel by number.
 */
#include "device/lqbobject.h"

void SplitThree(const QString &text, QChar sep, QString &first, QString &second, QString &rest)
{
    QString remaining = text;
    // Each call takes the text before the next sep and drops it along with the sep. With no sep
    // left it returns empty and leaves remaining whole: "a b" gives first "a", second empty, rest
    // "b".
    auto takePart = [&remaining, sep]() {
        const qsizetype at = remaining.indexOf(sep);
        if (at < 0)
            return QString();
        QString part = remaining.left(at);
        remaining = remaining.mid(at + 1);
        return part;
    };
    first = takePart();
    second = takePart();
    rest = remaining;
}

CChannelObject::CChannelObject(QObject *parent) : QObject(parent) {}

CChannelObject::CChannelObject(const QString &cardName, const QString &channelNumber,
                               QObject *parent)
    : QObject(parent), m_cardName(cardName), m_channelNumber(channelNumber)
{
}

CLQBObject::CLQBObject(QObject *parent) : QObject(parent) {}

CLQBObject::CLQBObject(const QString &name, const QString &ident, QObject *parent)
    : QObject(parent), m_name(name), m_ident(ident)
{
    for (int n = 1; n <= 2; ++n)
        m_channels.append(new CChannelObject(name, QString::number(n)));
}

CLQBObject::~CLQBObject()
{
    qDeleteAll(m_channels);
    m_channels.clear();
}

void CLQBObject::SetIdent(const QString &ident)
{
    m_ident = ident;
    SplitThree(ident, QLatin1Char(' '), m_softwareVersion, m_bootCodeVersion, m_hardwareVersion);
    m_identSplit = true;
}

void CLQBObject::ClearChannelFlags()
{
    for (CChannelObject *channel : m_channels)
        channel->SetActive(false);
}

void CLQBObject::ActivateChannel(QStringView channel)
{
    for (CChannelObject *c : m_channels) {
        if (c->GetChannelNumber() == channel)
            c->SetActive(true);
    }
}
