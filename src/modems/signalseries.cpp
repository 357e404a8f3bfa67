/*
 * Holds the table of the four signal charts, finds a row by view class, clamps and reads each
 * chart's poll period from the settings, and keeps a chart's rolling five points. A chart's
 * divisor goes into its CSignalSeries, which turns each answer's text into a value and stamps it
 * with a 12-hour time label.
 */
#include "modems/signalseries.h"

#include "comm/utility.h"
#include "platform/profile.h"

#include <algorithm>

const QList<CSignalChartClass> &SignalChartClasses()
{
    // Built once on first call; FindSignalChartClass hands out pointers into this list, which stay
    // valid because it is never changed.
    static const QList<CSignalChartClass> classes = {
        {"CSignalDownChartView", "Downstream Signal Level", "docsCmIfDownChannelPower", "Downstream Signal Level",
         "Signal Level - dBmV", 30, -30, "downSignalRate", 10},
        {"CSignalUpChartView", "Upstream Signal Level", "docsCmIfUpChannelPower", "Upstream Signal Level",
         "Signal Level - dBmV", 65, 0, "upstreamSignalRate", 10},
        {"CSignalSnrDownChartView", "Downstream SNR", "docsCmIfSigQSignalNoise", "Downstream SNR Level", "SNR - dB",
         40, 0, "downSNRRate", 10},
        // The telco-return internal modem reports its SNR in whole dB.
        {"CSignalSnrTelcoIntDownChartView", "Downstream SNR - Telco Return Internal Modem ", "docsCmIntTelcoSnr",
         "Downstream SNR Level", "SNR - dB", 40, 0, "downSNRTelcoIntRate", 1},
    };
    return classes;
}

const CSignalChartClass *FindSignalChartClass(const QString &viewClass)
{
    const QList<CSignalChartClass> &classes = SignalChartClasses();
    const auto it = std::find_if(classes.begin(), classes.end(),
                                 [&](const CSignalChartClass &c) { return c.viewClass == viewClass; });
    return it == classes.end() ? nullptr : &*it;
}

int SignalChartPeriod(int configuredSeconds)
{
    // Zero or negative falls back to 5 seconds; larger values cap at one day, e.g. 100000 gives
    // 86400 and 30 stays 30.
    if (configuredSeconds < 1)
        return kSignalDefaultPeriod;
    return std::min(configuredSeconds, kSignalMaxPeriod);
}

int ReadSignalChartPeriod(const QString &key)
{
    return SignalChartPeriod(
        profile::readInt(SettingsPath(), QStringLiteral("GRAPH-SETTINGS"), key, kSignalDefaultPeriod));
}

CSignalSeries::CSignalSeries(int divisor) : m_divisor(divisor < 1 ? 1 : divisor) {}

void CSignalSeries::Reset()
{
    m_points.clear();
}

std::optional<double> CSignalSeries::ValueOf(const QString &text) const
{
    bool ok = false;
    // Surrounding blanks are allowed, fractions are not: " -125 " with divisor 10 plots -12.5,
    // while "12.5" gives no value.
    const qlonglong number = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return m_divisor == 1 ? double(number) : double(number) / double(m_divisor);
}

bool CSignalSeries::AddAnswer(const QString &text, const QTime &at)
{
    const std::optional<double> value = ValueOf(text);
    if (!value)
        return false;
    AddPoint(*value, at);
    return true;
}

void CSignalSeries::AddPoint(double value, const QTime &at)
{
    // Once five points are held, the sixth pushes out the oldest, so the vector stays in time
    // order.
    if (m_points.size() == std::size_t(kPoints))
        m_points.erase(m_points.begin());
    m_points.push_back(Point{value, TimeLabel(at)});
}

QString CSignalSeries::TimeLabel(const QTime &time)
{
    // 13:04:05 becomes "01:04:05" and 00:30:00 becomes "12:30:00", since hour 0 shows as 12.
    const int hour = time.hour() % 12;
    return QStringLiteral("%1:%2:%3")
        .arg(hour == 0 ? 12 : hour, 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'));
}
