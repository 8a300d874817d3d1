/*
 * Picks round steps for the trend view's axis marks and writes their labels with a decimal comma.
 * A rough step, the range divided by the wanted count, is rounded up to 1, 2 or 5 times a power of
 * ten, or on the time axis to a table of clock-friendly seconds. MarksOnStep then places marks on
 * whole multiples of that step, and each label takes its number of decimals from the step.
 */
#include "ui/trend_axes.h"

#include <algorithm>
#include <cmath>

namespace kvb {

namespace {

// Keeps a runaway range from asking for millions of marks.
constexpr int kMostMarks = 1000;

// Rounds up. For 0.37 the power is 0.1, and 0.5 is the first of 0.1, 0.2 and 0.5 that is not below
// 0.37. For 7, none of 1, 2 and 5 reaches it, so the result is 10.
double RoundDecimalStep(double rough) {
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0})
        if (factor * power >= rough) return factor * power;
    return 10.0 * power;
}

double RoundTimeStep(double rough) {
    if (rough <= 1.0) return RoundDecimalStep(rough);
    static const double kSteps[] = {1,   2,    5,    10,   15,    30,    60,    120,   300,
                                    600, 900,  1800, 3600, 7200,  10800, 21600, 43200, 86400};
    for (double step : kSteps)
        if (step >= rough) return step;
    // Beyond a day, steps are whole days rounded the decimal way: 200000 s is 2.31 days, which
    // gives 5 days, or 432000 s.
    return 86400.0 * RoundDecimalStep(rough / 86400.0);
}

AxisMarks MarksOnStep(double low, double high, double step) {
    AxisMarks marks{step, {}};
    if (!(step > 0) || !std::isfinite(low) || !std::isfinite(high)) return marks;
    // Marks start at the first multiple at or above low: low 0.3, high 1.2 and step 0.5 give 0.5
    // and 1.0.
    for (double i = std::ceil(low / step); i * step <= high && marks.positions.size() < kMostMarks; ++i)
        marks.positions.push_back(i * step);
    return marks;
}

int DecimalsFor(double step) {
    if (step >= 1.0) return 0;
    // The small subtraction keeps an exact power of ten such as 0.001 at 3 decimals, not 4.
    return std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 9);
}

QString WithComma(QString text) { return text.replace(QLatin1Char('.'), QLatin1Char(',')); }

}  // namespace

AxisMarks ValueAxisMarks(double low, double high, int wanted) {
    return MarksOnStep(low, high, RoundDecimalStep((high - low) / std::max(wanted, 1)));
}

AxisMarks TimeAxisMarks(double low, double high, int wanted) {
    return MarksOnStep(low, high, RoundTimeStep((high - low) / std::max(wanted, 1)));
}

QString ValueMarkText(double value, double step) {
    const int decimals = DecimalsFor(step);
    // Marks sit on whole steps; a value a rounding error off zero is zero.
    if (std::abs(value) < step * 1e-6) value = 0.0;
    return WithComma(QString::number(value, 'f', decimals));
}

QString TimeMarkText(double seconds, double step) {
    const int decimals = DecimalsFor(step);
    const double scale = std::pow(10.0, decimals);
    // The value is rounded once, in units of the last decimal, and then split, so 59.96 with one
    // decimal becomes 600 tenths and reads "1:00,0".
    const long long units = std::llround(std::abs(seconds) * scale);
    const long long whole = units / static_cast<long long>(scale);
    const long long fraction = units % static_cast<long long>(scale);
    const long long hours = whole / 3600;
    const long long minutes = whole / 60 % 60;
    const long long secs = whole % 60;
    // The minus sign is added only when the value does not round to zero.
    QString text = seconds < 0 && units != 0 ? QStringLiteral("-") : QString();
    // Hours appear only from one hour up, and the minutes are then padded: 3725 s reads "1:02:05".
    if (hours > 0) text += QStringLiteral("%1:%2").arg(hours).arg(minutes, 2, 10, QLatin1Char('0'));
    else text += QString::number(minutes);
    text += QStringLiteral(":%1").arg(secs, 2, 10, QLatin1Char('0'));
    if (decimals > 0) text += QStringLiteral(",%1").arg(fraction, decimals, 10, QLatin1Char('0'));
    return text;
}

}  // namespace kvb
