/*
 * Reduces a store's ticks inside a time window to at most one column per pixel for each register.
 * MinMaxColumns walks the ticks once, maps each tick's time to a column, and hands every
 * register's number to that register's ColumnGatherer. The gatherer widens the current column or
 * starts a new one, remembering whether a non-finite reading broke the line. The ticks just
 * outside the window become `before` and `after`, so the line can be drawn in from the edges.
 */
#include "record/min_max_columns.h"

#include <algorithm>
#include <cmath>

namespace kvb {

namespace {

// The readings of one register walked in time order, gathered into columns.
class ColumnGatherer {
public:
    // Starts as drawn when a `before` point exists, so the first column joins it.
    explicit ColumnGatherer(ColumnLine& line) : line_(line), lastDrawn_(line.before.has_value()) {}

    void Add(int x, double value) {
        // A failed read or a text arrives as NaN; it draws nothing, but the next new column will
        // not join the one before.
        if (!std::isfinite(value)) {
            broken_ = true;
            return;
        }
        std::vector<PixelColumn>& columns = line_.columns;
        if (!columns.empty() && columns.back().x == x) {
            PixelColumn& column = columns.back();
            column.minimum = std::min(column.minimum, value);
            column.maximum = std::max(column.maximum, value);
            column.last = value;
            // A gap inside one column does not show: the column is drawn as one stroke.
        } else {
            // The new column joins the previous only when the last reading was drawn and no
            // non-finite reading came after it.
            columns.push_back({x, value, value, value, value, lastDrawn_ && !broken_});
        }
        lastDrawn_ = true;
        broken_ = false;
    }

    bool JoinsNext() const { return lastDrawn_ && !broken_; }

private:
    ColumnLine& line_;
    bool lastDrawn_;
    bool broken_ = false;
};

}  // namespace

namespace {

// For example, a 10 s window across 500 pixels gives 50 pixels per second.
double PixelsPerSecond(const TimeWindow& window, int pixels) { return pixels / (window.last - window.first); }

int ColumnAt(double seconds, const TimeWindow& window, double pixelsPerSecond, int pixels) {
    const double x = std::floor((seconds - window.first) * pixelsPerSecond);
    // With 50 px/s from 0 s, 3.02 s lands in column 151, and the window's last second (500) is
    // clamped to 499.
    return static_cast<int>(std::clamp(x, 0.0, static_cast<double>(pixels - 1)));
}

}  // namespace

int PixelColumnOf(double seconds, const TimeWindow& window, int pixels) {
    return ColumnAt(seconds, window, PixelsPerSecond(window, pixels), pixels);
}

std::vector<ColumnLine> MinMaxColumns(const TrendStore& store, const TimeWindow& window, int pixels) {
    const std::size_t registers = store.RegisterCount();
    std::vector<ColumnLine> lines(registers);
    // With no width, or a window that is empty, reversed or NaN, each register gets an empty line.
    if (pixels <= 0 || !(window.first < window.last)) return lines;

    std::vector<double> numbers(registers);
    const std::size_t begin = store.FirstTickAtOrAfter(window.first);
    // Tick begin - 1 is the last tick before the window; it becomes `before` only when its reading
    // is finite.
    if (begin > 0) {
        store.NumbersAt(begin - 1, numbers);
        for (std::size_t reg = 0; reg < registers; ++reg)
            if (std::isfinite(numbers[reg])) lines[reg].before = TrendPoint{store.SecondsAt(begin - 1), numbers[reg]};
    }

    // Each gatherer holds a reference into `lines`, which must not be resized while the gatherers
    // live.
    std::vector<ColumnGatherer> gatherers(lines.begin(), lines.end());
    const double pixelsPerSecond = PixelsPerSecond(window, pixels);
    std::size_t end = begin;
    for (; end < store.TickCount(); ++end) {
        const double seconds = store.SecondsAt(end);
        // Ticks are in time order, so the first one past the window ends the walk.
        if (seconds > window.last) break;
        const int x = ColumnAt(seconds, window, pixelsPerSecond, pixels);
        store.NumbersAt(end, numbers);
        for (std::size_t reg = 0; reg < registers; ++reg) gatherers[reg].Add(x, numbers[reg]);
    }

    // Tick `end` is the first one after the window; it becomes `after` only for a line still
    // unbroken at its end.
    if (end < store.TickCount()) {
        store.NumbersAt(end, numbers);
        for (std::size_t reg = 0; reg < registers; ++reg)
            if (gatherers[reg].JoinsNext() && std::isfinite(numbers[reg]))
                lines[reg].after = TrendPoint{store.SecondsAt(end), numbers[reg]};
    }
    return lines;
}

}  // namespace kvb
