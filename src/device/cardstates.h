// What a CTV's card refresh last gave each of its cards, kept packed beside the cards: a refresh
// compares the rows with this and goes to a card object only when its row changed.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

class CLQBObject;
struct CCardRow;
struct CChannelRow;

class CCardStates
{
public:
    // Brings cards up to date with the rows of a card poll: a card for each upstream row with a
    // connected channel of its slot (new ones appended), its channels and ident; a card no row
    // reports is flagged removed. The first card of a name takes that name's rows. Returns the
    // last master row, or null.
    const CCardRow *Refresh(QList<CLQBObject *> &cards, const QList<CCardRow> &cardRows,
                            const QList<CChannelRow> &channelRows);
    // Counts the refreshes that added a card or flagged one removed.
    quint64 ListChanges() const { return m_listChanges; }

private:
    struct Entry
    {
        CLQBObject *card;
        quint32 nameAt;
        quint32 nameLength;
        quint32 identAt;
        quint32 identLength;
        qint32 firstOfName; // the entry that takes this name's rows
        quint8 channels;    // bit 0: channel "1" active, bit 1: channel "2"
        bool identKnown;    // the card's ident was split and is the text at identAt
        bool removed;
    };

    // Follows the list where others changed it (cards flagged removed taken out, cards added at
    // the end); reads every card again when it changed otherwise.
    void Sync(const QList<CLQBObject *> &cards);
    Entry MakeEntry(CLQBObject *card);
    void RebuildIndex();
    void Index(qint32 entry);
    // The entry taking the rows of name (hint first, then the one after it), or -1.
    qint32 Find(QStringView name, qint32 hint) const;
    QStringView Name(const Entry &e) const
    {
        return QStringView(m_text.data() + e.nameAt, qsizetype(e.nameLength));
    }
    QStringView Ident(const Entry &e) const
    {
        return QStringView(m_text.data() + e.identAt, qsizetype(e.identLength));
    }
    quint32 Store(QStringView text);
    void StoreIdent(Entry &e, QStringView ident);
    void CompactText();

    std::vector<Entry> m_entries;
    std::vector<char16_t> m_text; // names and idents, back to back
    size_t m_liveText = 0;
    std::vector<qint32> m_index; // open addressing by name: entry numbers, -1 free
    size_t m_mask = 0;
    quint64 m_listChanges = 0;
};
