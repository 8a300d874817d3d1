#pragma once
// Where the trend view puts its axis marks and what they say: round steps (1, 2, 5 times a power
// of ten; whole minutes and hours on the time axis), numbers with a decimal comma.
#include <QString>
#include <vector>

namespace kvb {

struct AxisMarks {
    double step = 1.0;
    std::vector<double> positions;  // ascending, within the range
};

// About `wanted` marks between `low` and `high` (low < high) on a round step.
AxisMarks ValueAxisMarks(double low, double high, int wanted);
// The same for seconds since the start: below a second 1, 2, 5 steps; above, 1, 2, 5, 10, 15 and
// 30 seconds, minutes, hours.
AxisMarks TimeAxisMarks(double low, double high, int wanted);

// A mark's value with as many decimals as the step needs, decimal comma, no "-0".
QString ValueMarkText(double value, double step);
// Seconds since the start as "m:ss" or "h:mm:ss", with the fraction the step needs: "1:02,5".
QString TimeMarkText(double seconds, double step);

}  // namespace kvb
