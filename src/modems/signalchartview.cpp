#include "modems/signalchartview.h"

#include "modems/cmdoc.h"
#include "shell/tvmconfigfrm.h"
#include "snmpui/snmpformview.h"
#include "snmpui/uiseams.h"

#include <QCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QLoggingCategory>
#include <QValueAxis>

Q_LOGGING_CATEGORY(lcChart, "tovapp.chart")

namespace {

QFont sized(QFont font, int pointSize)
{
    font.setPointSize(pointSize);
    return font;
}

} // namespace

CSignalChartView::CSignalChartView(const CSignalChartClass &chartClass, QWidget *parent)
    : QChartView(parent), m_class(chartClass), m_series(chartClass.divisor), m_timers(this)
{
    setWindowTitle(m_class.tabLabel);
    BuildChart();
}

CSignalChartView::~CSignalChartView() = default;

void CSignalChartView::BuildChart()
{
    m_chart = new QChart;
    m_chart->setBackgroundBrush(QColor(255, 255, 0));
    m_chart->setBackgroundPen(QPen(Qt::black));
    m_chart->setPlotAreaBackgroundBrush(Qt::white);
    m_chart->setPlotAreaBackgroundPen(QPen(Qt::black));
    m_chart->setPlotAreaBackgroundVisible(true);
    m_chart->legend()->hide();

    m_line = new QLineSeries(m_chart);
    m_line->setColor(QColor(0, 0, 255));
    m_line->setPointsVisible(true);
    m_chart->addSeries(m_line);

    m_axisX = new QCategoryAxis(m_chart);
    m_axisX->setTitleText(QStringLiteral("Time "));
    m_axisX->setTitleFont(sized(m_axisX->titleFont(), 11));
    m_axisY = new QValueAxis(m_chart);
    m_chart->addAxis(m_axisX, Qt::AlignBottom);
    m_chart->addAxis(m_axisY, Qt::AlignLeft);
    m_line->attachAxis(m_axisX);
    m_line->attachAxis(m_axisY);

    ShowTitles(m_class.title, m_class.axisTitle, m_class.maximum, m_class.minimum);
    ShowSeries();
    // The view lets go of the chart it started with.
    std::unique_ptr<QChart> first(chart());
    setChart(m_chart);
}

void CSignalChartView::SetupChart(const QString &title, const QString &axisTitle, int maximum, int minimum,
                                  int periodSeconds)
{
    ShowTitles(title, axisTitle, maximum, minimum);
    m_periodMs = SignalChartPeriod(periodSeconds) * 1000;
    m_timers.setTimer(kPollTimer, m_periodMs);
}

void CSignalChartView::ShowTitles(const QString &title, const QString &axisTitle, int maximum, int minimum)
{
    m_axisY->setTitleText(axisTitle);
    m_axisY->setTitleBrush(QColor(0, 0, 0));
    m_axisY->setTitleFont(sized(m_axisY->titleFont(), 11));
    m_chart->setTitle(title);
    m_chart->setTitleBrush(QColor(0, 255, 0));
    m_chart->setTitleFont(sized(m_chart->titleFont(), 13));
    m_axisY->setRange(minimum, maximum);
}

void CSignalChartView::SetTarget(const CCmEntry &modem)
{
    m_modem = modem;
    if (m_poller)
        ::SetTarget(*m_poller, modem);
}

void CSignalChartView::OnInitialUpdate()
{
    m_poller = std::make_unique<CPollData>(this);
    CIniContentsContainer items;
    if (items.Load({m_class.variable}, QStringLiteral("Object-Id"), QStringLiteral("Tabbed-Window-Id"), -1)) {
        // The chart converts the agent's number itself, whatever a page shows of the same object.
        items.SetPlainValues();
        m_poller->AddItems(items, 0);
    } else {
        qCDebug(lcChart) << "no variable to poll for" << m_class.viewClass;
    }
    // The modem the window was opened for, with the communities of its entry.
    if (const auto *doc = qobject_cast<const CCmDoc *>(FindDocumentOf(this)))
        m_modem = doc->GetCm();
    SetTarget(m_modem);
    m_series.Reset();
    ShowSeries();
    // Nothing is read yet: what the line said came from another page.
    SendStatusText(this, 0, QString());
    SetupChart(m_class.title, m_class.axisTitle, m_class.maximum, m_class.minimum,
               ReadSignalChartPeriod(m_class.periodKey));
}

void CSignalChartView::Poll()
{
    if (m_poller)
        m_poller->Poll();
}

void CSignalChartView::OnPollValues(const QStringList &texts)
{
    // An answer without a number (an error text, "NA" for a value of another column) adds nothing.
    const QTime now = QTime::currentTime();
    if (texts.isEmpty() || !m_series.AddAnswer(texts.first(), now))
        return;
    ShowSeries();
    SendStatusText(this, 0, QStringLiteral("Last updated at ") + StatusTime(now));
}

void CSignalChartView::OnPollFailed(const QString &text)
{
    // The chart keeps what it read; the line says why nothing new comes.
    SendStatusText(this, 0, StatusLine(text));
}

void CSignalChartView::ShowSeries()
{
    const auto &points = m_series.Points();
    QList<QPointF> xy;
    for (std::size_t i = 0; i < points.size(); ++i)
        xy << QPointF(double(i), points[i].value);
    m_line->replace(xy);

    // A category axis takes each label once; points that came within one second share theirs, so
    // a later one gets invisible zero-width spaces. A position without a point keeps its place (and
    // its grid line) with a blank label of its own.
    for (const QString &label : m_axisX->categoriesLabels())
        m_axisX->remove(label);
    m_axisX->setStartValue(-0.5);
    QStringList labels;
    for (int i = 0; i < CSignalSeries::kPoints; ++i) {
        QString label = std::size_t(i) < points.size() ? points[std::size_t(i)].label : QString(i + 1, QChar(0x00A0));
        while (labels.contains(label))
            label += QChar(0x200B);
        labels << label;
        m_axisX->append(label, i + 0.5);
    }
    m_axisX->setRange(-0.5, CSignalSeries::kPoints - 0.5);
    viewport()->update();
}

LRESULT CSignalChartView::windowProc(UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_REINIT_VIEW:
        OnInitialUpdate();
        return 1;
    case WM_TIMER:
        if (wParam == kPollTimer)
            Poll();
        return 0;
    default:
        return 0;
    }
}

CSignalDownChartView::CSignalDownChartView(QWidget *parent)
    : CSignalChartView(*FindSignalChartClass(QStringLiteral("CSignalDownChartView")), parent)
{
}

CSignalUpChartView::CSignalUpChartView(QWidget *parent)
    : CSignalChartView(*FindSignalChartClass(QStringLiteral("CSignalUpChartView")), parent)
{
}

CSignalSnrDownChartView::CSignalSnrDownChartView(QWidget *parent)
    : CSignalChartView(*FindSignalChartClass(QStringLiteral("CSignalSnrDownChartView")), parent)
{
}

CSignalSnrTelcoIntDownChartView::CSignalSnrTelcoIntDownChartView(QWidget *parent)
    : CSignalChartView(*FindSignalChartClass(QStringLiteral("CSignalSnrTelcoIntDownChartView")), parent)
{
}

namespace {
template <class Chart>
void registerChart(const char *viewClass)
{
    CTVMConfigFrame::SetViewMaker(QString::fromLatin1(viewClass), [](QWidget *parent) { return new Chart(parent); });
}
} // namespace

void RegisterSignalCharts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerChart<CSignalDownChartView>("CSignalDownChartView");
    registerChart<CSignalUpChartView>("CSignalUpChartView");
    registerChart<CSignalSnrDownChartView>("CSignalSnrDownChartView");
    registerChart<CSignalSnrTelcoIntDownChartView>("CSignalSnrTelcoIntDownChartView");
    // The toolbar's commands reach no chart: all disabled, none acts, and a chart never holds a
    // window open.
    CTVMConfigFrame::ViewRouter charts;
    charts.command = [](QWidget *view, int) { return qobject_cast<CSignalChartView *>(view) != nullptr; };
    charts.enabled = [](QWidget *view, int) { return qobject_cast<CSignalChartView *>(view) ? 0 : -1; };
    charts.askToSet = [](QWidget *view) { return qobject_cast<CSignalChartView *>(view) ? 0 : -1; };
    CTVMConfigFrame::AddViewRouter(charts);
}
