// What the table-view walk benchmarks share: the document that gives a view its agent, the window
// that hears the walk end, and a timed loop of walks with the longest gap of a 10 ms timer.
#pragma once

#include "platform/doctemplate.h"
#include "snmpui/listview.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace viewwalk {

class Doc : public Document, public CDeviceDocument
{
public:
    explicit Doc(const QString &target) : m_target(target) {}
    QString GetDeviceAddress() const override { return m_target; }
    QString GetCommunity() const override { return QStringLiteral("public"); }

private:
    QString m_target;
};

// The view's parent: knows when the status pane says the walk is over.
class Frame : public QWidget, public MessageTarget
{
public:
    LRESULT windowProc(UINT msg, WPARAM, LPARAM lParam) override
    {
        if (msg == WM_SET_STATUS_TEXT && reinterpret_cast<const QString *>(lParam)->startsWith(QLatin1String("Last updated")))
            done = true;
        return 0;
    }
    bool done = false;
};

// One walk of the shown view per iteration: the first is its connection's (WM_REINIT_VIEW), each
// later one started by `again`. rate gets the rows per second; longestGap the longest gap of a 10 ms
// timer during the walks. `between`, when given, runs after each walk, untimed: a walk to compare
// with, taken turn about so that both meet the same load of the machine.
inline void timedViewWalk(benchmark::State &state, CTabListViewEx *view, Frame &frame, int expectedRows,
                          const std::function<void()> &again, double &rate, qint64 &longestGap,
                          const std::function<void()> &between = {})
{
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    int rows = 0;
    double seconds = 0;
    bool first = true;
    for (auto _ : state) {
        frame.done = false;
        const auto start = std::chrono::steady_clock::now();
        sinceTick.start();
        ticker.start();
        if (first)
            sendMessage(view, WM_REINIT_VIEW);
        else
            again();
        first = false;
        while (!frame.done || (view->GetSocket() && view->GetSocket()->IsBusy()))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ticker.stop();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        seconds += elapsed.count();
        rows = view->GetRowCount();
        if (rows != expectedRows) {
            state.SkipWithError("the view did not show every row");
            return;
        }
        if (between)
            between();
    }
    rate = double(rows) * double(state.iterations()) / seconds;
    state.counters["rows_per_s"] = rate;
}

} // namespace viewwalk
