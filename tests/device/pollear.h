// Hears what a CTV tells by the model's signals, as the windows hear it: "modems done", "modems
// timeout", "cards updated", "cards timeout", and for its SETs "reset done", "reset timeout",
// "reboot done", "reboot timeout", in order. It stays connected until stop(), like a window that
// forgot to leave.
#pragma once

#include "device/ctvobj.h"

#include <QObject>
#include <QStringList>
#include <ostream>

// What was heard prints as text when a comparison fails.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']';
}

class Ear : public QObject
{
public:
    enum Topics { Modems = 1, Cards = 2, Both = 3, Sets = 4 };
    explicit Ear(CCtvObject &ctv, int topics = Both) : m_ctv(ctv), m_topics(topics) { listen(); }

    void listen()
    {
        // As the windows connect: once, however often they ask.
        if (m_topics & Modems) {
            connect(&m_ctv, &CCtvObject::modemListChanged, this, &Ear::modemsDone,
                    Qt::UniqueConnection);
            connect(&m_ctv, &CCtvObject::modemPollTimedOut, this, &Ear::modemsTimeout,
                    Qt::UniqueConnection);
        }
        if (m_topics & Cards) {
            connect(&m_ctv, &CCtvObject::statusUpdated, this, &Ear::cardsUpdated,
                    Qt::UniqueConnection);
            connect(&m_ctv, &CCtvObject::statusTimedOut, this, &Ear::cardsTimeout,
                    Qt::UniqueConnection);
        }
        if (m_topics & Sets) {
            connect(&m_ctv, &CCtvObject::cardResetEnded, this, &Ear::resetEnded,
                    Qt::UniqueConnection);
            connect(&m_ctv, &CCtvObject::rebootEnded, this, &Ear::rebootEnded,
                    Qt::UniqueConnection);
        }
    }
    void stop() { disconnect(&m_ctv, nullptr, this, nullptr); }
    int count(const QString &what) const { return int(heard.count(what)); }
    // The device tree's rule: green after a card report, red after a card poll that failed.
    QString state() const
    {
        for (qsizetype i = heard.size() - 1; i >= 0; --i) {
            if (heard[i] == QLatin1String("cards updated"))
                return QStringLiteral("green");
            if (heard[i] == QLatin1String("cards timeout"))
                return QStringLiteral("red");
        }
        return QStringLiteral("red"); // a CTV starts red
    }

    void modemsDone() { heard << QStringLiteral("modems done"); }
    void modemsTimeout() { heard << QStringLiteral("modems timeout"); }
    void cardsUpdated(CCtvObject *d)
    {
        heard << QLatin1String(d == &m_ctv ? "cards updated" : "unexpected");
    }
    void cardsTimeout(CCtvObject *d)
    {
        heard << QLatin1String(d == &m_ctv ? "cards timeout" : "unexpected");
    }
    void resetEnded(bool answered)
    {
        heard << QLatin1String(answered ? "reset done" : "reset timeout");
    }
    void rebootEnded(bool answered)
    {
        heard << QLatin1String(answered ? "reboot done" : "reboot timeout");
    }

    QStringList heard;

private:
    CCtvObject &m_ctv;
    int m_topics;
};
