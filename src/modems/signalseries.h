// The signal-level charts of a cable modem without their widgets: what each chart polls and shows,
// its poll period, and the (at most five) latest values it plots.
#pragma once

#include <QList>
#include <QString>
#include <QTime>
#include <optional>
#include <vector>

// Where the four charts differ.
struct CSignalChartClass
{
    QString viewClass;
    QString tabLabel;
    QString variable; // polled by get-next
    QString title;
    QString axisTitle;
    int maximum = 0;
    int minimum = 0;
    QString periodKey; // in [GRAPH-SETTINGS]
    int divisor = 1;   // 10 for the DOCSIS objects, which carry tenths of a dB(mV)
};

// The four charts, in the order of their classes.
const QList<CSignalChartClass> &SignalChartClasses();
// The row of a view class; null for another class.
const CSignalChartClass *FindSignalChartClass(const QString &viewClass);

// Poll period in seconds: 5 below 1 second, at most one day (the timer counts milliseconds in an int).
constexpr int kSignalDefaultPeriod = 5;
constexpr int kSignalMaxPeriod = 24 * 60 * 60;
int SignalChartPeriod(int configuredSeconds);
// The period of a chart's key in [GRAPH-SETTINGS] of the settings file; 5 when the key is missing.
int ReadSignalChartPeriod(const QString &key);

// At most five points, oldest first, each a value read: each answer that carries a number becomes
// the newest, labelled with the time it came, and past five the oldest goes.
class CSignalSeries
{
public:
    static constexpr int kPoints = 5;

    struct Point
    {
        double value = 0;
        QString label;
    };

    explicit CSignalSeries(int divisor = 1);

    // No point.
    void Reset();
    // The value an answer's text plots: the whole number it holds divided by the divisor; none for
    // a text that is no whole number ("NA", empty, "12abc").
    std::optional<double> ValueOf(const QString &text) const;
    // Adds the text's value as the newest point; false (and nothing changes) when it has none.
    bool AddAnswer(const QString &text, const QTime &at);
    void AddPoint(double value, const QTime &at);

    const std::vector<Point> &Points() const { return m_points; }

    // The time as a 12-hour clock without AM or PM: "03:04:05".
    static QString TimeLabel(const QTime &time);

private:
    int m_divisor;
    std::vector<Point> m_points;
};
