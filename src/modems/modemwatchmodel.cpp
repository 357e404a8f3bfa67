#include "modems/modemwatchmodel.h"

#include "modems/customerdata.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr int kImageCount = 12;
// Row pictures by registration status 0..7, for two-way and for telco-return modems.
constexpr std::array<int, 8> kTwoWayImages{1, 1, 3, 2, 9, 5, 4, 10};
constexpr std::array<int, 8> kTelcoImages{0, 0, 0, 6, 0, 0, 7, 6};

} // namespace

CModemWatchModel::CModemWatchModel() = default;

// ---- Texts --------------------------------------------------------------------------------------

int CModemWatchModel::RowImage(int modemType, int status)
{
    if (modemType < 0 || modemType > 5 || status < 0 || status >= int(kTwoWayImages.size()))
        return 0;
    const int image = IsTelcoReturn(modemType) ? kTelcoImages[std::size_t(status)] : kTwoWayImages[std::size_t(status)];
    return image >= 0 && image < kImageCount ? image : 0;
}

QString CModemWatchModel::UpstreamText(const CCmEntry &entry, bool rewritten)
{
    // A row without its upstream cell says nothing of the modem's kind.
    if (!entry.IsUpstreamKnown())
        return QStringLiteral("Unknown");
    if (IsTelcoReturn(entry.GetModemType()))
        return rewritten ? QStringLiteral(" Telco Return Cable Modem ") : QStringLiteral(" Telco Return Modem ");
    return (rewritten ? QStringLiteral("Slot Number: %1 Channel: %2  ") : QStringLiteral("Slot Number : %1 Channel : %2  "))
        .arg(entry.GetSlot())
        .arg(entry.GetChannel());
}

quint32 CModemWatchModel::AddressKey(const QString &address)
{
    quint32 key = 0;
    int parts = 0;
    int value = -1;
    for (QChar c : address) {
        if (c.isDigit() && c.unicode() < 128) {
            value = (value < 0 ? 0 : value * 10) + (c.unicode() - '0');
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
    if (parts != 3 || value < 0)
        return 0;
    return (key << 8) | quint32(value);
}

void CModemWatchModel::WriteCustomer(Row &row, const CCmEntry &entry) const
{
    CCustomer customer;
    if (!m_lookup || !m_lookup(QString(entry.GetMacAddress()).remove(QLatin1Char(':')), customer))
        return;
    row.cells[NameColumn] = customer.Get(CCustomer::FirstName) + QStringLiteral("  ") + customer.Get(CCustomer::LastName);
    row.cells[AddressColumn] = customer.Get(CCustomer::Address1) + QLatin1Char(' ') + customer.Get(CCustomer::Address2)
                               + QStringLiteral("  ") + customer.Get(CCustomer::City) + QStringLiteral("  ")
                               + customer.Get(CCustomer::State) + QStringLiteral("  ") + customer.Get(CCustomer::Zip);
}

void CModemWatchModel::WriteRow(Row &row, const CCmEntry &entry, bool rewritten) const
{
    row.image = RowImage(entry.GetModemType(), entry.GetStatus());
    if (!rewritten)
        row.cells[MacColumn] = entry.GetMacAddress();
    row.cells[IpColumn] = entry.GetIPAddress();
    row.cells[StateColumn] = StateText(entry.GetStatus());
    row.cells[UpstreamColumn] = UpstreamText(entry, rewritten);
    WriteCustomer(row, entry);
}

// ---- The modems ---------------------------------------------------------------------------------

void CModemWatchModel::IndexEntries()
{
    m_entryIndex.clear();
    m_entryIndex.reserve(m_entries.size());
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        m_entryIndex.insert(m_entries[i].GetMacAddress(), i);
}

void CModemWatchModel::Merge(const QList<CCmEntry> &reported)
{
    for (CCmEntry &known : m_entries)
        known.SetWatchState(Stale);
    m_entries.reserve(m_entries.size() + reported.size());
    for (CCmEntry entry : reported) {
        entry.SetWatchState(New);
        const auto found = m_entryIndex.constFind(entry.GetMacAddress());
        if (found == m_entryIndex.constEnd()) {
            m_entryIndex.insert(entry.GetMacAddress(), m_entries.size());
            m_entries.append(entry);
            continue;
        }
        const CCmEntry &old = m_entries[*found];
        entry.SetWatchState(old.IsSameState(entry) ? Unchanged : Changed);
        entry.SetReadCommunity(old.GetReadCommunity());
        entry.SetWriteCommunity(old.GetWriteCommunity());
        entry.SetRetries(old.GetRetries() < 0 ? 3 : old.GetRetries());
        entry.SetTimeout(old.GetTimeout() < 0 ? 2000 : old.GetTimeout());
        m_entries[*found] = entry;
    }
}

void CModemWatchModel::Clear()
{
    if (m_observer)
        m_observer->OnRowsAboutToBeReset();
    m_entries.clear();
    m_entryIndex.clear();
    m_rows.clear();
    m_rowIndex.clear();
    m_ticked.clear();
    if (m_observer)
        m_observer->OnRowsReset();
}

int CModemWatchModel::IndexOf(const QString &mac) const
{
    return int(m_entryIndex.value(mac, -1));
}

bool CModemWatchModel::FindCmByMac(const QString &mac, CCmEntry &out) const
{
    const int i = IndexOf(mac);
    if (i < 0)
        return false;
    out = m_entries[i];
    return true;
}

bool CModemWatchModel::FindCmByIp(const QString &address, CCmEntry &out) const
{
    for (const CCmEntry &entry : m_entries) {
        if (entry.GetIPAddress() == address) {
            out = entry;
            return true;
        }
    }
    return false;
}

bool CModemWatchModel::UpdateCmEntry(const CCmEntry &entry)
{
    const int i = IndexOf(entry.GetMacAddress());
    if (i < 0)
        return false;
    m_entries[i] = entry;
    return true;
}

bool CModemWatchModel::UpdateCmType(const QString &mac, int type)
{
    const int i = IndexOf(mac);
    if (i < 0)
        return false;
    m_entries[i].SetModemType(type);
    return true;
}

// ---- The rows -----------------------------------------------------------------------------------

void CModemWatchModel::IndexRows()
{
    m_rowIndex.clear();
    m_rowIndex.reserve(qsizetype(m_rows.size()));
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rowIndex.insert(m_rows[i].cells[MacColumn].toLower(), int(i));
}

int CModemWatchModel::FindRow(const QString &mac) const
{
    return m_rowIndex.value(mac.toLower(), -1);
}

CModemWatchModel::FillResult CModemWatchModel::Fill()
{
    FillResult result;
    result.empty = m_entries.isEmpty();
    const bool rebuild = m_filter != 0;
    if (rebuild) {
        if (m_observer)
            m_observer->OnRowsAboutToBeReset();
        m_rows.clear();
        m_rowIndex.clear();
    }
    std::vector<Row> appended;
    std::vector<char> removeRow(m_rows.size(), 0);
    bool anyRowRemoved = false;
    bool anyStale = false;
    int count = 0;
    for (CCmEntry &entry : m_entries) {
        ++count;
        const int state = entry.GetWatchState();
        if (state == Stale) {
            anyStale = true;
            const int r = FindRow(entry.GetMacAddress());
            if (r >= 0) {
                removeRow[std::size_t(r)] = 1;
                anyRowRemoved = true;
            }
            --count;
            continue;
        }
        if (state == New)
            entry.SetWatchState(Unchanged);
        if (!Matches(entry)) {
            --count;
            continue;
        }
        const int r = state == New ? -1 : FindRow(entry.GetMacAddress());
        if (r < 0) {
            Row row;
            WriteRow(row, entry, false);
            appended.push_back(std::move(row));
        } else if (state == Changed) {
            WriteRow(m_rows[std::size_t(r)], entry, true);
            if (m_observer)
                m_observer->OnRowChanged(r);
        } else if (m_rows[std::size_t(r)].cells[IpColumn] != entry.GetIPAddress()) {
            // The address alone changed: the row shows where the modem is now.
            m_rows[std::size_t(r)].cells[IpColumn] = entry.GetIPAddress();
            if (m_observer)
                m_observer->OnRowChanged(r);
        }
        entry.SetWatchState(Unchanged);
    }

    if (anyRowRemoved) {
        // Contiguous runs from the end, so the rows before each run keep their numbers.
        int last = int(m_rows.size()) - 1;
        while (last >= 0) {
            if (!removeRow[std::size_t(last)]) {
                --last;
                continue;
            }
            int first = last;
            while (first > 0 && removeRow[std::size_t(first - 1)])
                --first;
            if (m_observer)
                m_observer->OnRowsAboutToBeRemoved(first, last);
            m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
            if (m_observer)
                m_observer->OnRowsRemoved(first, last);
            last = first - 1;
        }
        IndexRows();
    }
    if (anyStale) {
        for (const CCmEntry &entry : std::as_const(m_entries))
            if (entry.GetWatchState() == Stale)
                m_ticked.remove(entry.GetMacAddress());
        m_entries.removeIf([](const CCmEntry &entry) { return entry.GetWatchState() == Stale; });
        IndexEntries();
    }
    if (!appended.empty()) {
        const int first = int(m_rows.size());
        const int last = first + int(appended.size()) - 1;
        if (m_observer && !rebuild)
            m_observer->OnRowsAboutToBeInserted(first, last);
        m_rows.reserve(m_rows.size() + appended.size());
        for (Row &row : appended) {
            m_rowIndex.insert(row.cells[MacColumn].toLower(), int(m_rows.size()));
            m_rows.push_back(std::move(row));
        }
        if (m_observer && !rebuild)
            m_observer->OnRowsInserted(first, last);
    }
    if (rebuild && m_observer)
        m_observer->OnRowsReset();
    Sort(false);
    result.count = std::max(0, count);
    return result;
}

bool CModemWatchModel::IsTicked(int row) const
{
    return row >= 0 && row < RowCount() && m_ticked.contains(m_rows[std::size_t(row)].cells[MacColumn]);
}

void CModemWatchModel::SetTicked(int row, bool ticked)
{
    if (row < 0 || row >= RowCount() || IsTicked(row) == ticked)
        return;
    const QString &mac = m_rows[std::size_t(row)].cells[MacColumn];
    if (ticked)
        m_ticked.insert(mac);
    else
        m_ticked.remove(mac);
    if (m_observer)
        m_observer->OnRowChanged(row);
}

QList<CCmEntry> CModemWatchModel::TickedModems() const
{
    QList<CCmEntry> out;
    for (const Row &row : m_rows) {
        const QString &mac = row.cells[MacColumn];
        const int i = m_ticked.contains(mac) ? IndexOf(mac) : -1;
        if (i >= 0)
            out.append(m_entries[i]);
    }
    return out;
}

// ---- Filter -------------------------------------------------------------------------------------

CModemWatchModel::Selection CModemWatchModel::SelectUpstream(int slot, int channel, const QList<quint32> &upstreamIndices)
{
    Selection out;
    if (!m_ready) {
        m_hasPending = true;
        m_pendingSlot = slot;
        m_pendingChannel = channel;
        out.outcome = Selection::Pending;
        return out;
    }
    if (slot == -1 && channel == -1) {
        out.outcome = Selection::Applied;
        out.filter = 0;
        out.comboIndex = 0;
        return out;
    }
    if (channel == -1)
        return out;
    out.outcome = Selection::Applied;
    out.filter = 4 * slot + channel + 1;
    const qsizetype at = upstreamIndices.indexOf(quint32(out.filter));
    out.comboIndex = at < 0 ? -1 : int(at) + 1;
    return out;
}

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
    return column >= 0 && column < int(m_ascending.size()) ? m_ascending[std::size_t(column)] : true;
}

void CModemWatchModel::ClickColumn(int column)
{
    if (column < 0 || column >= ColumnCount)
        return;
    m_sortColumn = column;
    Sort(true);
}

void CModemWatchModel::Sort(bool reverse)
{
    const int column = m_sortColumn;
    if (column < 0 || column >= int(m_ascending.size()))
        return;
    bool &ascending = m_ascending[std::size_t(column)];
    if (reverse)
        ascending = !ascending;
    if (m_rows.size() < 2)
        return;

    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    if (column == IpColumn || column == UpstreamColumn) {
        std::vector<quint32> keys(m_rows.size());
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            if (column == IpColumn) {
                keys[i] = AddressKey(m_rows[i].cells[IpColumn]);
            } else {
                const int e = IndexOf(m_rows[i].cells[MacColumn]);
                keys[i] = e < 0 ? 0 : quint32(m_entries[e].GetUpIndex());
            }
        }
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return ascending ? keys[std::size_t(a)] < keys[std::size_t(b)] : keys[std::size_t(b)] < keys[std::size_t(a)];
        });
    } else {
        const auto text = [&](int r) -> const QString & { return m_rows[std::size_t(r)].cells[std::size_t(column)]; };
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return ascending ? text(a) < text(b) : text(b) < text(a); });
    }
    if (std::is_sorted(order.begin(), order.end()))
        return;
    if (m_observer)
        m_observer->OnRowsAboutToBeSorted();
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (int r : order)
        sorted.push_back(std::move(m_rows[std::size_t(r)]));
    m_rows.swap(sorted);
    IndexRows();
    if (m_observer)
        m_observer->OnRowsSorted();
}
