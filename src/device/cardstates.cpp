/*
 * Keeps, beside a CTV's card list, one packed entry per card and an open-addressing table from
 * name to the first entry bearing it. Each entry holds offsets of the card's name and ident in a
 * shared UTF-16 buffer, its active-channel bits and its removed flag. Refresh first Syncs the
 * entries with the list, then folds connected channel rows into per-entry bits. It then walks the
 * card rows to pick the master, create cards for new connected slots and note each entry's ident.
 * A card object is touched only where its channels, ident or removed flag differ, and the text
 * buffer only grows by appending until compaction.
 */
#include "device/cardstates.h"

#include "device/datacollectionmgr.h"
#include "device/lqbobject.h"

#include <QHash>

namespace {

// Row types and the channel state are matched as exact text.
const QString kMasterType = QStringLiteral("masterCableTovrinhubline");
const QString kUpstreamType = QStringLiteral("upstreamManagementCard");
const QString kEmptyType = QStringLiteral("empty");
const QString kConnect = QStringLiteral("connect");

// A slot's channels as the rows report them: bits 0 and 1 for channels "1" and "2", the cards'
// only channels; bit 2 for any connected channel, which alone makes a card.
constexpr quint8 kChannelBits = 3;
constexpr quint8 kConnected = 4;

// Bit of channel "1" (1) or "2" (2); any other number text, such as "12" or an empty one, gives 0,
// so its row still counts as connected but activates no channel.
quint8 channelBit(QStringView number)
{
    if (number.size() != 1)
        return 0;
    return number[0] == u'1' ? 1 : number[0] == u'2' ? 2 : 0;
}

void applyChannels(CLQBObject *card, quint8 bits)
{
    // Clearing first means bits of 0 leave the card with no active channel.
    card->ClearChannelFlags();
    if (bits & 1)
        card->ActivateChannel(u"1");
    if (bits & 2)
        card->ActivateChannel(u"2");
}

// Table size for items names: the smallest power of two, at least 16, that is at least twice
// items, so half the places stay free and probing always ends. For 20 items: 16 < 40, 32 < 40,
// then 64.
size_t placesFor(size_t items)
{
    size_t places = 16;
    while (places < items * 2)
        places *= 2;
    return places;
}

// The place of a name in an open-addressing table of indices: the one whose index has that name,
// or the empty one (-1) where it would go.
template <typename Table, typename NameOf>
auto &placeOf(Table &table, size_t mask, QStringView name, NameOf nameOf)
{
    // Linear probing from the masked hash; the table size must be a power of two with mask one
    // less, and some place must hold -1 or a matching index for the loop to end.
    for (size_t at = qHash(name) & mask;; at = (at + 1) & mask) {
        auto &place = table[at];
        // Returned by reference so a caller can claim a free place by storing its entry number
        // there.
        if (place < 0 || nameOf(place) == name)
            return place;
    }
}

} // namespace

// Copies the card's name, and its ident only when already split, into the buffer; firstOfName
// stays -1 until Index runs.
CCardStates::Entry CCardStates::MakeEntry(CLQBObject *card)
{
    Entry e{};
    e.card = card;
    const QStringView name = card->NameView();
    e.nameAt = Store(name);
    e.nameLength = quint32(name.size());
    m_liveText += name.size();
    e.identKnown = card->IsIdentSplit();
    if (e.identKnown)
        StoreIdent(e, card->GetIdent());
    // Null channel pointers and channel numbers other than "1" and "2" add no bit.
    for (const CChannelObject *channel : card->GetChannelList()) {
        if (channel && channel->IsActive())
            e.channels |= channelBit(channel->GetChannelNumber());
    }
    e.removed = card->IsRemoved();
    e.firstOfName = -1;
    return e;
}

void CCardStates::Sync(const QList<CLQBObject *> &cards)
{
    const size_t count = size_t(cards.size());
    // Fast path: the same card pointers in the same order need no work, not even a new index.
    if (count == m_entries.size()) {
        size_t i = 0;
        while (i < count && m_entries[i].card == cards[qsizetype(i)])
            ++i;
        if (i == count)
            return;
    }
    // Cards flagged removed may have left the list and new ones come at its end; any other change
    // and every card is read again.
    std::vector<Entry> next;
    next.reserve(count);
    size_t j = 0;
    bool followed = true;
    for (CLQBObject *card : cards) {
        // Old entries flagged removed that the list no longer holds are dropped and their text
        // turns dead. Example: entries A, B (removed), C against list A, C, D keep A and C, drop B
        // and make a new entry for D.
        while (j < m_entries.size() && m_entries[j].card != card && m_entries[j].removed) {
            m_liveText -= m_entries[j].nameLength + m_entries[j].identLength;
            ++j;
        }
        if (j < m_entries.size() && m_entries[j].card == card) {
            next.push_back(m_entries[j++]);
        } else if (j == m_entries.size()) {
            next.push_back(MakeEntry(card));
        } else {
            followed = false;
            break;
        }
    }
    // Old entries left after the list ends must all be removed ones for the follow to hold; their
    // text also turns dead.
    for (; followed && j < m_entries.size(); ++j) {
        followed = m_entries[j].removed;
        m_liveText -= m_entries[j].nameLength + m_entries[j].identLength;
    }
    if (followed) {
        m_entries = std::move(next);
        CompactText();
    } else {
        // Any other change: the buffer restarts and each card is read again.
        m_entries.clear();
        m_text.clear();
        m_liveText = 0;
        for (CLQBObject *card : cards)
            m_entries.push_back(MakeEntry(card));
    }
    // Entry numbers may have shifted, so the name index is rebuilt either way.
    RebuildIndex();
}

void CCardStates::RebuildIndex()
{
    // Indexing in entry order makes the lowest-numbered entry of each name the one the table
    // holds.
    const size_t places = placesFor(m_entries.size());
    m_index.assign(places, -1);
    m_mask = places - 1;
    for (qint32 e = 0; e < qint32(m_entries.size()); ++e)
        Index(e);
}

void CCardStates::Index(qint32 entry)
{
    Entry &e = m_entries[size_t(entry)];
    qint32 &place =
        placeOf(m_index, m_mask, Name(e), [this](qint32 p) { return Name(m_entries[size_t(p)]); });
    // A free place is claimed by this entry; a taken one belongs to an earlier entry of the same
    // name, which this entry then defers to.
    if (place < 0)
        place = entry;
    e.firstOfName = place;
}

qint32 CCardStates::Find(QStringView name, qint32 hint) const
{
    // Rows mostly come in the cards' order: the hinted entry, or the next, is tried before the
    // index.
    for (qint32 e = hint; e <= hint + 1; ++e) {
        if (e >= 0 && size_t(e) < m_entries.size()) {
            const Entry &entry = m_entries[size_t(e)];
            // Requiring firstOfName == e keeps the hint from returning a later duplicate of a
            // name.
            if (entry.firstOfName == e && Name(entry) == name)
                return e;
        }
    }
    // An empty table has no place to probe; the index exists only after a Sync.
    if (m_index.empty())
        return -1;
    // The place's content: the first entry of the name, or -1.
    return placeOf(m_index, m_mask, name, [this](qint32 p) { return Name(m_entries[size_t(p)]); });
}

quint32 CCardStates::Store(QStringView text)
{
    // Offset of the appended text; views from Name and Ident point into this buffer and hold only
    // until the next Store or CompactText.
    const quint32 at = quint32(m_text.size());
    m_text.insert(m_text.end(), text.utf16(), text.utf16() + text.size());
    return at;
}

void CCardStates::StoreIdent(Entry &e, QStringView ident)
{
    // The old ident text turns dead rather than being overwritten.
    m_liveText -= e.identLength;
    e.identAt = Store(ident);
    e.identLength = quint32(ident.size());
    m_liveText += e.identLength;
    e.identKnown = true;
}

void CCardStates::CompactText()
{
    // Compacts only when the buffer exceeds twice the live text plus 4096 units: with 1000 live
    // units, at 6097 or more.
    if (m_text.size() <= 2 * m_liveText + 4096)
        return;
    std::vector<char16_t> text;
    text.reserve(m_liveText);
    // Copies one field into the new buffer and rewrites its offset; a zero length copies nothing.
    auto move = [&](quint32 &at, quint32 length) {
        const quint32 from = at;
        at = quint32(text.size());
        text.insert(text.end(), m_text.begin() + from, m_text.begin() + from + length);
    };
    for (Entry &e : m_entries) {
        move(e.nameAt, e.nameLength);
        move(e.identAt, e.identLength);
    }
    m_text = std::move(text);
}

const CCardRow *CCardStates::Refresh(QList<CLQBObject *> &cards, const QList<CCardRow> &cardRows,
                                     const QList<CChannelRow> &channelRows)
{
    Sync(cards);
    // A refresh that changes nothing reads the rows and the entries in order, and no card.
    std::vector<quint8> found(m_entries.size(), 0);
    struct Pending
    {
        QStringView slot;
        quint8 bits;
    };
    std::vector<Pending> pending; // connected channels of slots without a card yet
    qint32 hint = 0;
    // Connected rows of slots already an entry set found: kConnected plus the bit of channel "1"
    // or "2".
    for (const CChannelRow &row : channelRows) {
        if (row.state != kConnect)
            continue;
        const quint8 bits = kConnected | channelBit(row.channel);
        const qint32 e = Find(row.slot, hint);
        if (e >= 0) {
            found[size_t(e)] |= bits;
            // The hint stays on e because a slot's second channel row most likely follows; Find
            // also tries e + 1.
            hint = e;
        } else {
            // Views into channelRows, which outlive this call.
            pending.push_back({row.slot, bits});
        }
    }
    // Each pending slot's bits gathered on its first row.
    std::vector<qint32> pendingOf(pending.empty() ? 0 : placesFor(pending.size()), -1);
    // With no pending rows the table is empty; firstPending is called only when pending holds
    // rows.
    const size_t pendingMask = pendingOf.size() - 1;
    auto firstPending = [&](QStringView slot) -> qint32 & {
        return placeOf(pendingOf, pendingMask, slot,
                       [&](qint32 q) { return pending[size_t(q)].slot; });
    };
    // Example: rows for one unknown slot with channels "1" then "2" leave 4 | 1 | 2 = 7 on the
    // first.
    for (qint32 p = 0; p < qint32(pending.size()); ++p) {
        qint32 &first = firstPending(pending[size_t(p)].slot);
        if (first < 0)
            first = p;
        else
            pending[size_t(first)].bits |= pending[size_t(p)].bits;
    }

    const CCardRow *master = nullptr;
    bool listChanged = false;
    std::vector<const QString *> ident(m_entries.size(), nullptr); // the last row's, when reported
    hint = 0;
    for (const CCardRow &row : cardRows) {
        if (row.type == kEmptyType)
            continue;
        if (row.type == kMasterType) {
            // A later master row replaces an earlier one.
            master = &row;
            continue;
        }
        if (row.type != kUpstreamType)
            continue; // a type this console does not know
        qint32 e = Find(row.slot, hint);
        if (e >= 0) {
            // Card rows come one per card, so the next row most likely names the next entry.
            hint = e + 1;
            if (!(found[size_t(e)] & kConnected))
                continue; // no connected channel: no card
        } else {
            // A slot that is no entry becomes a card only when one of its channel rows was
            // connected; p is that slot's first pending row.
            const qint32 p = pending.empty() ? -1 : firstPending(row.slot);
            if (p < 0)
                continue;
            listChanged = true;
            auto *card = new CLQBObject(row.slot, row.ident);
            cards.append(card);
            e = qint32(m_entries.size());
            m_entries.push_back(MakeEntry(card));
            // Keeps the index at most half full; a rebuild grows it as placesFor requires.
            if (m_entries.size() * 2 > m_index.size())
                RebuildIndex();
            else
                Index(e);
            // found and ident grow in step with m_entries; a later row for the same slot now finds
            // this entry through the index, so no second card is made.
            found.push_back(pending[size_t(p)].bits);
            ident.push_back(nullptr);
        }
        // A later row for the same entry replaces the ident noted.
        ident[size_t(e)] = &row.ident;
    }

    for (size_t e = 0; e < m_entries.size(); ++e) {
        Entry &entry = m_entries[e];
        // Only the first entry of a name takes rows: a duplicate gets no channels and no ident,
        // and is flagged removed only when the name got no row.
        const bool first = size_t(entry.firstOfName) == e;
        const bool reported = ident[size_t(entry.firstOfName)] != nullptr;
        const quint8 channels = first && reported ? found[e] & kChannelBits : 0;
        if (channels != entry.channels) {
            applyChannels(entry.card, channels);
            entry.channels = channels;
        }
        // The card's ident is set only when none was stored or the row's differs.
        if (first && reported && !(entry.identKnown && Ident(entry) == *ident[e])) {
            entry.card->SetIdent(*ident[e]);
            StoreIdent(entry, *ident[e]);
        }
        // Flagging is one-way here: a card once removed is not revived by a later row.
        if (!reported && !entry.removed) {
            entry.card->MarkRemoved();
            entry.removed = true;
            listChanged = true;
        }
    }
    if (listChanged)
        ++m_listChanges;
    // Replaced idents may have left enough dead text to compact.
    CompactText();
    // Points into cardRows and holds only as long as that list.
    return master;
}
