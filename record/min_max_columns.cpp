#include "record/min_max_columns.h"

#include <algorithm>
#include <cmath>

namespace kvb {

namespace {

// The readings of one register walked in time order, gathered into columns.
class ColumnGatherer {
public:
    explicit ColumnGatherer(ColumnLine& line) : line_(line), lastDrawn_(line.before.has_value()) {}

    void Add(int x, double value) {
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

double PixelsPerSecond(const TimeWindow& window, int pixels) { return pixels / (window.last - window.first); }

int ColumnAt(double seconds, const TimeWindow& window, double pixelsPerSecond, int pixels) {
    const double x = std::floor((seconds - window.first) * pixelsPerSecond);
    return static_cast<int>(std::clamp(x, 0.0, static_cast<double>(pixels - 1)));
}

}  // namespace

int PixelColumnOf(double seconds, const TimeWindow& window, int pixels) {
    return ColumnAt(seconds, window, PixelsPerSecond(window, pixels), pixels);
}

ColumnLine MinMaxColumns(const TrendStore& store, std::size_t reg, const TimeWindow& window, int pixels) {
    ColumnLine line;
    if (pixels <= 0 || !(window.first < window.last) || reg >= store.RegisterCount()) return line;

    const std::size_t begin = store.FirstTickAtOrAfter(window.first);
    std::size_t end = begin;
    if (begin > 0) {
        const double value = store.NumberAt(begin - 1, reg);
        if (std::isfinite(value)) line.before = TrendPoint{store.SecondsAt(begin - 1), value};
    }

    ColumnGatherer gatherer(line);
    const double pixelsPerSecond = PixelsPerSecond(window, pixels);
    for (; end < store.TickCount(); ++end) {
        const double seconds = store.SecondsAt(end);
        if (seconds > window.last) break;
        gatherer.Add(ColumnAt(seconds, window, pixelsPerSecond, pixels), store.NumberAt(end, reg));
    }

    if (end < store.TickCount() && gatherer.JoinsNext()) {
        const double value = store.NumberAt(end, reg);
        if (std::isfinite(value)) line.after = TrendPoint{store.SecondsAt(end), value};
    }
    return line;
}

}  // namespace kvb
