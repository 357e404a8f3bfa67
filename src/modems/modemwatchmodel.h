// The connected-modems watch without its window: the modems of one CTV kept by MAC, merged with
// each completed poll of the CTV's modem table, and the rows the list shows, filtered by upstream
// channel and sorted by a column. Rows keep the operator's ticks across merges, filters and sorts.
// An adapter (the watch's item model) hears every change of the rows through the observer.
#pragma once

#include "shell/cmentry.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class CCustomer;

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
};

class CModemWatchModel
{
public:
    enum WatchState { Unchanged = 0, New = 1, Changed = 2, Stale = 3 };
    enum Column { MacColumn = 0, IpColumn, StateColumn, UpstreamColumn, NameColumn, AddressColumn, ColumnCount };

    struct Row
    {
        std::array<QString, ColumnCount> cells; // cells[0] is the MAC, the map key
        int image = 0;
    };

    // The customer of a modem by its MAC without ':'; false when there is none.
    using CustomerLookup = std::function<bool(const QString &mac, CCustomer &out)>;

    CModemWatchModel();
    void SetObserver(CModemWatchObserver *observer) { m_observer = observer; }
    void SetCustomerLookup(CustomerLookup lookup) { m_lookup = std::move(lookup); }

    // ---- The modems (the map) ----------------------------------------------------------------
    // Every modem known gets marked stale, then each reported one is new, changed (registration
    // status or an interface index differs) or unchanged; a known one keeps the communities,
    // retries and time-out the operator gave it. Stale ones leave at the next fill.
    void Merge(const QList<CCmEntry> &reported);
    void Clear();
    // The modems in map order (first seen first).
    const QList<CCmEntry> &Modems() const { return m_entries; }
    int ModemCount() const { return int(m_entries.size()); }
    bool FindCmByMac(const QString &mac, CCmEntry &out) const;
    // The first modem in map order with that address.
    bool FindCmByIp(const QString &address, CCmEntry &out) const;
    // Replaces the modem of the entry's MAC whole; false when there is none.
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
    int RowCount() const { return int(m_rows.size()); }
    const Row &RowAt(int row) const { return m_rows[std::size_t(row)]; }
    QString Cell(int row, int column) const { return m_rows[std::size_t(row)].cells[std::size_t(column)]; }
    // The row of a MAC, letter case aside; -1 when none.
    int FindRow(const QString &mac) const;

    // Ticks of the operator, by MAC: they stay while the modem is known.
    bool IsTicked(int row) const;
    void SetTicked(int row, bool ticked);
    // The ticked modems shown, in row order.
    QList<CCmEntry> TickedModems() const;

    // ---- Filter ------------------------------------------------------------------------------
    // 0: every modem; otherwise the upstream interface index the modems shown are on.
    int Filter() const { return m_filter; }
    void SetFilter(int upIndex) { m_filter = upIndex; }
    bool Matches(const CCmEntry &entry) const { return m_filter == 0 || entry.GetUpIndex() == m_filter; }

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
    void WriteRow(Row &row, const CCmEntry &entry, bool rewritten) const;
    void WriteCustomer(Row &row, const CCmEntry &entry) const;
    void IndexRows();
    void IndexEntries();
    int IndexOf(const QString &mac) const;

    CModemWatchObserver *m_observer = nullptr;
    CustomerLookup m_lookup;
    QList<CCmEntry> m_entries;
    QHash<QString, qsizetype> m_entryIndex; // exact MAC -> position in m_entries
    std::vector<Row> m_rows;
    QHash<QString, int> m_rowIndex;         // MAC in lower case -> row
    QSet<QString> m_ticked;                 // exact MACs
    int m_filter = 0;
    bool m_ready = false;
    bool m_hasPending = false;
    int m_pendingSlot = -1;
    int m_pendingChannel = -1;
    int m_sortColumn = IpColumn;
    std::array<bool, 4> m_ascending{true, true, true, false};
};
