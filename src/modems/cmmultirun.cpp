/*
 * Keeps the rows of one operation over many modems and runs it one modem at a time. Start copies
 * the ticked rows into a queue, and SendNext hands one modem to the sender and then waits.
 * OnOutcome writes that row's status and moves on to the next row, while Cancel drops the rest of
 * the queue. The observer is told of each row, progress and running-state change. A short per-user
 * history of typed entries, kept in QSettings, is also here.
 */
#include "modems/cmmultirun.h"

#include <QSettings>

#include <algorithm>

const QString CCmMultiRun::kUnreachable = QStringLiteral("Unable to reach CM");

quint64 CmAddressSortKey(const QString &address)
{
    const QStringList parts = address.trimmed().split(u'.');
    if (parts.size() != 4)
        return quint64(1) << 32;
    quint64 key = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const uint n = part.toUInt(&ok);
        if (!ok || n > 255 || part.isEmpty())
            return quint64(1) << 32;
        key = (key << 8) | n;
    }
    return key;
}

// Also clears the queue, the counters and the in-flight row, so any earlier run is forgotten. The
// observer gets one state notice here and no per-row notices.
void CCmMultiRun::SetRows(const QList<CCmEntry> &modems, const QString &status,
                          const std::function<QStringList(const CCmEntry &)> &extra)
{
    m_rows.clear();
    m_queue.clear();
    m_next = 0;
    m_done = 0;
    m_running = false;
    m_inFlight = -1;
    m_rows.reserve(size_t(modems.size()));
    for (const CCmEntry &modem : modems)
        m_rows.push_back(Row{modem, status, extra ? extra(modem) : QStringList(), false});
    // Stable, so rows with equal keys, such as two unreadable addresses, keep the order they were
    // given in.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const Row &a, const Row &b) {
        return CmAddressSortKey(a.modem.GetIPAddress()) < CmAddressSortKey(b.modem.GetIPAddress());
    });
    StateChanged();
}

void CCmMultiRun::ReplaceModem(int row, const CCmEntry &modem, const QStringList &extra)
{
    if (row < 0 || row >= GetRowCount())
        return;
    m_rows[size_t(row)].modem = modem;
    m_rows[size_t(row)].extra = extra;
    if (m_observer)
        m_observer->OnRowChanged(row);
}

void CCmMultiRun::SetTicked(int row, bool ticked)
{
    // An out-of-range row or an unchanged tick returns at once, so no row notice is sent for it.
    if (row < 0 || row >= GetRowCount() || m_rows[size_t(row)].ticked == ticked)
        return;
    m_rows[size_t(row)].ticked = ticked;
    if (m_observer)
        m_observer->OnRowChanged(row);
}

void CCmMultiRun::SelectAll(bool ticked)
{
    for (int row = 0; row < GetRowCount(); ++row)
        SetTicked(row, ticked);
}

int CCmMultiRun::TickedCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const Row &r) { return r.ticked; }));
}

int CCmMultiRun::FindRowByMac(const QString &mac) const
{
    for (int row = 0; row < GetRowCount(); ++row)
        if (m_rows[size_t(row)].modem.GetMacAddress() == mac)
            return row;
    return -1;
}

CCmMultiRun::StartResult CCmMultiRun::Start()
{
    // Checked before the ticks, so a busy run reports Busy even when nothing is ticked.
    if (!CanStart())
        return StartResult::Busy;
    QList<int> ticked;
    for (int row = 0; row < GetRowCount(); ++row)
        if (m_rows[size_t(row)].ticked)
            ticked << row;
    if (ticked.isEmpty())
        return StartResult::NothingTicked;
    m_queue = ticked;
    m_next = 0;
    m_done = 0;
    m_running = true;
    // Progress 0 of the queue size is reported before the first send.
    if (m_observer)
        m_observer->OnProgress(0, Total());
    StateChanged();
    SendNext();
    return StartResult::Started;
}

void CCmMultiRun::SendNext()
{
    while (m_running && m_next < m_queue.size()) {
        const int row = m_queue[m_next++];
        const CCmEntry &modem = m_rows[size_t(row)].modem;
        // With no sender, every queued row ends here as unreachable in one pass of the loop, and
        // the run stops before Start returns.
        if (!m_sender) {
            // Never asked: it gets the outcome of a modem that does not answer.
            SetStatus(row, kUnreachable);
            ++m_done;
            if (m_observer)
                m_observer->OnProgress(m_done, Total());
            continue;
        }
        // The loop ends after one send. The next row is taken only when OnOutcome reports this
        // one.
        m_inFlight = row;
        StateChanged();
        // A copy: the sender may come back here before it returns.
        const CCmEntry target = modem;
        m_sender(target);
        return;
    }
    // The queue is used up, so the run ends here, including after the last outcome.
    if (m_running) {
        m_running = false;
        StateChanged();
    }
}

bool CCmMultiRun::OnOutcome(const QString &status)
{
    if (m_inFlight < 0)
        return false;
    const int row = m_inFlight;
    // Cleared before the status is written, so an observer reacting to the row already sees no SET
    // in flight.
    m_inFlight = -1;
    SetStatus(row, status);
    ++m_done;
    if (m_observer)
        m_observer->OnProgress(m_done, Total());
    // After Cancel, m_running is false, so this only reports the state change that lets Start be
    // pressed again.
    if (m_running)
        SendNext();
    else
        StateChanged();
    return true;
}

void CCmMultiRun::Cancel()
{
    // The queue itself is kept, so Total stays the same. With three rows, a Cancel during the
    // second leaves progress at 2 of 3.
    m_next = int(m_queue.size());
    if (m_running) {
        m_running = false;
        StateChanged();
    }
}

void CCmMultiRun::SetStatus(int row, const QString &status)
{
    m_rows[size_t(row)].status = status;
    if (m_observer)
        m_observer->OnRowChanged(row);
}

void CCmMultiRun::StateChanged()
{
    if (m_observer)
        m_observer->OnStateChanged();
}

CCmHistoryList::CCmHistoryList(QString application, QString valueName)
    : m_application(std::move(application)), m_valueName(std::move(valueName))
{
}

void CCmHistoryList::Load()
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("KORVEL"), m_application);
    const QString text = settings.value(QStringLiteral("HistoryCombo/") + m_valueName).toString();
    m_entries.clear();
    // Empty pieces are skipped and duplicates are kept once. Reading stops at six entries, and
    // nothing is written back.
    for (const QString &entry : text.split(u'|', Qt::SkipEmptyParts)) {
        if (m_entries.size() == kMaxEntries)
            break;
        if (!m_entries.contains(entry))
            m_entries << entry;
    }
}

void CCmHistoryList::Add(const QString &text)
{
    if (text.isEmpty())
        return;
    // Removing every equal entry before prepending moves an existing entry to the top instead of
    // listing it twice.
    m_entries.removeAll(text);
    m_entries.prepend(text);
    while (m_entries.size() > kMaxEntries)
        m_entries.removeLast();
    Save();
}

void CCmHistoryList::Save() const
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("KORVEL"), m_application);
    const QString key = QStringLiteral("HistoryCombo/") + m_valueName;
    // An empty history removes the value instead of storing an empty string.
    if (m_entries.isEmpty())
        settings.remove(key);
    else
        settings.setValue(key, m_entries.join(u'|'));
}
