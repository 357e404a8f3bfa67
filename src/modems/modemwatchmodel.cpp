#include "modems/modemwatchmodel.h"

#include "modems/customerdata.h"

#include <algorithm>

namespace {

// Number of row pictures; RowImage maps any table value outside 0..kImageCount-1 to picture 0.
constexpr int kImageCount = 12;
// Row pictures by registration status 0..7, for two-way and for telco-return modems.
constexpr std::array<int, 8> kTwoWayImages{1, 1, 3, 2, 9, 5, 4, 10};
// Indexed by status like kTwoWayImages; RowImage reads this table when IsTelcoReturn holds for the
// modem type.
constexpr std::array<int, 8> kTelcoImages{0, 0, 0, 6, 0, 0, 7, 6};

// Items done between two looks at the clock.
constexpr std::size_t kChunk = 64;
// Each ASCII character as a hex digit: its value (-1: none) and its place among "0-9A-Fa-f".
struct HexDigit
{
    qint8 value;
    // Ranks run 0..9 for digits, 10..15 for 'A'-'F' and 16..21 for 'a'-'f', so comparing ranks
    // compares the characters as text does, and five bits hold any rank.
    quint8 rank;
};
// Built at compile time: every entry starts as {-1, 0}, then the three digit ranges are written
// over it; ReadMac indexes it only with characters below 128.
constexpr std::array<HexDigit, 128> kHexDigits = [] {
    std::array<HexDigit, 128> out{};
    for (HexDigit &d : out)
        d = {-1, 0};
    for (int c = '0'; c <= '9'; ++c)
        out[std::size_t(c)] = {qint8(c - '0'), quint8(c - '0')};
    for (int c = 'A'; c <= 'F'; ++c)
        out[std::size_t(c)] = {qint8(c - 'A' + 10), quint8(c - 'A' + 10)};
    for (int c = 'a'; c <= 'f'; ++c)
        out[std::size_t(c)] = {qint8(c - 'a' + 10), quint8(c - 'a' + 16)};
    return out;
}();

} // namespace

CModemWatchModel::CModemWatchModel() = default;
CModemWatchModel::~CModemWatchModel() = default;

// ---- Texts --------------------------------------------------------------------------------------

int CModemWatchModel::RowImage(int modemType, int status)
{
    // Types outside 0..5 and statuses outside 0..7 give picture 0 before any table is read.
    // Example: a type for which IsTelcoReturn is false, with status 4, reads kTwoWayImages[4],
    // which is 9.
    if (modemType < 0 || modemType > 5 || status < 0 || status >= int(kTwoWayImages.size()))
        return 0;
    const int image = IsTelcoReturn(modemType) ? kTelcoImages[std::size_t(status)] : kTwoWayImages[std::size_t(status)];
    return image >= 0 && image < kImageCount ? image : 0;
}

// Rewritten rows, those written again after a changed poll, use the second wording and spacing of
// each text. Otherwise the slot and channel are shown: slot 2, channel 1 gives "Slot Number : 2
// Channel : 1  ".
QString CModemWatchModel::UpstreamText(const Row &row)
{
    // A row without its upstream cell says nothing of the modem's kind.
    if (!row.upstreamKnown)
        return QStringLiteral("Unknown");
    if (row.telcoReturn)
        return row.rewritten ? QStringLiteral(" Telco Return Cable Modem ") : QStringLiteral(" Telco Return Modem ");
    return (row.rewritten ? QStringLiteral("Slot Number: %1 Channel: %2  ") : QStringLiteral("Slot Number : %1 Channel : %2  "))
        .arg(row.slot)
        .arg(row.channel);
}

// Builds a scratch Row from the entry, so an entry and a shown row are formatted by the same path.
QString CModemWatchModel::UpstreamText(const CCmEntry &entry, bool rewritten)
{
    Row row;
    row.upstreamKnown = entry.IsUpstreamKnown();
    row.telcoReturn = IsTelcoReturn(entry.GetModemType());
    row.slot = entry.GetSlot();
    row.channel = entry.GetChannel();
    row.rewritten = rewritten;
    return UpstreamText(row);
}

// Returns the address key alone; the plain flag is dropped.
quint32 CModemWatchModel::AddressKey(const QString &address)
{
    bool plain = false;
    return ReadAddress(address, plain);
}

quint32 CModemWatchModel::ReadAddress(QStringView address, bool &plain)
{
    plain = false;
    bool leadingZero = false;
    quint32 key = 0;
    int parts = 0;
    // value is -1 before a part's first digit, which is how an empty part, as in "1..2.3", is
    // caught.
    int value = -1;
    for (QChar c : address) {
        if (c.isDigit() && c.unicode() < 128) {
            // A digit after a part that so far reads 0 means a leading zero, as in "01": the key
            // is the same as for "1" but the text differs.
            leadingZero = leadingZero || value == 0;
            value = (value < 0 ? 0 : value * 10) + (c.unicode() - '0');
            // Checked after every digit, so value never grows past 2559 and cannot overflow.
            if (value > 255)
                return 0;
        } else if (c == QLatin1Char('.') && value >= 0 && parts < 3) {
            key = (key << 8) | quint32(value);
            ++parts;
            value = -1;
        } else {
            return 0;
        }
    }
    // Exactly three dots and a final digit run are needed: "1.2.3" and "1.2.3." both fail here.
    if (parts != 3 || value < 0)
        return 0;
    // Without leading zeros the key fixes the text, so two plain addresses with one key are the
    // same string; MergeOne relies on that to skip reading the row's text.
    plain = !leadingZero;
    return (key << 8) | quint32(value);
}

// Refreshes the place's Polled snapshot and Settled flag from the stored entry; every change to
// m_entries[place] needs this call so the next poll compares against what is stored.
void CModemWatchModel::NoteEntry(int place)
{
    const CCmEntry &entry = m_entries[std::size_t(place)];
    Hot &hot = m_hot[std::size_t(place)];
    m_polled[std::size_t(place)] = Polled::Of(entry);
    // Settled means retries and time-out are both non-negative; a negative value is replaced by
    // the defaults on the next unchanged poll.
    const bool settled = entry.GetRetries() >= 0 && entry.GetTimeout() >= 0;
    hot.flags = quint8(settled ? hot.flags | Settled : hot.flags & ~Settled);
}

// Keeps the entry's address key and whether its text is plain; the row's own key, ipKey, follows
// only when ShareAddress copies the text into the row.
void CModemWatchModel::NoteEntryAddress(Hot &hot, const QString &address)
{
    bool plain = false;
    hot.entryIpKey = ReadAddress(address, plain);
    hot.flags = quint8(plain ? hot.flags | EntryIpPlain : hot.flags & ~EntryIpPlain);
}

// Reads "hh:hh:hh:hh:hh:hh" (17 characters, either letter case) into two keys: value, the 48-bit
// MAC, and order, twelve five-bit ranks that compare like the text. Any other shape returns the
// keys as constructed, odd not cleared, and callers then go by the text.
CModemWatchModel::MacKeys CModemWatchModel::ReadMac(QStringView mac)
{
    MacKeys keys;
    if (mac.size() != 17)
        return keys;
    const char16_t *text = mac.utf16();
    quint64 value = 0;
    quint64 order = 0;
    for (int pair = 0; pair < 6; ++pair) {
        // Pair p takes characters 3p and 3p+1; its colon sits at 3p+2, except after the last pair.
        const char16_t high = text[3 * pair];
        const char16_t low = text[3 * pair + 1];
        // Characters of 128 and up are turned away before they can index the 128-entry table.
        if ((pair < 5 && text[3 * pair + 2] != u':') || high >= 128 || low >= 128)
            return keys;
        const HexDigit h = kHexDigits[high];
        const HexDigit l = kHexDigits[low];
        if (h.value < 0 || l.value < 0)
            return keys;
        // Example: "0A" adds 0x0A to value and rank 0 << 5 | 10 = 10 to order; "0a" adds the same
        // value but order 16, so the index finds either text while the sort keeps their text
        // order.
        value = value << 8 | quint64(h.value << 4 | l.value);
        // The digits' places: the keys order as the texts do.
        order = order << 10 | quint64(h.rank << 5 | l.rank);
    }
    // Only a full parse clears odd; six pairs fill 48 bits of value and 60 bits of order.
    keys.odd = false;
    keys.value = value;
    keys.order = order;
    return keys;
}

// Recovers the numeric MAC from an order key, so KillModem and the Kill phase reach m_byMac
// without reading the MAC text. Example: rank 16 ('a') becomes 10 and rank 15 ('F') stays 15, so
// either letter case gives one value.
quint64 CModemWatchModel::MacValue(quint64 order)
{
    quint64 value = 0;
    // Digit 11 sits in the top five of the 60 bits, so the walk runs from the first character to
    // the last, four bits out per digit.
    for (int digit = 11; digit >= 0; --digit) {
        const int rank = int(order >> (5 * digit)) & 31;
        value = value << 4 | quint64(rank < 16 ? rank : rank - 6); // "a-f" rank after "A-F"
    }
    return value;
}

// Maps a status to the rank of its state text among nine texts, so sorting by this key sorts the
// State column as text. Statuses outside 0..7 all use slot 8, whose rank comes from StateText(8).
quint8 CModemWatchModel::StateKey(int status)
{
    // The state texts' order, once: 0..7 and one for every other status.
    static const std::array<quint8, 9> ranks = [] {
        std::array<QString, 9> texts;
        for (int s = 0; s < 9; ++s)
            texts[std::size_t(s)] = StateText(s);
        std::array<quint8, 9> out{};
        // Each rank counts the texts strictly smaller, so equal texts share a rank: texts B, A, B
        // rank 1, 0, 1.
        for (std::size_t s = 0; s < 9; ++s)
            out[s] = quint8(std::count_if(texts.begin(), texts.end(), [&](const QString &t) { return t < texts[s]; }));
        return out;
    }();
    return ranks[status >= 0 && status < 8 ? std::size_t(status) : 8];
}

// Fills row.customer from m_lookup, keyed by the MAC without colons, so "aa:bb:cc:dd:ee:ff" is
// looked up as "aabbccddeeff". Without a lookup, or when it finds nothing, the row's customer
// stays as it was.
void CModemWatchModel::WriteCustomer(Row &row, const CCmEntry &entry) const
{
    if (!m_lookup)
        return;
    CCustomer customer;
    if (!m_lookup(QString(entry.GetMacAddress()).remove(QLatin1Char(':')), customer))
        return;
    // The name is first and last name two spaces apart; the address joins both address lines,
    // city, state and zip into one shared Customer.
    row.customer = std::make_shared<const Customer>(Customer{
        customer.Get(CCustomer::FirstName) + QStringLiteral("  ") + customer.Get(CCustomer::LastName),
        customer.Get(CCustomer::Address1) + QLatin1Char(' ') + customer.Get(CCustomer::Address2) + QStringLiteral("  ")
            + customer.Get(CCustomer::City) + QStringLiteral("  ") + customer.Get(CCustomer::State)
            + QStringLiteral("  ") + customer.Get(CCustomer::Zip)});
}

// Writes every field the row shows from the entry. rewritten marks a row written again after a
// changed poll: it changes the upstream wording and keeps the old customer when the lookup fails.
void CModemWatchModel::WriteRow(int place, bool rewritten)
{
    const CCmEntry &entry = m_entries[place];
    Row &row = m_rows[place];
    Hot &hot = m_hot[std::size_t(place)];
    // The row shares the modem's address text: a row written again reads no text it holds already.
    if (!SameText(row.ip, entry.GetIPAddress()))
        ShareAddress(place);
    row.status = entry.GetStatus();
    row.image = quint8(RowImage(entry.GetModemType(), entry.GetStatus()));
    row.upstreamKnown = entry.IsUpstreamKnown();
    row.telcoReturn = IsTelcoReturn(entry.GetModemType());
    row.slot = entry.GetSlot();
    row.channel = entry.GetChannel();
    row.rewritten = rewritten;
    // A rewritten row keeps the customer it had when none is found now.
    if (!rewritten)
        row.customer.reset();
    WriteCustomer(row, entry);
    // Hot caches the state rank so sorting reads no text; it is compared first so KeyChanged is
    // called for the State column only when the rank really changes on a shown row.
    const quint8 stateKey = StateKey(row.status);
    if (stateKey != hot.stateKey) {
        hot.stateKey = stateKey;
        if (hot.row >= 0)
            KeyChanged(place, StateColumn);
    }
}

// True only when writing the row anew would give what it holds; a rewritten row never counts as
// current, since a fresh write would change its wording.
bool CModemWatchModel::RowIsCurrent(int place) const
{
    const CCmEntry &entry = m_entries[place];
    const Row &row = m_rows[place];
    if (row.rewritten || !SameText(row.ip, entry.GetIPAddress()) || row.status != entry.GetStatus()
        || row.image != RowImage(entry.GetModemType(), entry.GetStatus()) || row.upstreamKnown != entry.IsUpstreamKnown()
        || row.telcoReturn != IsTelcoReturn(entry.GetModemType()) || row.slot != entry.GetSlot()
        || row.channel != entry.GetChannel())
        return false;
    // The customer is looked up again into a scratch row, since the lookup's data can change while
    // the entry does not.
    Row customer;
    WriteCustomer(customer, entry);
    return customer.Name() == row.Name() && customer.Address() == row.Address();
}

// Points the row at the entry's address text and carries the entry's plain flag and key over to
// the row; a key change on a shown row is passed to KeyChanged for the IP column.
void CModemWatchModel::ShareAddress(int place)
{
    Hot &hot = m_hot[std::size_t(place)];
    m_rows[place].ip = m_entries[place].GetIPAddress();
    hot.flags = quint8(hot.flags & EntryIpPlain ? hot.flags | RowIpPlain : hot.flags & ~RowIpPlain);
    if (hot.entryIpKey != hot.ipKey) {
        hot.ipKey = hot.entryIpKey;
        if (hot.row >= 0)
            KeyChanged(place, IpColumn);
    }
}

// Copies the entry and stamps it with the place's watch state, which is kept in Hot, not in
// m_entries.
CCmEntry CModemWatchModel::EntryAt(std::size_t place) const
{
    CCmEntry out = m_entries[place];
    out.SetWatchState(m_hot[place].watch);
    return out;
}

// row is a shown row index, mapped to its place by PlaceAt; the MAC column reads the entry, every
// other column the row's own texts.
QString CModemWatchModel::Cell(int row, int column) const
{
    const int place = PlaceAt(row);
    const Row &r = m_rows[place];
    switch (column) {
    case MacColumn: return m_entries[place].GetMacAddress();
    case IpColumn: return r.ip;
    case StateColumn: return StateText(r.status);
    case UpstreamColumn: return UpstreamText(r);
    case NameColumn: return r.Name();
    case AddressColumn: return r.Address();
    default: return {};
    }
}

// ---- The modems ---------------------------------------------------------------------------------

int CModemWatchModel::Place(const MacKeys &keys, QStringView mac) const
{
    // Numeric MACs go through m_byMac, the rest through m_byText by lowercased text, so letter
    // case alone never separates two modems. -1 when the MAC is not known.
    if (!keys.odd)
        return m_byMac.Find(keys.value);
    return m_byText.value(mac.toString().toLower(), -1);
}

int CModemWatchModel::RowOf(int place) const
{
    // Example: with a hole at 5 of length 3, a place still recorded at row 10 is row 7 to the
    // observer, while rows below the hole already carry their new index and -1 stays -1.
    const int row = m_hot[std::size_t(place)].row;
    // A row past the rows being removed still holds its place in m_shown.
    return row >= m_holeAt + m_holeLength ? row - m_holeLength : row;
}

// Appends a new place to all four arrays and the MAC index; the place is the arrays' size before
// the append and stays valid until Compact renumbers places.
int CModemWatchModel::AddModem(const CCmEntry &entry, const MacKeys &keys)
{
    const int place = int(m_entries.size());
    m_entries.push_back(entry);
    m_rows.push_back(Row());
    Hot hot;
    // Marked seen in this generation, so the stale pass never takes a modem just added.
    hot.seen = m_generation;
    hot.upKey = quint32(entry.GetUpIndex());
    hot.macKey = keys.order;
    hot.flags = Alive;
    NoteEntryAddress(hot, entry.GetIPAddress());
    m_hot.push_back(hot);
    m_polled.push_back(Polled());
    // NoteEntry reads m_hot and m_polled at place, so it must follow both push_backs.
    NoteEntry(place);
    if (!keys.odd)
        m_byMac.Insert(keys.value, place);
    else
        m_byText.insert(entry.GetMacAddress().toLower(), place);
    ++m_alive;
    return place;
}

// Removes a live modem from its MAC index and frees its texts; resetting Hot clears Alive, so the
// place is dead but stays in the arrays until Compact, and a second call does nothing.
void CModemWatchModel::KillModem(int place)
{
    Hot &hot = m_hot[std::size_t(place)];
    if (!(hot.flags & Alive))
        return;
    CCmEntry &entry = m_entries[place];
    // The index is chosen from the kept order key: a macKey equal to kOddMac is taken as a modem
    // indexed by its text.
    if (hot.macKey != kOddMac)
        m_byMac.Remove(MacValue(hot.macKey));
    else
        m_byText.remove(entry.GetMacAddress().toLower());
    // The texts go; the rest of the entry waits for its place to be closed up or taken again.
    entry.SetIPAddress(QString());
    entry.SetMacAddress(QString());
    entry.SetReadCommunity(QString());
    entry.SetWriteCommunity(QString());
    m_rows[place] = Row();
    hot = Hot();
    --m_alive;
    ++m_dead;
}

// Closes up dead places, keeping live ones in their order, then rewrites every stored place
// through the old-to-new table: m_shown, m_dirty, m_unplaced and both MAC indexes. A dead place
// maps to -1, and only m_unplaced drops such entries.
void CModemWatchModel::Compact()
{
    // Places closed up in order, so map order stays first seen first.
    std::vector<int> to(m_hot.size(), -1);
    int kept = 0;
    for (std::size_t p = 0; p < m_hot.size(); ++p) {
        if (!(m_hot[p].flags & Alive))
            continue;
        // Example: five places with 1 and 3 dead give to = {0, -1, 1, -1, 2}.
        to[p] = kept;
        if (int(p) != kept) {
            m_entries[std::size_t(kept)] = m_entries[p];
            m_rows[std::size_t(kept)] = std::move(m_rows[p]);
            m_hot[std::size_t(kept)] = m_hot[p];
            m_polled[std::size_t(kept)] = m_polled[p];
        }
        ++kept;
    }
    m_entries.Truncate(std::size_t(kept));
    m_rows.Truncate(std::size_t(kept));
    m_hot.Truncate(std::size_t(kept));
    m_polled.Truncate(std::size_t(kept));
    for (int &p : m_shown)
        p = to[std::size_t(p)];
    for (int &p : m_dirty)
        p = to[std::size_t(p)];
    for (int &p : m_unplaced)
        p = to[std::size_t(p)];
    std::erase(m_unplaced, -1);
    m_byMac.ForEachPlace([&](int &place) { place = to[std::size_t(place)]; });
    for (auto it = m_byText.begin(); it != m_byText.end(); ++it)
        it.value() = to[std::size_t(it.value())];
    // Only m_dead is reset: closing up leaves m_alive as it is.
    m_dead = 0;
}

// The Dirty flag keeps a place in m_dirty at most once, until the Dirty phase or a rebuild clears
// the flag.
void CModemWatchModel::MarkDirty(int place)
{
    Hot &hot = m_hot[std::size_t(place)];
    if (hot.flags & Dirty)
        return;
    hot.flags |= Dirty;
    m_dirty.push_back(place);
}

// The merge below takes a reported modem field by field when only that is needed: a field added
// to the entry must be compared there too.
static_assert(sizeof(CCmEntry) == 160, "compare the new field of CCmEntry in Polled or MergeOne");

// Advances the merge cursor past place and notes the range of places it skipped, among those known
// before the merge; those ranges are where unreported modems can be.
void CModemWatchModel::MoveCursor(int place)
{
    // The cursor moves forward only over the places it passes, so the places passed and those
    // found hold every place known before the merge.
    if (place > m_cursor && m_cursor < m_mergeStart && !m_passedAll) {
        // Example: cursor 10, place found at 30, 100 places before the merge: [10, 30) is noted
        // and 20 places are passed. Once more than a quarter of m_mergeStart (here 25) is passed,
        // the ranges are dropped and the stale pass reads every place.
        const int to = std::min(place, m_mergeStart);
        m_passed.emplace_back(m_cursor, to);
        m_passedCount += std::size_t(to - m_cursor);
        if (m_passedCount > std::size_t(m_mergeStart) / 4) {
            m_passedAll = true;
            m_passed.clear();
        }
    }
    // Set even after a jump backwards, so a later forward jump can note places already noted;
    // MergeRows merges the overlaps.
    m_cursor = place + 1;
}

// Finds the reported modem's place, first at the cursor and then through the index, and records
// the result: a new place for an unknown MAC, or the entry refreshed in place with watch New,
// Changed or Unchanged and the place marked dirty when its row must be written again.
void CModemWatchModel::MergeOne(const CCmEntry &reported, const MacKeys &keys)
{
    // Polls come in the CTV's table order, which changes little: the modem after the last one
    // found is tried before the index.
    // Places freed are stepped over: they cannot be stale, and the modem after them is likely next.
    while (m_cursor < m_mergeStart && !(m_hot[std::size_t(m_cursor)].flags & Alive))
        ++m_cursor;
    int place = -1;
    // A match at the cursor compares order keys, or the texts exactly for an odd MAC, so a
    // letter-case difference fails here and falls back to the index, which ignores case.
    if (m_cursor < int(m_hot.size()) && (m_hot[std::size_t(m_cursor)].flags & Alive)
        && (keys.odd ? m_entries[std::size_t(m_cursor)].GetMacAddress() == reported.GetMacAddress()
                     : m_hot[std::size_t(m_cursor)].macKey == keys.order)) {
        place = m_cursor;
    } else {
        place = Place(keys, reported.GetMacAddress());
    }
    if (place < 0) {
        // The cursor stays: the next modem known is likely the one it points at.
        place = AddModem(reported, keys);
        // A new modem counts as seen, so m_seenCount == m_alive still means every live modem was
        // reported.
        ++m_seenCount;
        m_hot[std::size_t(place)].watch = New;
        MarkDirty(place);
        // Written now, while its texts are at hand.
        WriteRow(place, false);
        return;
    }
    MoveCursor(place);
    Hot &hot = m_hot[std::size_t(place)];
    // seen holds the generation of the last poll that reported the place, so a MAC reported twice
    // in one poll counts once.
    if (hot.seen != m_generation) {
        hot.seen = m_generation;
        ++m_seenCount;
    }
    // The report is compared through its Polled snapshot plus the IP text.
    const Polled polled = Polled::Of(reported);
    const Polled &was = m_polled[std::size_t(place)];
    // sameState alone decides between Changed and Unchanged; other differences refresh the entry
    // but leave watch Unchanged.
    const bool sameState = was.state == polled.state;
    CCmEntry &known = m_entries[std::size_t(place)];
    const bool sameIp = known.GetIPAddress() == reported.GetIPAddress();
    if (sameIp && was == polled) {
        // As the table gave it before: kept as it is, its texts not copied again.
        // Nothing written when nothing changes: the entry stays as it is in memory too.
        hot.watch = Unchanged;
        if (!(hot.flags & Settled)) {
            // Known modems keep the retries and time-out the operator gave them, or the defaults.
            if (known.GetRetries() < 0)
                known.SetRetries(3);
            if (known.GetTimeout() < 0)
                known.SetTimeout(2000);
            // Settled spares later unchanged polls these checks until NoteEntry finds a value
            // unset again.
            hot.flags |= Settled;
        }
    } else {
        // Known modems keep the communities, retries and time-out the operator gave them.
        const int retries = known.GetRetries() < 0 ? 3 : known.GetRetries();
        const int timeout = known.GetTimeout() < 0 ? 2000 : known.GetTimeout();
        // The new entry starts from the report and takes back the fields the operator set, so a
        // poll never overwrites them.
        CCmEntry entry = reported;
        hot.watch = sameState ? Unchanged : Changed;
        entry.SetReadCommunity(known.GetReadCommunity());
        entry.SetWriteCommunity(known.GetWriteCommunity());
        entry.SetRetries(retries);
        entry.SetTimeout(timeout);
        // The MAC keeps the letters its row was made with.
        entry.SetMacAddress(known.GetMacAddress());
        // The same address keeps the text its row shares.
        if (sameIp)
            entry.SetIPAddress(known.GetIPAddress());
        // known is replaced whole, so NoteEntry must follow to refresh Polled and Settled.
        known = entry;
        NoteEntry(place);
        // Only a new address text needs its key and plain flag read again.
        if (!sameIp)
            NoteEntryAddress(hot, known.GetIPAddress());
        // The upstream key follows the report; a change on a shown row is passed to KeyChanged for
        // the Upstream column.
        if (hot.upKey != quint32(known.GetUpIndex())) {
            hot.upKey = quint32(known.GetUpIndex());
            if (hot.row >= 0)
                KeyChanged(place, UpstreamColumn);
        }
    }
    // New and Changed places go to the Dirty phase; for Unchanged ones only the shown address can
    // still be out of date.
    if (hot.watch != Unchanged) {
        MarkDirty(place);
        return;
    }
    // Plain addresses with one key are one text: the row need not be read to know it shows it.
    if ((hot.flags & RowIpPlain) && (hot.flags & EntryIpPlain) && hot.ipKey == hot.entryIpKey)
        return;
    // The row is marked when its address text is neither shared with the entry nor equal to it, as
    // after an address change with the state the same.
    const QString &rowIp = m_rows[std::size_t(place)].ip;
    if (!SameText(rowIp, known.GetIPAddress()) && rowIp != known.GetIPAddress())
        MarkDirty(place);
}

// The merge is queued between two calls to Finish and, unlike QueueUpdate, with no fill after it,
// so the watch states it sets wait for a later fill.
void CModemWatchModel::Merge(const QList<CCmEntry> &reported)
{
    Finish();
    Enqueue(Job::MergeJob, reported);
    Finish();
}

// Drops every modem, row, queued job and sort buffer inside one reset and leaves the model
// unsorted; the observer hears of it before anything is cleared.
void CModemWatchModel::Clear()
{
    if (m_observer)
        m_observer->OnRowsAboutToBeReset();
    m_queue.clear();
    // A job in progress is abandoned: with m_running false and the queue empty, Work has nothing
    // left to run.
    m_job = Job();
    m_running = false;
    m_unplaced.clear();
    m_entries.Truncate(0);
    m_rows.Truncate(0);
    m_hot.Truncate(0);
    m_polled.Truncate(0);
    m_byMac.Clear();
    m_byText.clear();
    m_alive = m_dead = 0;
    m_shown.clear();
    m_holeAt = m_holeLength = 0;
    m_dirty.clear();
    m_stale.clear();
    m_passed.clear();
    m_passedCount = 0;
    m_passedAll = false;
    m_hidden = false;
    m_gone.clear();
    m_next.clear();
    m_aside.clear();
    m_items.reset();
    m_spare.reset();
    m_itemCount = m_itemRoom = 0;
    m_sorting = nullptr;
    Unsorted();
    if (m_observer)
        m_observer->OnRowsReset();
}

// Live entries in place order, which is the order they were first seen, each stamped with its
// watch state.
QList<CCmEntry> CModemWatchModel::Modems() const
{
    QList<CCmEntry> out;
    out.reserve(m_alive);
    for (std::size_t p = 0; p < m_hot.size(); ++p)
        if (m_hot[p].flags & Alive)
            out.append(EntryAt(p));
    return out;
}

// A copy of the entry with its watch state; false for an unknown MAC, leaving out untouched.
bool CModemWatchModel::FindCmByMac(const QString &mac, CCmEntry &out) const
{
    const int place = Place(mac);
    if (place < 0)
        return false;
    out = EntryAt(std::size_t(place));
    return true;
}

// Scans every place: the first live modem whose address text equals address exactly wins.
bool CModemWatchModel::FindCmByIp(const QString &address, CCmEntry &out) const
{
    for (std::size_t p = 0; p < m_hot.size(); ++p) {
        if ((m_hot[p].flags & Alive) && m_entries[p].GetIPAddress() == address) {
            out = EntryAt(p);
            return true;
        }
    }
    return false;
}

// Replaces the stored entry but keeps the MAC text its row and index were made with, then
// refreshes Polled, Settled, the entry's address key and the upstream key; the model is marked
// unsorted, since sort keys may have changed.
bool CModemWatchModel::UpdateCmEntry(const CCmEntry &entry)
{
    const int place = Place(entry.GetMacAddress());
    if (place < 0)
        return false;
    const QString mac = m_entries[place].GetMacAddress();
    m_entries[place] = entry;
    m_entries[place].SetMacAddress(mac);
    NoteEntry(place);
    NoteEntryAddress(m_hot[std::size_t(place)], entry.GetIPAddress());
    m_hot[std::size_t(place)].upKey = quint32(entry.GetUpIndex());
    Unsorted();
    return true;
}

// Changes only the type; NoteEntry refreshes Polled from the changed entry.
bool CModemWatchModel::UpdateCmType(const QString &mac, int type)
{
    const int place = Place(mac);
    if (place < 0)
        return false;
    m_entries[place].SetModemType(type);
    NoteEntry(place);
    return true;
}

// ---- The rows -----------------------------------------------------------------------------------

int CModemWatchModel::FindRow(const QString &mac) const
{
    // -1 both for an unknown MAC and for a known modem with no shown row.
    const int place = Place(mac);
    return place < 0 ? -1 : RowOf(place);
}

// Runs one fill between two calls to Finish and returns what FillDone recorded: the row count and
// whether no modem was alive.
CModemWatchModel::FillResult CModemWatchModel::Fill()
{
    Finish();
    Enqueue(Job::FillJob);
    Finish();
    return m_filled;
}

bool CModemWatchModel::IsTicked(int row) const
{
    // Ticks live in Hot, so they follow the modem through sorts and fills and vanish when
    // KillModem resets it.
    return row >= 0 && row < RowCount() && (m_hot[std::size_t(PlaceAt(row))].flags & Ticked);
}

void CModemWatchModel::SetTicked(int row, bool ticked)
{
    if (row < 0 || row >= RowCount() || IsTicked(row) == ticked)
        return;
    // The early return guarantees the flag differs from ticked, so flipping it gives ticked.
    m_hot[std::size_t(PlaceAt(row))].flags ^= Ticked;
    if (m_observer)
        m_observer->OnRowChanged(row);
}

// In row order, so only ticked modems that are shown are returned.
QList<CCmEntry> CModemWatchModel::TickedModems() const
{
    QList<CCmEntry> out;
    for (int r = 0; r < RowCount(); ++r) {
        const int place = PlaceAt(r);
        if (m_hot[std::size_t(place)].flags & Ticked)
            out.append(EntryAt(std::size_t(place)));
    }
    return out;
}

// ---- Work in slices -----------------------------------------------------------------------------

void CModemWatchModel::Enqueue(Job::Kind kind, const QList<CCmEntry> &reported)
{
    Job job;
    job.kind = kind;
    job.reported = reported;
    m_queue.push_back(std::move(job));
    if (m_observer)
        m_observer->OnWorkQueued();
}

void CModemWatchModel::QueueUpdate(const QList<CCmEntry> &reported)
{
    // A poll not yet begun is replaced by the newer one; its fill follows it already.
    for (Job &job : m_queue) {
        if (job.kind == Job::MergeJob) {
            job.reported = reported;
            return;
        }
    }
    // With no merge waiting, a merge and a fill are queued together, so the poll reaches the rows.
    Enqueue(Job::MergeJob, reported);
    Enqueue(Job::FillJob);
}

void CModemWatchModel::QueueFill()
{
    // A fill not yet begun takes the filter in place when it begins.
    for (const Job &job : m_queue)
        if (job.kind == Job::FillJob)
            return;
    Enqueue(Job::FillJob);
}

// The direction flips at once, so a second click before the sort runs flips it back; column and
// direction are read when the sort starts.
void CModemWatchModel::QueueClickColumn(int column)
{
    if (column < 0 || column >= ColumnCount)
        return;
    m_sortColumn = column;
    if (column < int(m_ascending.size()))
        m_ascending[std::size_t(column)] = !m_ascending[std::size_t(column)];
    // A fill or sort not yet begun sorts by the column in place when it gets there.
    for (const Job &job : m_queue)
        if (job.kind != Job::MergeJob)
            return;
    Enqueue(Job::SortJob);
}

// Takes queued jobs one after another and steps each until done, returning true when the queue is
// empty, or on a passed deadline whether the model is idle. A job cut short keeps m_running set,
// so the next call resumes its phase before starting another job.
bool CModemWatchModel::Work(QDeadlineTimer until)
{
    for (;;) {
        if (!m_running) {
            if (m_queue.empty())
                return true;
            m_job = std::move(m_queue.front());
            m_queue.pop_front();
            m_running = true;
            m_at = 0;
            switch (m_job.kind) {
            case Job::MergeJob:
                // Each merge gets a new generation; hot.seen equal to it means this poll reported
                // the modem.
                if (++m_generation == 0) {
                    // Once in four thousand million polls: every modem was seen long ago.
                    for (std::size_t p = 0; p < m_hot.size(); ++p)
                        m_hot[p].seen = 0;
                    m_generation = 1;
                }
                // m_mergeStart fixes which places existed before this merge; places added during
                // it are never stale.
                m_cursor = 0;
                m_seenCount = 0;
                m_mergeStart = int(m_hot.size());
                m_passed.clear();
                m_passedCount = 0;
                m_passedAll = false;
                m_phase = Phase::MergeRows;
                break;
            case Job::FillJob: m_phase = Phase::FillStart; break;
            // A sort job sorts the shown rows and ends at FillDone, which reports only for fills.
            case Job::SortJob: StartSort(&m_shown, Phase::FillDone); break;
            }
        }
        // true means the job finished; the loop then takes the next one, still checking the
        // deadline.
        if (Step(until)) {
            m_running = false;
            m_job = Job();
        }
        if (until.hasExpired())
            return !IsBusy();
    }
}

void CModemWatchModel::StartSort(std::vector<int> *list, Phase after)
{
    m_sorting = list;
    m_afterSort = after;
    m_phase = Phase::SortStart;
}

// Runs the current job's phases until one finishes the job (true) or the deadline passes (false).
// Each phase keeps its progress in m_at, m_cursor or m_digit, so a phase cut short resumes where
// it stopped.
bool CModemWatchModel::Step(const QDeadlineTimer &until)
{
    // Read once: only a fill job reports OnFilled at FillDone.
    const bool fill = m_job.kind == Job::FillJob;
    for (;;) {
        switch (m_phase) {
        // ---- Merge: each reported modem found (or added) and marked, then the ones not reported.
        case Phase::MergeRows: {
            const QList<CCmEntry> &reported = m_job.reported;
            const std::size_t size = std::size_t(reported.size());
            // The index gets room for the whole report once, at the start, not again on resume.
            if (m_at == 0)
                m_byMac.Reserve(int(size));
            const auto macOf = [&](std::size_t i) -> const QString & { return reported[qsizetype(i)].GetMacAddress(); };
            // Primes the ring of MacKeys for the kAhead modems from m_at, so each later iteration
            // parses only the modem kAhead ahead.
            for (std::size_t i = m_at; i < std::min(size, m_at + kAhead); ++i)
                m_ahead[i % m_ahead.size()] = ReadMac(macOf(i));
            while (m_at < size) {
                const std::size_t end = std::min(size, m_at + kChunk);
                for (; m_at < end; ++m_at) {
                    // Each modem's texts, and the slot of the index it will need, lie elsewhere:
                    // they are asked for a few modems ahead.
                    const std::size_t next = m_at + kAhead;
                    // Texts are requested two strides ahead and the index slot one stride ahead,
                    // so each is likely in cache when MergeOne needs it.
                    if (next + kAhead < size) {
                        const CCmEntry &later = reported[qsizetype(next + kAhead)];
                        __builtin_prefetch(later.GetMacAddress().constData());
                        __builtin_prefetch(later.GetIPAddress().constData());
                    }
                    if (next < size) {
                        const MacKeys keys = ReadMac(macOf(next));
                        m_ahead[next % m_ahead.size()] = keys;
                        // The index slot is not requested when the place kAhead past the cursor
                        // already holds this MAC, as when the table order has not changed.
                        const std::size_t guess = std::size_t(m_cursor) + kAhead;
                        const bool atGuess = guess < m_hot.size() && m_hot[guess].macKey == keys.order;
                        if (!keys.odd && !atGuess)
                            m_byMac.Prefetch(keys.value);
                    }
                    // The ring slot for m_at was written kAhead iterations earlier, or by the
                    // priming loop.
                    MergeOne(reported[qsizetype(m_at)], m_ahead[m_at % m_ahead.size()]);
                }
                // The clock is read once per kChunk modems, and only while modems remain.
                if (m_at < size && until.hasExpired())
                    return false;
            }
            // What is left to look at for modems not reported.
            MoveCursor(m_mergeStart);
            m_stale.clear();
            // When every live modem was seen no place can be stale and no range is read; with too
            // many places passed, every place before the merge is read.
            if (m_seenCount == m_alive) {
                m_passed.clear();
            } else if (m_passedAll) {
                m_passed.assign(1, {0, m_mergeStart});
            } else {
                // Ranges are sorted and merged where they touch or overlap: [10,30), [25,40),
                // [50,60) become [10,40), [50,60).
                std::sort(m_passed.begin(), m_passed.end());
                std::size_t kept = 0;
                for (const auto &range : m_passed) {
                    if (kept > 0 && range.first <= m_passed[kept - 1].second)
                        m_passed[kept - 1].second = std::max(m_passed[kept - 1].second, range.second);
                    else
                        m_passed[kept++] = range;
                }
                m_passed.resize(kept);
            }
            m_phase = Phase::MergeStale;
            m_at = 0;
            // The stale pass starts at the first range; MergeStale moves the cursor to each later
            // range's start.
            m_cursor = m_passed.empty() ? 0 : m_passed.front().first;
            break;
        }
        // Live places in the ranges that this generation did not see become Stale and join
        // m_stale; nothing is removed yet, so the merge leaves the rows untouched.
        case Phase::MergeStale:
            while (m_at < m_passed.size()) {
                const int to = m_passed[m_at].second;
                m_cursor = std::max(m_cursor, m_passed[m_at].first);
                // At most 16 * kChunk, 1024 places, between clock checks; a range cut short
                // resumes at m_cursor.
                const int end = std::min(to, m_cursor + int(16 * kChunk));
                for (; m_cursor < end; ++m_cursor) {
                    Hot &hot = m_hot[std::size_t(m_cursor)];
                    if ((hot.flags & Alive) && hot.seen != m_generation) {
                        hot.watch = Stale;
                        m_stale.push_back(m_cursor);
                    }
                }
                if (m_cursor >= to)
                    ++m_at;
                if (m_at < m_passed.size() && until.hasExpired())
                    return false;
            }
            // The merge job ends here; the fill that follows acts on New, Changed and Stale.
            m_passed.clear();
            return true;

        // ---- Fill
        case Phase::FillStart:
            // The filter is fixed for this fill, so a change while it runs waits for the next
            // fill.
            m_fillFilter = m_filter;
            m_filled = FillResult();
            // empty means no live modem at all, not merely none passing the filter.
            m_filled.empty = m_alive == 0;
            m_at = 0;
            // A nonzero filter rebuilds the row list; filter 0 shows every modem and updates rows
            // in place.
            if (m_fillFilter != 0) {
                m_next.clear();
                m_aside.clear();
                m_dirty.clear();
                m_phase = Phase::Rebuild;
            } else {
                m_gone.clear();
                // Stale places that have rows give the rows to remove, sorted ascending for the
                // run-by-run removal.
                for (int place : m_stale) {
                    const int row = RowOf(place);
                    if (row >= 0)
                        m_gone.push_back(row);
                }
                std::sort(m_gone.begin(), m_gone.end());
                m_read = 0;
                m_phase = Phase::Remove;
            }
            break;

        // With a filter every row is made again: aside for the modems still shown, until the reset.
        case Phase::Rebuild:
            while (m_at < m_hot.size()) {
                const std::size_t end = std::min(m_hot.size(), m_at + kChunk);
                for (; m_at < end; ++m_at) {
                    const int place = int(m_at);
                    Hot &hot = m_hot[m_at];
                    if (!(hot.flags & Alive))
                        continue;
                    // state is read before watch changes, so a New modem still avoids being
                    // written twice below.
                    const int state = hot.watch;
                    if (state == Stale)
                        continue;
                    if (state == New)
                        hot.watch = Unchanged;
                    if (int(hot.upKey) != m_fillFilter) {
                        // A change the filter hides is shown once the modem is.
                        hot.flags &= quint8(~Dirty);
                        // m_dirty was cleared at FillStart, so the flag is cleared first to let
                        // MarkDirty list the place again; Changed stays in watch for when the
                        // modem is shown.
                        if (state == Changed)
                            MarkDirty(place);
                        continue;
                    }
                    // Matching modems are shown by this rebuild, so any dirty mark is settled
                    // here.
                    hot.flags &= quint8(~Dirty);
                    hot.watch = Unchanged;
                    if (hot.row >= 0) {
                        // A row shown stays as it is until the reset; only one that changes is
                        // written aside.
                        if (!RowIsCurrent(place)) {
                            // The shown row is swapped out, the new one written into the real
                            // slot, and the two swapped back: m_rows keeps what the view shows
                            // while the new row waits in m_aside for RebuildApply.
                            std::swap(m_rows[place], m_aside.emplace_back(place, Row()).second);
                            WriteRow(place, false);
                            std::swap(m_rows[place], m_aside.back().second);
                        }
                    } else if (state != New) {
                        WriteRow(place, false); // a new modem's row was written with its merge
                    }
                    // m_next collects the rebuilt rows in place order; StartSort sorts them before
                    // they are shown.
                    m_next.push_back(place);
                }
                if (m_at < m_hot.size() && until.hasExpired())
                    return false;
            }
            // The sort runs on m_next, so the view keeps its old rows until RebuildApply.
            StartSort(&m_next, Phase::RebuildApply);
            break;
        // Swaps the new row list in under one reset: old rows lose their indexes, rows written
        // aside replace the shown ones, and each new row gets its index. m_hidden records that
        // some modems may have no row.
        case Phase::RebuildApply:
            if (m_observer)
                m_observer->OnRowsAboutToBeReset();
            for (int place : m_shown)
                m_hot[std::size_t(place)].row = -1;
            for (auto &[place, row] : m_aside)
                m_rows[place] = std::move(row);
            m_aside.clear();
            m_shown.swap(m_next);
            m_next.clear();
            m_hidden = true;
            for (std::size_t r = 0; r < m_shown.size(); ++r)
                m_hot[std::size_t(m_shown[r])].row = int(r);
            if (m_observer)
                m_observer->OnRowsReset();
            m_at = 0;
            // Stale modems are killed after the reset; no sort follows, since m_next is sorted
            // already.
            m_afterKill = Phase::FillDone;
            m_phase = Phase::Kill;
            break;

        // Without a filter the rows are brought up to date in place. Stale rows go by runs,
        // closing up the rows kept behind them, so that many runs cost one pass.
        case Phase::Remove: {
            // Example: removing rows {3,4,5,9} of 12, run 3..5 opens a hole at 3 and is reported
            // as rows 3..5; rows 6..8 then move to 3..5, and row 9 is reported as row 6, its
            // number to the observer after the first removal. The tail 10..11 moves to 6..7 at the
            // end.
            std::size_t runs = 0;
            while (m_at < m_gone.size()) {
                std::size_t last = m_at;
                // last extends the run over consecutive row numbers, which m_gone's sort puts side
                // by side.
                while (last + 1 < m_gone.size() && m_gone[last + 1] == m_gone[last] + 1)
                    ++last;
                const int from = m_gone[m_at];
                const int to = m_gone[last];
                if (m_holeLength == 0)
                    m_read = m_holeAt = from; // the rows before the first run stay where they are
                for (; m_read < from; ++m_read, ++m_holeAt) {
                    const int place = m_shown[std::size_t(m_read)];
                    m_shown[std::size_t(m_holeAt)] = place;
                    m_hot[std::size_t(place)].row = m_holeAt;
                }
                // Kept rows between runs move down first, so the observer's numbers match m_shown
                // up to the hole when the removal is announced.
                m_holeLength = m_read - m_holeAt;
                const int first = m_holeAt;
                const int lastRow = first + (to - from);
                if (m_observer)
                    m_observer->OnRowsAboutToBeRemoved(first, lastRow);
                // Removed rows lose their index; RowOf uses the hole to translate the rows still
                // waiting to move.
                for (int r = from; r <= to; ++r)
                    m_hot[std::size_t(m_shown[std::size_t(r)])].row = -1;
                m_read = to + 1;
                m_holeLength = m_read - m_holeAt;
                if (m_observer)
                    m_observer->OnRowsRemoved(first, lastRow);
                m_at = last + 1;
                // The clock is read every kChunk runs; a cut-off leaves m_read, m_holeAt and
                // m_holeLength set, and RowOf stays right meanwhile.
                if (++runs % kChunk == 0 && m_at < m_gone.size() && until.hasExpired())
                    return false;
            }
            // Closing up the tail needs no notice: the observer already counts the removed rows.
            if (m_holeLength > 0) {
                for (; m_read < int(m_shown.size()); ++m_read, ++m_holeAt) {
                    const int place = m_shown[std::size_t(m_read)];
                    m_shown[std::size_t(m_holeAt)] = place;
                    m_hot[std::size_t(place)].row = m_holeAt;
                }
                m_shown.resize(std::size_t(m_holeAt));
            }
            m_holeAt = m_holeLength = 0;
            m_gone.clear();
            m_next.clear();
            m_at = 0;
            // The stale modems now have no row but stay alive until Kill.
            m_phase = Phase::Dirty;
            break;
        }
        // Writes the rows of dirty places: shown ones are rewritten or given the new address and
        // reported changed; unshown ones are written and queued for appending, unless modems are
        // hidden, in which case Unshown finds them.
        case Phase::Dirty:
            while (m_at < m_dirty.size()) {
                const std::size_t end = std::min(m_dirty.size(), m_at + kChunk);
                for (; m_at < end; ++m_at) {
                    const int place = m_dirty[m_at];
                    Hot &hot = m_hot[std::size_t(place)];
                    hot.flags &= quint8(~Dirty);
                    const int state = hot.watch;
                    // Stale places keep their watch for Kill; a dead place was killed after it was
                    // marked.
                    if (!(hot.flags & Alive) || state == Stale)
                        continue;
                    hot.watch = Unchanged;
                    if (hot.row < 0) {
                        // New, in map order: when no other modem is hidden, no pass needs to look
                        // for them. A new modem's row was written with its merge.
                        if (!m_hidden) {
                            if (state != New)
                                WriteRow(place, false);
                            m_next.push_back(place);
                        }
                        continue;
                    }
                    const QString &ip = m_entries[place].GetIPAddress();
                    Row &row = m_rows[place];
                    if (state == Changed) {
                        // A changed modem's row is written with rewritten set, which keeps its
                        // customer when the lookup finds none.
                        WriteRow(place, true);
                    } else if (!SameText(row.ip, ip) && row.ip != ip) {
                        // The address alone changed: the row shows where the modem is now.
                        ShareAddress(place);
                    } else {
                        continue;
                    }
                    // Only a shown row that was written again reaches here; the observer gets its
                    // current index.
                    if (m_observer)
                        m_observer->OnRowChanged(hot.row);
                }
                if (m_at < m_dirty.size() && until.hasExpired())
                    return false;
            }
            m_dirty.clear();
            m_at = 0;
            // After a filtered fill, unshown modems are not all dirty, so the next unfiltered fill
            // must read every place.
            m_phase = m_hidden ? Phase::Unshown : Phase::Append;
            break;
        case Phase::Unshown:
            // Every modem not shown gets its row, in map order.
            while (m_at < m_hot.size()) {
                const std::size_t end = std::min(m_hot.size(), m_at + kChunk);
                for (; m_at < end; ++m_at) {
                    Hot &hot = m_hot[m_at];
                    if (!(hot.flags & Alive) || hot.row >= 0 || hot.watch == Stale)
                        continue;
                    // Each gets a fresh row in place order; m_hidden clears only after every place
                    // is read.
                    hot.watch = Unchanged;
                    WriteRow(int(m_at), false);
                    m_next.push_back(int(m_at));
                }
                if (m_at < m_hot.size() && until.hasExpired())
                    return false;
            }
            m_hidden = false;
            m_phase = Phase::Append;
            break;
        // Appends m_next below the existing rows as one insertion; each appended place is noted as
        // out of place for the sort that follows.
        case Phase::Append:
            if (!m_next.empty()) {
                const int first = RowCount();
                const int last = first + int(m_next.size()) - 1;
                if (m_observer)
                    m_observer->OnRowsAboutToBeInserted(first, last);
                m_shown.reserve(m_shown.size() + m_next.size());
                for (int place : m_next) {
                    m_hot[std::size_t(place)].row = int(m_shown.size());
                    m_shown.push_back(place);
                    Unplaced(place);
                }
                m_next.clear();
                if (m_observer)
                    m_observer->OnRowsInserted(first, last);
            }
            m_at = 0;
            // Kill comes before the sort, which then orders the rows appended here.
            m_afterKill = Phase::SortStart;
            m_phase = Phase::Kill;
            break;
        case Phase::Kill:
            // The stale modems leave the map, with their ticks.
            while (m_at < m_stale.size()) {
                const std::size_t end = std::min(m_stale.size(), m_at + kChunk);
                for (; m_at < end; ++m_at) {
                    // What a modem's leaving touches lies apart: asked for a few modems ahead.
                    if (m_at + 2 * kAhead < m_stale.size()) {
                        const std::size_t later = std::size_t(m_stale[m_at + 2 * kAhead]);
                        // The entry is requested in two 64-byte parts, with its row and Hot, two
                        // strides ahead; the texts and index slot one stride ahead.
                        const char *entry = reinterpret_cast<const char *>(&m_entries[later]);
                        __builtin_prefetch(entry);
                        __builtin_prefetch(entry + 64);
                        __builtin_prefetch(&m_rows[later]);
                        __builtin_prefetch(&m_hot[later]);
                    }
                    if (m_at + kAhead < m_stale.size()) {
                        const std::size_t later = std::size_t(m_stale[m_at + kAhead]);
                        __builtin_prefetch(m_entries[later].GetIPAddress().constData());
                        __builtin_prefetch(m_entries[later].GetMacAddress().constData());
                        if (m_hot[later].macKey != kOddMac)
                            m_byMac.Prefetch(MacValue(m_hot[later].macKey));
                    }
                    // KillModem passes over a place already dead.
                    KillModem(m_stale[m_at]);
                }
                if (m_at < m_stale.size() && until.hasExpired())
                    return false;
            }
            m_stale.clear();
            // Dead places are closed up only when there are more than 1024 and they outnumber live
            // ones, e.g. 2000 dead against 1500 alive, since Compact passes over every place.
            if (m_dead > 1024 && m_dead > m_alive)
                Compact();
            // The in-place path sorts the shown rows next; the rebuild path goes straight to
            // FillDone.
            if (m_afterKill == Phase::SortStart)
                StartSort(&m_shown, Phase::FillDone);
            else
                m_phase = m_afterKill;
            break;
        case Phase::FillDone:
            if (fill) {
                // Reported for fills only; a sort job ends here without a report.
                m_filled.count = RowCount();
                if (m_observer)
                    m_observer->OnFilled(m_filled.count, m_filled.empty);
            }
            return true;

        // ---- Sort: keys gathered in row order, then a stable radix sort on them, eight bits a pass.
        case Phase::SortStart: {
            // Column and direction are copied when the sort starts, so a click while it runs takes
            // effect on the next sort.
            m_sortingColumn = m_sortColumn;
            // Nothing to order: no valid column, or fewer than two rows.
            if (m_sortingColumn < 0 || m_sortingColumn >= int(m_ascending.size()) || m_sorting->size() < 2) {
                if (m_sorting != &m_shown)
                    Unsorted(); // a rebuild's rows come in map order
                m_phase = m_afterSort;
                break;
            }
            m_sortingAscending = m_ascending[std::size_t(m_sortingColumn)];
            // When the shown rows were last sorted the same way, only rows noted since need
            // placing; PlaceUnplaced returns false when it cannot, and a full sort follows.
            if (m_sorting == &m_shown && m_sortedColumn == m_sortingColumn && m_sortedAscending == m_sortingAscending
                && (m_unplaced.empty() || PlaceUnplaced())) {
                m_phase = m_afterSort; // only rows out of place moved since that sort
                break;
            }
            // A full sort makes the out-of-place list moot.
            ClearUnplaced();
            m_itemCount = m_sorting->size();
            // Buffers keep an eighth to spare and are remade only when rows outgrow them or drop
            // below a quarter: 1000 rows give room for 1125, kept until more than 1125 or fewer
            // than 281 rows.
            if (m_itemCount > m_itemRoom || m_itemCount < m_itemRoom / 4) {
                // Kept from sort to sort while the rows stay about as many.
                m_itemRoom = m_itemCount + m_itemCount / 8;
                m_items.reset(new SortItem[m_itemRoom]);
                m_spare.reset(new SortItem[m_itemRoom]);
            }
            // One 256-bucket histogram per key byte, filled while gathering, so no radix pass
            // needs its own count.
            for (auto &counts : m_counts)
                counts.fill(0);
            m_byTexts = false;
            m_at = 0;
            m_phase = Phase::Gather;
            break;
        }
        case Phase::Gather: {
            const std::vector<int> &list = *m_sorting;
            // Flipping every bit for descending turns the ascending radix order around while ties
            // still keep row order.
            const quint64 flip = m_sortingAscending ? 0 : ~quint64(0);
            while (m_at < list.size()) {
                const std::size_t end = std::min(list.size(), m_at + 16 * kChunk);
                for (; m_at < end; ++m_at) {
                    quint64 key = SortKey(m_hot[std::size_t(list[m_at])], m_sortingColumn);
                    // Checked before the flip: a MAC key of kOddMac has no numeric order.
                    m_byTexts = m_byTexts || (m_sortingColumn == MacColumn && key == kOddMac);
                    key ^= flip;
                    // at is the position in the list; it ties the item back to its place and keeps
                    // equal keys in their old order.
                    m_items[m_at] = SortItem{key, int(m_at)};
                    for (std::size_t d = 0; d < 8; ++d)
                        ++m_counts[d][(key >> (8 * d)) & 0xff];
                }
                if (m_at < list.size() && until.hasExpired())
                    return false;
            }
            if (m_byTexts) {
                // Some MAC is not six hex pairs: its text decides, at once.
                const bool ascending = m_sortingAscending;
                const auto text = [&](const SortItem &i) -> const QString & {
                    return m_entries[list[std::size_t(i.at)]].GetMacAddress();
                };
                // Stable, so equal texts keep their row order; the items then go straight to
                // SortApply.
                std::stable_sort(m_items.get(), m_items.get() + m_itemCount, [&](const SortItem &a, const SortItem &b) {
                    return ascending ? text(a) < text(b) : text(b) < text(a);
                });
                m_phase = Phase::SortApply;
                break;
            }
            m_digit = 0;
            m_at = 0;
            m_phase = Phase::Radix;
            break;
        }
        // Least significant byte first: each pass scatters items stably into m_spare by the
        // counted offsets and swaps the buffers, so after the last pass items run by whole key.
        case Phase::Radix: {
            const std::size_t n = m_itemCount;
            while (m_digit < 8) {
                const auto &counts = m_counts[std::size_t(m_digit)];
                if (m_at == 0) {
                    // A digit every key shares orders nothing.
                    if (std::find(counts.begin(), counts.end(), int(n)) != counts.end()) {
                        ++m_digit;
                        continue;
                    }
                    // Prefix sums: m_offsets[b] is where the first item with byte b goes.
                    int sum = 0;
                    for (std::size_t b = 0; b < 256; ++b) {
                        m_offsets[b] = sum;
                        sum += counts[b];
                    }
                }
                const int shift = 8 * m_digit;
                while (m_at < n) {
                    const std::size_t end = std::min(n, m_at + 16 * kChunk);
                    for (; m_at < end; ++m_at) {
                        const SortItem &item = m_items[m_at];
                        // Items are read in their current order and each bucket fills front to
                        // back, which keeps the pass stable.
                        m_spare[std::size_t(m_offsets[(item.key >> shift) & 0xff]++)] = item;
                    }
                    if (m_at < n && until.hasExpired())
                        return false;
                }
                // m_items always holds the latest order; m_spare is scratch.
                m_items.swap(m_spare);
                m_at = 0;
                ++m_digit;
            }
            m_phase = Phase::SortApply;
            break;
        }
        case Phase::SortApply:
            ApplySort();
            m_itemCount = 0;
            m_phase = m_afterSort;
            break;
        }
        if (until.hasExpired())
            return false;
    }
}

// The 64-bit key each column sorts by, all read from Hot: MAC order, IPv4 key, state text rank;
// every other column, Upstream included, sorts by the upstream key.
quint64 CModemWatchModel::SortKey(const Hot &hot, int column)
{
    switch (column) {
    case MacColumn: return hot.macKey;
    case IpColumn: return hot.ipKey;
    case StateColumn: return hot.stateKey;
    default: return hot.upKey;
    }
}

// Forgets the last sort, so the next sort is a full one and appended rows are not noted.
void CModemWatchModel::Unsorted()
{
    m_sortedColumn = -1;
    ClearUnplaced();
}

// Clears each listed place's OutOfPlace flag before emptying the list, keeping flag and list in
// step.
void CModemWatchModel::ClearUnplaced()
{
    for (int place : m_unplaced)
        m_hot[std::size_t(place)].flags &= quint8(~OutOfPlace);
    m_unplaced.clear();
}

// Notes a place whose row may break the current order. Nothing is noted while unsorted; once the
// list reaches max(64, rows / 32), 312 for 10000 rows, the model goes unsorted and the next sort
// is full.
void CModemWatchModel::Unplaced(int place)
{
    if (m_sortedColumn < 0)
        return;
    Hot &hot = m_hot[std::size_t(place)];
    if (hot.flags & OutOfPlace)
        return;
    // Past a few, placing each alone costs more than sorting them all.
    if (m_unplaced.size() >= std::max<std::size_t>(64, m_shown.size() / 32)) {
        Unsorted();
        return;
    }
    hot.flags |= OutOfPlace;
    m_unplaced.push_back(place);
}

// Moves the rows noted out of place to where a full sort would put them and reports only the span
// that changed; returns false without touching rows when sorting by MAC while some MAC is indexed
// by text.
bool CModemWatchModel::PlaceUnplaced()
{
    // MACs that are not six hex pairs sort by their texts: only the whole sort reads those.
    if (m_sortingColumn == MacColumn && !m_byText.isEmpty())
        return false;
    const quint64 flip = m_sortingAscending ? 0 : ~quint64(0);
    // The order the whole sort gives: by key, rows of one key in the order they are in.
    struct Out
    {
        quint64 key;
        int row;
        int place;
        bool operator<(const Out &o) const { return key < o.key || (key == o.key && row < o.row); }
    };
    std::vector<Out> out;
    out.reserve(m_unplaced.size());
    for (int place : m_unplaced) {
        Hot &hot = m_hot[std::size_t(place)];
        if (!(hot.flags & OutOfPlace))
            continue; // left since
        hot.flags &= quint8(~OutOfPlace);
        // A place noted but no longer shown is dropped; its flag is cleared all the same.
        if (hot.row >= 0)
            out.push_back({SortKey(hot, m_sortingColumn) ^ flip, hot.row, place});
    }
    m_unplaced.clear();
    if (out.empty())
        return true;
    // The other rows keep their order; each row out of place goes in among them where its key and
    // row put it, found by halving, so that the rows in place are read only where one goes.
    std::vector<int> outRows(out.size());
    std::transform(out.begin(), out.end(), outRows.begin(), [](const Out &o) { return o.row; });
    std::sort(outRows.begin(), outRows.end());
    // kept is m_shown without the noted rows, still in sorted order; outRows is sorted so one pass
    // cuts them out.
    std::vector<int> kept;
    kept.reserve(m_shown.size() - out.size());
    int from = 0;
    for (int row : outRows) {
        kept.insert(kept.end(), m_shown.begin() + from, m_shown.begin() + row);
        from = row + 1;
    }
    kept.insert(kept.end(), m_shown.begin() + from, m_shown.end());
    std::sort(out.begin(), out.end());
    std::vector<int> placed;
    placed.reserve(m_shown.size());
    std::size_t copied = 0; // rows of `kept` in `placed`
    for (const Out &o : out) {
        // The search starts at copied because out is sorted, so each insertion point is at or past
        // the last; a kept row is compared by its current row number, which still rises along
        // kept.
        std::size_t lo = copied;
        std::size_t hi = kept.size();
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            const Hot &hot = m_hot[std::size_t(kept[mid])];
            if (Out{SortKey(hot, m_sortingColumn) ^ flip, hot.row, 0} < o)
                lo = mid + 1;
            else
                hi = mid;
        }
        placed.insert(placed.end(), kept.begin() + std::ptrdiff_t(copied), kept.begin() + std::ptrdiff_t(lo));
        copied = lo;
        placed.push_back(o.place);
    }
    placed.insert(placed.end(), kept.begin() + std::ptrdiff_t(copied), kept.end());
    // Rows before first and after last kept their places, so only that span is renumbered between
    // the sort notices.
    std::size_t first = 0;
    while (first < placed.size() && placed[first] == m_shown[first])
        ++first;
    // No row moved: nothing is reported.
    if (first == placed.size())
        return true;
    std::size_t last = placed.size() - 1;
    while (placed[last] == m_shown[last])
        --last;
    if (m_observer)
        m_observer->OnRowsAboutToBeSorted();
    m_shown.swap(placed);
    for (std::size_t r = first; r <= last; ++r)
        m_hot[std::size_t(m_shown[r])].row = int(r);
    if (m_observer)
        m_observer->OnRowsSorted();
    return true;
}

// Records the sorted column and direction even when nothing moves, then reorders the list by the
// items' at positions; m_next is reordered without notices, the shown rows with notices and every
// row index renumbered.
void CModemWatchModel::ApplySort()
{
    std::vector<int> &list = *m_sorting;
    // A rebuild's rows are shown sorted when it applies them.
    m_sortedColumn = m_sortingColumn;
    m_sortedAscending = m_sortingAscending;
    bool moved = false;
    // If every item is still at its own position the order is unchanged and nothing is reported.
    for (std::size_t i = 0; i < m_itemCount && !moved; ++i)
        moved = m_items[i].at != int(i);
    if (!moved)
        return;
    std::vector<int> sorted(list.size());
    for (std::size_t i = 0; i < m_itemCount; ++i)
        sorted[i] = list[std::size_t(m_items[i].at)];
    if (m_sorting != &m_shown) {
        list.swap(sorted);
        return;
    }
    if (m_observer)
        m_observer->OnRowsAboutToBeSorted();
    list.swap(sorted);
    for (std::size_t r = 0; r < list.size(); ++r)
        m_hot[std::size_t(list[r])].row = int(r);
    if (m_observer)
        m_observer->OnRowsSorted();
}

// ---- Filter -------------------------------------------------------------------------------------

CModemWatchModel::Selection CModemWatchModel::SelectUpstream(int slot, int channel, const QList<quint32> &upstreamIndices)
{
    // Turns a slot and channel into a filter key and the combo entry for it; before m_ready the
    // choice is stored for TakePendingSelection and reported Pending.
    Selection out;
    if (!m_ready) {
        m_hasPending = true;
        m_pendingSlot = slot;
        m_pendingChannel = channel;
        out.outcome = Selection::Pending;
        return out;
    }
    // (-1, -1) selects every modem: filter 0, combo entry 0.
    if (slot == -1 && channel == -1) {
        out.outcome = Selection::Applied;
        out.filter = 0;
        out.comboIndex = 0;
        return out;
    }
    // A slot without a channel returns the Selection as constructed.
    if (channel == -1)
        return out;
    out.outcome = Selection::Applied;
    // Example: slot 2, channel 1 gives filter 10; its combo index is its position in
    // upstreamIndices plus one, since entry 0 is the unfiltered choice, or -1 when the key is not
    // listed.
    out.filter = 4 * slot + channel + 1;
    const qsizetype at = upstreamIndices.indexOf(quint32(out.filter));
    out.comboIndex = at < 0 ? -1 : int(at) + 1;
    return out;
}

// Hands over the stored choice once; later calls return false until SelectUpstream stores another.
bool CModemWatchModel::TakePendingSelection(int &slot, int &channel)
{
    if (!m_hasPending)
        return false;
    m_hasPending = false;
    slot = m_pendingSlot;
    channel = m_pendingChannel;
    return true;
}

// ---- Sort ---------------------------------------------------------------------------------------

bool CModemWatchModel::IsAscending(int column) const
{
    // Columns outside the direction table count as ascending.
    return column >= 0 && column < int(m_ascending.size()) ? m_ascending[std::size_t(column)] : true;
}

// Sorts by the column through Sort(true), which flips that column's direction first.
void CModemWatchModel::ClickColumn(int column)
{
    if (column < 0 || column >= ColumnCount)
        return;
    m_sortColumn = column;
    Sort(true);
}

// Queues a sort between two calls to Finish; the column is read after the first, and an invalid
// column queues nothing and flips nothing.
void CModemWatchModel::Sort(bool reverse)
{
    Finish();
    const int column = m_sortColumn;
    if (column < 0 || column >= int(m_ascending.size()))
        return;
    if (reverse)
        m_ascending[std::size_t(column)] = !m_ascending[std::size_t(column)];
    Enqueue(Job::SortJob);
    Finish();
}
