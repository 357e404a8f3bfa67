// The connected-modems watch without its window: the modems of one CTV kept by MAC, merged with
// each completed poll of the CTV's modem table, and the rows the list shows, filtered by upstream
// channel and sorted by a column. Rows keep the operator's ticks across merges, filters and sorts.
// An adapter (the watch's item model) hears every change of the rows through the observer.
//
// A CTV may carry a hundred thousand modems: every step that must look at each modem can run in
// slices (Queue..., then Work until it returns true), between which the rows are whole and the
// window stays live. The plain calls (Merge, Fill, ClickColumn, Sort) finish their work at once.
#pragma once

#include "device/cmentry.h"
#include "modems/macindex.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <deque>
#include <functional>
#include <vector>

#include <memory>
#include <new>

class CCustomer;

// Items in blocks of a fixed size, each where it was put: growing never moves the items already
// there, so no step of a list of a hundred thousand copies them all at once.
template <typename T>
class CBlockList
{
public:
    CBlockList() = default;
    CBlockList(const CBlockList &) = delete;
    CBlockList &operator=(const CBlockList &) = delete;
    ~CBlockList() { Truncate(0); }

    std::size_t size() const { return m_size; }
    T &operator[](std::size_t i) { return m_blocks[i / kBlock][i % kBlock]; }
    const T &operator[](std::size_t i) const { return m_blocks[i / kBlock][i % kBlock]; }
    void push_back(const T &item)
    {
        if (m_size == m_blocks.size() * kBlock)
            m_blocks.push_back(Block(static_cast<T *>(::operator new(sizeof(T) * kBlock))));
        new (&(*this)[m_size]) T(item);
        ++m_size;
    }
    // Drops the items from n on, and the blocks no longer needed.
    void Truncate(std::size_t n)
    {
        for (; m_size > n; --m_size)
            (*this)[m_size - 1].~T();
        m_blocks.resize((m_size + kBlock - 1) / kBlock);
    }

private:
    static constexpr std::size_t kBlock = 512;
    struct Free
    {
        void operator()(T *p) const { ::operator delete(p); }
    };
    using Block = std::unique_ptr<T[], Free>;
    std::vector<Block> m_blocks;
    std::size_t m_size = 0;
};

// What the adapter hears. An "about to" call comes just before the rows change, the plain call
// just after.
class CModemWatchObserver
{
public:
    virtual ~CModemWatchObserver() = default;
    virtual void OnRowsAboutToBeReset() {}
    virtual void OnRowsReset() {}
    virtual void OnRowsAboutToBeInserted(int first, int last) { (void)first; (void)last; }
    virtual void OnRowsInserted(int first, int last) { (void)first; (void)last; }
    virtual void OnRowsAboutToBeRemoved(int first, int last) { (void)first; (void)last; }
    virtual void OnRowsRemoved(int first, int last) { (void)first; (void)last; }
    virtual void OnRowChanged(int row) { (void)row; }
    // Rows moved (a sort): find a row again by its MAC (FindRow).
    virtual void OnRowsAboutToBeSorted() {}
    virtual void OnRowsSorted() {}
    // Work was queued: call Work until it returns true.
    virtual void OnWorkQueued() {}
    // A fill ended, sorted: the modems it shows, and whether the map held none.
    virtual void OnFilled(int count, bool empty) { (void)count; (void)empty; }
};

class CModemWatchModel
{
public:
    enum WatchState { Unchanged = 0, New = 1, Changed = 2, Stale = 3 };
    enum Column { MacColumn = 0, IpColumn, StateColumn, UpstreamColumn, NameColumn, AddressColumn, ColumnCount };

    // The texts of a row's customer, shared by the row's copies.
    struct Customer
    {
        QString name;
        QString address;
    };
    // A row as it was written; its cells' texts come from it (the MAC from the modem). Kept small:
    // the passes over every row read and write less memory.
    struct Row
    {
        QString ip;
        std::shared_ptr<const Customer> customer; // none when none was found
        int slot = 0;    // of the upstream channel
        int channel = 0;
        int status = 0;
        quint8 image = 0;
        bool upstreamKnown = true;
        bool telcoReturn = false;
        bool rewritten = false; // for a changed modem: column 3 in the texts of a rewritten row
        QString Name() const { return customer ? customer->name : QString(); }
        QString Address() const { return customer ? customer->address : QString(); }
    };

    // The customer of a modem by its MAC without ':'; false when there is none.
    using CustomerLookup = std::function<bool(const QString &mac, CCustomer &out)>;

    CModemWatchModel();
    ~CModemWatchModel();
    void SetObserver(CModemWatchObserver *observer) { m_observer = observer; }
    void SetCustomerLookup(CustomerLookup lookup) { m_lookup = std::move(lookup); }

    // ---- The modems (the map) ----------------------------------------------------------------
    // Every modem known gets marked stale, then each reported one is new, changed (registration
    // status or an interface index differs) or unchanged; a known one keeps the communities,
    // retries and time-out the operator gave it. Stale ones leave at the next fill. A MAC names one
    // modem whatever its letter case; the modem keeps the letters it was first seen with.
    void Merge(const QList<CCmEntry> &reported);
    // Forgets every modem and row, and any work queued.
    void Clear();
    // The modems in map order (first seen first).
    QList<CCmEntry> Modems() const;
    int ModemCount() const { return m_alive; }
    bool FindCmByMac(const QString &mac, CCmEntry &out) const;
    // The first modem in map order with that address.
    bool FindCmByIp(const QString &address, CCmEntry &out) const;
    // Replaces the modem of the entry's MAC (all but the MAC's letters); false when there is none.
    bool UpdateCmEntry(const CCmEntry &entry);
    // The type a discovery found, for the modem of that MAC; false when there is none.
    bool UpdateCmType(const QString &mac, int type);

    // ---- The rows ----------------------------------------------------------------------------
    struct FillResult
    {
        int count = 0;       // modems shown
        bool empty = false;  // the map held no modem
    };
    // Brings the rows up to date with the map: without a filter in place (new rows appended,
    // changed ones rewritten, stale ones removed, unchanged ones untouched), with one rebuilt; then
    // sorted again by the sort column.
    FillResult Fill();
    int RowCount() const { return int(m_shown.size()) - m_holeLength; }
    const Row &RowAt(int row) const { return m_rows[std::size_t(PlaceAt(row))]; }
    QString Cell(int row, int column) const;
    // The row of a MAC, letter case aside; -1 when none.
    int FindRow(const QString &mac) const;

    // Ticks of the operator, by modem: they stay while the modem is known.
    bool IsTicked(int row) const;
    void SetTicked(int row, bool ticked);
    // The ticked modems shown, in row order.
    QList<CCmEntry> TickedModems() const;

    // ---- Work in slices ----------------------------------------------------------------------
    // A merge of the poll and a fill; a fill; a header click (the sort arrow turns at once). Each
    // waits for the work queued before it; work nobody has begun yet that a new request makes
    // useless is dropped.
    void QueueUpdate(const QList<CCmEntry> &reported);
    void QueueFill();
    void QueueClickColumn(int column);
    // Does queued work until the deadline passes (at least a little of it); true when none is left.
    bool Work(QDeadlineTimer until);
    bool IsBusy() const { return m_running || !m_queue.empty(); }

    // ---- Filter ------------------------------------------------------------------------------
    // 0: every modem; otherwise the upstream interface index the modems shown are on. A fill takes
    // the filter in place when it begins.
    int Filter() const { return m_filter; }
    void SetFilter(int upIndex) { m_filter = upIndex; }

    // The device tree's choice of a card's channel. Until the view is ready it is kept (Pending)
    // and taken back with TakePendingSelection when it is. Both -1: every modem, combo entry 0;
    // a card without a channel: ignored; otherwise the channel's upstream interface index, and the
    // combo entry that holds it (-1: none, the combo keeps its choice).
    struct Selection
    {
        enum Outcome { Ignored, Pending, Applied } outcome = Ignored;
        int filter = 0;
        int comboIndex = -1;
    };
    Selection SelectUpstream(int slot, int channel, const QList<quint32> &upstreamIndices);
    bool TakePendingSelection(int &slot, int &channel);
    // From the start of an update until its count (or time-out) was shown: false.
    bool IsReady() const { return m_ready; }
    void SetReady(bool ready) { m_ready = ready; }

    // ---- Sort --------------------------------------------------------------------------------
    int SortColumn() const { return m_sortColumn; }
    bool IsAscending(int column) const;
    // A header click: that column becomes the sort column and its direction turns.
    void ClickColumn(int column);
    // Sorts by the sort column (reversing its direction first when asked); columns 4 and 5 do
    // not sort.
    void Sort(bool reverse);

    // ---- Texts -------------------------------------------------------------------------------
    static QString StateText(int status) { return RegistrationStatusText(status); }
    static int RowImage(int modemType, int status);
    static bool IsTelcoReturn(int modemType) { return modemType == 0 || modemType == 2 || modemType == 4; }
    // Column 3: a row written when the modem is added, or rewritten when it changed.
    static QString UpstreamText(const CCmEntry &entry, bool rewritten);
    // The address as one number, its four octets most significant first; 0 for other texts.
    static quint32 AddressKey(const QString &address);

private:
    static constexpr quint64 kOddMac = ~quint64(0);
    // A MAC text read once. Six hex pairs joined by ':' give its value (letter case aside), the
    // index key, and a key that orders as the text does; any other text is odd.
    struct MacKeys
    {
        bool odd = true;
        quint64 value = 0;
        quint64 order = kOddMac;
    };
    // What the passes over every modem read, kept apart and small so that they stay in cache.
    struct Hot
    {
        int row = -1;          // the row showing it; -1: none
        quint32 seen = 0;      // the merge that last reported it
        quint32 ipKey = 0;     // sort keys: the row's address,
        quint32 upKey = 0;     // the modem's upstream index,
        quint64 macKey = 0;    // the MAC text's order (kOddMac: not six hex pairs),
        quint32 entryIpKey = 0; // the modem's address, as ipKey is the row's
        quint8 stateKey = 0;   // the row's state text's order
        quint8 flags = 0;
        quint8 watch = Unchanged; // its WatchState since the last merge
    };
    // An address written as its key would write it (no leading zeros) is that key's only text: two
    // such texts are the same when their keys are.
    // Settled: the entry's retries and time-out need no default.
    enum Flag : quint8 { Alive = 1, Dirty = 2, Ticked = 4, RowIpPlain = 8, EntryIpPlain = 16, Settled = 32,
                        OutOfPlace = 64 };
    // What a merge compares of a modem besides its address, kept apart from the entry: the merge of
    // a modem that did not change reads this instead of the entry's three cache lines.
    struct Polled
    {
        CCmEntry::State state;
        qint32 modemType = 0;
        qint32 rangingCount = 0;
        qint32 registrationCount = 0;
        qint32 dropOffs = 0;
        static Polled Of(const CCmEntry &entry)
        {
            return {entry.GetState(), entry.GetModemType(), entry.GetRangingCount(), entry.GetRegistrationCount(),
                    entry.GetDropOffs()};
        }
        bool operator==(const Polled &) const = default;
    };
    struct Job
    {
        enum Kind { MergeJob, FillJob, SortJob } kind = MergeJob;
        QList<CCmEntry> reported;
    };
    enum class Phase {
        MergeRows, MergeStale,
        FillStart, Rebuild, RebuildApply, Remove, Dirty, Unshown, Append, Kill, FillDone,
        SortStart, Gather, Radix, SortApply,
    };
    struct SortItem
    {
        quint64 key;
        int at;
    };

    void Enqueue(Job::Kind kind, const QList<CCmEntry> &reported = {});
    void Finish() { Work(QDeadlineTimer(QDeadlineTimer::Forever)); }
    // One job from where it stopped; true when it is done.
    bool Step(const QDeadlineTimer &until);
    void MergeOne(const CCmEntry &reported, const MacKeys &keys);
    // The merge's cursor moves on to the place after `place`.
    void MoveCursor(int place);
    int AddModem(const CCmEntry &entry, const MacKeys &keys);
    void KillModem(int place);
    void Compact();
    void WriteRow(int place, bool rewritten);
    // The row takes the modem's address text, and its key.
    void ShareAddress(int place);
    void WriteCustomer(Row &row, const CCmEntry &entry) const;
    // Whether the row is as writing it anew would leave it.
    bool RowIsCurrent(int place) const;
    void StartSort(std::vector<int> *list, Phase after);
    void ApplySort();
    void MarkDirty(int place);
    // The rows are no longer known to be in the order of the last sort.
    void Unsorted();
    // A sort key of a row shown changed.
    void KeyChanged(int place, int column)
    {
        if (column == m_sortedColumn)
            Unplaced(place);
    }
    // The row of a place may be out of the order of the last sort: the next sort moves it alone,
    // unless many are.
    void Unplaced(int place);
    void ClearUnplaced();
    // Moves the rows out of place to where the last sort would put them; false when it cannot.
    bool PlaceUnplaced();
    static quint64 SortKey(const Hot &hot, int column);
    // An entry as the model knows it, with its watch state.
    CCmEntry EntryAt(std::size_t place) const;

    static QString UpstreamText(const Row &row);
    static MacKeys ReadMac(QStringView mac);
    // The address's key, and whether the text is the plain one of its key.
    static quint32 ReadAddress(QStringView address, bool &plain);
    // The entry of a place changed: what the merge compares is taken again.
    void NoteEntry(int place);
    // The modem's address changed: its key is read once.
    static void NoteEntryAddress(Hot &hot, const QString &address);
    // The MAC's value from its order key.
    static quint64 MacValue(quint64 order);
    // The same text held in the same place: no character need be read to know they are equal.
    static bool SameText(const QString &a, const QString &b) { return a.constData() == b.constData() && a.size() == b.size(); }
    static quint8 StateKey(int status);

    int Place(QStringView mac) const { return Place(ReadMac(mac), mac); }
    int Place(const MacKeys &keys, QStringView mac) const;
    int PlaceAt(int row) const { return m_shown[std::size_t(row < m_holeAt ? row : row + m_holeLength)]; }
    int RowOf(int place) const;

    CModemWatchObserver *m_observer = nullptr;
    CustomerLookup m_lookup;

    // Modems by place, first seen first, with the row each had when last written (shown or not); a
    // place freed stays empty until the places are closed up.
    CBlockList<CCmEntry> m_entries;
    CBlockList<Row> m_rows;
    CBlockList<Hot> m_hot;
    CBlockList<Polled> m_polled;
    MacIndex m_byMac;             // MAC value -> place
    QHash<QString, int> m_byText; // other MAC texts, in lower case -> place
    int m_alive = 0;
    int m_dead = 0;

    // Places of the rows shown, in row order. While rows are being removed, rows from m_holeAt on
    // lie m_holeLength places further on.
    std::vector<int> m_shown;
    int m_holeAt = 0;
    int m_holeLength = 0;

    // Between a merge and the fill that follows it.
    std::vector<int> m_dirty; // places merged new or changed, or whose address moved
    std::vector<int> m_stale; // places the last merge did not report
    bool m_hidden = false;    // a filter left modems without a row shown (besides new ones)
    quint32 m_generation = 0;
    int m_seenCount = 0; // modems the merge under way found or added
    int m_cursor = 0;
    // The places known when the merge began that it passed over to find a modem further on: only
    // those can be stale. Too many, and every place is looked at.
    int m_mergeStart = 0;
    std::vector<std::pair<int, int>> m_passed; // [from, to)
    std::size_t m_passedCount = 0;
    bool m_passedAll = false;
    // The MACs of the poll's modems a little ahead of the one merged, read once.
    static constexpr std::size_t kAhead = 8;
    std::array<MacKeys, 2 * kAhead> m_ahead{};

    // The work.
    std::deque<Job> m_queue;
    Job m_job;
    bool m_running = false;
    Phase m_phase = Phase::MergeRows;
    std::size_t m_at = 0;
    int m_fillFilter = 0;
    FillResult m_filled;
    std::vector<int> m_gone;   // rows to remove, ascending
    int m_read = 0;            // the first row not yet looked at while removing
    std::vector<int> m_next;   // the rows a rebuild shows
    std::vector<std::pair<int, Row>> m_aside; // rows a rebuild wrote for modems still shown
    Phase m_afterKill = Phase::FillDone;

    // A sort under way: of m_sorting, then on to m_afterSort.
    std::vector<int> *m_sorting = nullptr;
    Phase m_afterSort = Phase::FillDone;
    int m_sortingColumn = 0;
    bool m_sortingAscending = true;
    bool m_byTexts = false;
    // Made untouched: the passes that fill them run in slices.
    std::unique_ptr<SortItem[]> m_items;
    std::unique_ptr<SortItem[]> m_spare;
    std::size_t m_itemCount = 0;
    std::size_t m_itemRoom = 0;
    std::array<std::array<int, 256>, 8> m_counts{};
    std::array<int, 256> m_offsets{};
    int m_digit = 0;

    int m_filter = 0;
    bool m_ready = false;
    bool m_hasPending = false;
    int m_pendingSlot = -1;
    int m_pendingChannel = -1;
    int m_sortColumn = IpColumn;
    std::array<bool, 4> m_ascending{true, true, true, false};
    // The column and direction the rows shown are sorted by (-1: not known).
    int m_sortedColumn = -1;
    bool m_sortedAscending = true;
    // Places whose rows were appended or whose keys changed since that sort (flag OutOfPlace).
    std::vector<int> m_unplaced;
};
