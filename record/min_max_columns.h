#pragma once
// What one register's line needs to be drawn at a given width: per pixel column the smallest and
// largest reading, and the first and last, so a day of ticks draws as fast as a few hundred and no
// peak is lost however far the view is zoomed out.
#include <cstddef>
#include <optional>
#include <vector>

#include "record/trend_store.h"

namespace kvb {

// A stretch of the time axis, in seconds since the start; first < last.
struct TimeWindow {
    double first = 0.0;
    double last = 1.0;
    bool operator==(const TimeWindow&) const = default;
};

struct TrendPoint {
    double seconds;
    double value;
    bool operator==(const TrendPoint&) const = default;
};

struct PixelColumn {
    int x;  // 0 .. pixels - 1
    double minimum;
    double maximum;
    double first;  // the column's first reading
    double last;   // and its last
    // A line joins the reading drawn before (the previous column's last, or `before`) to `first`:
    // no failed read lies between them.
    bool joinsPrevious;
    bool operator==(const PixelColumn&) const = default;
};

struct ColumnLine {
    // The reading just before the window, when it is a number, to draw the line in from the edge.
    std::optional<TrendPoint> before;
    std::vector<PixelColumn> columns;
    // The reading just after the window, when a line joins it to the last one drawn.
    std::optional<TrendPoint> after;
};

// The pixel column of a time inside `window`: 0 at `first`, pixels - 1 at `last`.
int PixelColumnOf(double seconds, const TimeWindow& window, int pixels);

// The line of each register, in the order of the store's registers, for the readings within
// `window` (both ends included), `pixels` columns wide. Failed reads, texts and readings that are
// no finite number are not drawn and break the line. The ticks are walked once for all registers.
std::vector<ColumnLine> MinMaxColumns(const TrendStore& store, const TimeWindow& window, int pixels);

}  // namespace kvb
