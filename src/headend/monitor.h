// The statistics monitor: nine pages of protocol and interface counters of one CTV in an option
// view; the page in front is read again at every tick of timer 2.
#pragma once

#include "platform/timers.h"
#include "snmpui/snmpopg.h"
#include "snmpui/snmpovw.h"

#include <QList>
#include <QString>
#include <QStringList>

class CSnmpListBox;
class QLineEdit;

// How the interface pages read the interface list: each row is "index TAB type TAB counters...".
namespace ifcounters {
// Removes up to n leading cells, each up to and including its TAB; a cut with no TAB left is skipped.
QString DropCells(QString text, int n);
// Cell 2 read as a number: its leading decimal digits, 0 when there are none.
int TypeOf(const QString &row);
// The first non-empty row of the type; with none, the last row (empty for an empty list).
QString RowOfType(const QStringList &rows, int type);
// The n-th (1-based) non-empty row of the type, else the last row; count: the rows of the type.
QString NthRowOfType(const QStringList &rows, int type, int n, int *count);
// The counters of the first row whose second cell is exactly "128" (at most two cells cut; with a
// single TAB the first cell is compared); with none, the counters of the last row.
QString DownstreamCounters(const QStringList &rows);
// The cells that go to `edits` edits, in order: a cell with no TAB behind it is the last one.
QStringList SpreadCells(QString text, int edits);
} // namespace ifcounters

// An interface page: a hidden list of the device's interfaces and the edits one interface's
// counters go to, in template order, once a request is over.
class CInterfaceCounterPage : public CSnmpOptionPage
{
    Q_OBJECT
public:
    CInterfaceCounterPage(int templateId, const QString &caption, int listId);
    CSnmpListBox *List() const { return m_list; }
    QList<QLineEdit *> CounterEdits() const { return m_edits; }
    QStringList Rows() const;
    // Puts the counters of the selected interface into the edits.
    void ShowCounters();
    void OnSnmpDone(int pduType) override;

protected:
    // The counters of the chosen interface (the line, less its index and type cells).
    virtual QString SelectCounters(const QStringList &rows) = 0;
    // Adds an edit to the page's counters (in template order).
    void AttachEdit(QLineEdit *edit) { m_edits << edit; }

private:
    CSnmpListBox *m_list = nullptr;
    QList<QLineEdit *> m_edits;
};

// "Eth:1 Interface Counters": the first interface of type 6.
class CEthernetCount : public CInterfaceCounterPage
{
    Q_OBJECT
public:
    CEthernetCount();

protected:
    QString SelectCounters(const QStringList &rows) override;
};

// "Upstream Counters": one upstream interface (type 129) at a time, chosen by Next and Prev.
class CCableUpstreamCounters : public CInterfaceCounterPage
{
    Q_OBJECT
public:
    CCableUpstreamCounters();
    int UpstreamCount() const { return m_count; }
    int CurrentUpstream() const { return m_current; }
    // Next (1025) and Prev (1026): they choose; the next refresh shows.
    void OnNext();
    void OnPrev();

protected:
    QString SelectCounters(const QStringList &rows) override;

private:
    int m_count = 1;
    int m_current = 1;
};

// "Qam:1 Interface Counters": the cable downstream interface (type "128"), its output counters.
class CCableCount : public CInterfaceCounterPage
{
    Q_OBJECT
public:
    CCableCount();

protected:
    QString SelectCounters(const QStringList &rows) override;
};

// One of the six plain counter pages by its template (364, 366, 439, 365, 368, 464); null for
// another id.
CSnmpOptionPage *NewCounterPage(int templateId);

class CMonitor : public CSnmpOptionView
{
    Q_OBJECT
public:
    static constexpr int kRefreshTimer = 2;
    // The sheet opens on "SNMP Counters".
    static constexpr int kFirstPage = 2;

    explicit CMonitor(QWidget *parent = nullptr);
    ~CMonitor() override;

    // Builds the sheet and its nine pages and starts timer 2 ([Timers] "2", 5000 ms by default).
    void OnInitialUpdate() override;
    // Timer 2: the page in front reads its values again, unless its session is busy.
    void OnTimer(unsigned id);
    bool IsRefreshTimerActive() const { return m_timers.isActive(kRefreshTimer); }
    CSnmpOptionPage *Page(int index) const;

    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    WindowTimers m_timers{this};
};
