// One operation over the ticked modems of a list, without widgets: the rows (sorted by the modem's
// address as a 32-bit number), their ticks and status texts, and the run that sends to the modems
// ticked when it starts, one after the other, each ending in exactly one outcome in its row.
// A page of the operations on many modems shows the rows and tells the run what the operator and
// the SET object did; an observer hears every change.
#pragma once

#include "device/cmentry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The row order: the address as a 32-bit number; a text that is no dotted IPv4 address sorts after
// every address.
quint64 CmAddressSortKey(const QString &address);

class CCmMultiRunObserver
{
public:
    virtual ~CCmMultiRunObserver() = default;
    virtual void OnRowChanged(int row) { (void)row; }
    // Outcomes so far of the modems taken at Start.
    virtual void OnProgress(int done, int total) { (void)done; (void)total; }
    // Running, or the SET in flight, changed: whether Start may be pressed.
    virtual void OnStateChanged() {}
};

class CCmMultiRun
{
public:
    struct Row
    {
        CCmEntry modem;
        QString status;
        QStringList extra; // cells after the status
        bool ticked = false;
    };
    enum class StartResult { Started, NothingTicked, Busy };
    // Aims the SET at the modem and sends it; its outcome comes back through OnOutcome.
    using Sender = std::function<void(const CCmEntry &modem)>;

    static const QString kUnreachable; // "Unable to reach CM"

    explicit CCmMultiRun(CCmMultiRunObserver *observer = nullptr) : m_observer(observer) {}
    void SetObserver(CCmMultiRunObserver *observer) { m_observer = observer; }
    void SetSender(Sender sender) { m_sender = std::move(sender); }

    // New rows, unticked, each with the status text; sorted by address (equal keys keep their order).
    void SetRows(const QList<CCmEntry> &modems, const QString &status,
                 const std::function<QStringList(const CCmEntry &)> &extra = {});
    int GetRowCount() const { return int(m_rows.size()); }
    const Row &GetRow(int row) const { return m_rows[size_t(row)]; }
    void ReplaceModem(int row, const CCmEntry &modem, const QStringList &extra);
    void SetTicked(int row, bool ticked);
    void SelectAll(bool ticked);
    int TickedCount() const;
    int FindRowByMac(const QString &mac) const;

    // Takes the ticked rows as they are now and sends to the first of them.
    StartResult Start();
    // The outcome of the SET in flight; false (and nothing changes) when none is in flight.
    bool OnOutcome(const QString &status);
    // Nothing more is sent; the SET in flight still ends in its row.
    void Cancel();

    bool IsRunning() const { return m_running; }
    bool IsInFlight() const { return m_inFlight >= 0; }
    // Start may be pressed: no operation runs and no SET is outstanding.
    bool CanStart() const { return !m_running && m_inFlight < 0; }
    int Done() const { return m_done; }
    int Total() const { return int(m_queue.size()); }

private:
    void SendNext();
    void SetStatus(int row, const QString &status);
    void StateChanged();

    CCmMultiRunObserver *m_observer = nullptr;
    Sender m_sender;
    std::vector<Row> m_rows;
    QList<int> m_queue; // rows ticked at Start, in row order
    int m_next = 0;
    int m_inFlight = -1;
    int m_done = 0;
    bool m_running = false;
};

// A history of entries typed into a box, newest first, at most six, equal entries once; kept per
// user under Software\KORVEL\<application>\HistoryCombo, value name, entries joined by "|".
class CCmHistoryList
{
public:
    static constexpr int kMaxEntries = 6;
    CCmHistoryList(QString application, QString valueName);
    void Load();
    // Puts text at the top (an equal entry moves there) and writes the history; an empty text
    // changes nothing.
    void Add(const QString &text);
    void Save() const;
    const QStringList &Entries() const { return m_entries; }

private:
    QString m_application;
    QString m_valueName;
    QStringList m_entries;
};
