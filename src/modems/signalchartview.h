// The "Performance" pages of the CM window: a strip chart of one signal level of the modem, polled
// at the chart's period, showing the latest values read (at most five) with the time each came;
// the window's status line says when the last one came, or that the modem did not answer.
#pragma once

#include "modems/signalseries.h"
#include "platform/timers.h"
#include "platform/winmsg.h"
#include "device/cmentry.h"
#include "snmpui/polldataowner.h"

#include <QChartView>
#include <memory>

class QCategoryAxis;
class QChart;
class QLineSeries;
class QValueAxis;

class CSignalChartView : public QChartView, public MessageTarget, public CPollDataOwner
{
    Q_OBJECT
public:
    CSignalChartView(const CSignalChartClass &chartClass, QWidget *parent = nullptr);
    ~CSignalChartView() override;

    const CSignalChartClass &ChartClass() const { return m_class; }

    // A new poller of the chart's variable aimed at the modem, no point, the period read again and
    // the poll timer restarted. Every activation of the tab runs it.
    void OnInitialUpdate();
    // The modem the chart polls; its document's modem when the view has one.
    void SetTarget(const CCmEntry &modem);
    void Poll();

    const CSignalSeries &Series() const { return m_series; }
    int PeriodMilliseconds() const { return m_periodMs; }
    bool IsPolling() const { return m_timers.isActive(kPollTimer); }
    CPollData *Poller() const { return m_poller.get(); }
    QLineSeries *LineSeries() const { return m_line; }
    QValueAxis *ValueAxis() const { return m_axisY; }
    QCategoryAxis *TimeAxis() const { return m_axisX; }

    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    Delivery PollDelivery() const override { return Delivery::Values; }
    void OnPollValues(const QStringList &texts) override;
    void OnPollFailed(const QString &text) override;

private:
    static constexpr unsigned kPollTimer = 1;

    void BuildChart();
    void SetupChart(const QString &title, const QString &axisTitle, int maximum, int minimum, int periodSeconds);
    void ShowTitles(const QString &title, const QString &axisTitle, int maximum, int minimum);
    void ShowSeries();

    CSignalChartClass m_class;
    CSignalSeries m_series;
    CCmEntry m_modem;
    std::unique_ptr<CPollData> m_poller;
    WindowTimers m_timers;
    int m_periodMs = 0;
    QChart *m_chart = nullptr;
    QLineSeries *m_line = nullptr;
    QValueAxis *m_axisY = nullptr;
    QCategoryAxis *m_axisX = nullptr;
};

class CSignalDownChartView : public CSignalChartView
{
    Q_OBJECT
public:
    explicit CSignalDownChartView(QWidget *parent = nullptr);
};

class CSignalUpChartView : public CSignalChartView
{
    Q_OBJECT
public:
    explicit CSignalUpChartView(QWidget *parent = nullptr);
};

class CSignalSnrDownChartView : public CSignalChartView
{
    Q_OBJECT
public:
    explicit CSignalSnrDownChartView(QWidget *parent = nullptr);
};

class CSignalSnrTelcoIntDownChartView : public CSignalChartView
{
    Q_OBJECT
public:
    explicit CSignalSnrTelcoIntDownChartView(QWidget *parent = nullptr);
};

// Makes the four charts views of the configuration windows, every toolbar command disabled while
// one is shown.
void RegisterSignalCharts();
