/*
 * Checks that MinMaxColumns reduces each register's ticks in a TrendStore to one PixelColumn per
 * occupied x, each with its minimum, maximum, first and last reading and a joinsPrevious flag,
 * plus optional before and after neighbours lying outside the window. StoreOf builds one-register
 * stores from TrendPoints, and Oracle recomputes the extremes by brute force through
 * PixelColumnOf. The randomized test compares the two over several windows and pixel widths. The
 * remaining tests pin down column edges, first and last in time order, line breaks at failed
 * reads, and requests that draw nothing.
 */
#include "record/min_max_columns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

namespace kvb {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A NaN value in a point becomes a failed read (monostate), not a stored number. Every tick gets
// wall time 0, because only the seconds matter to the columns.
TrendStore StoreOf(const std::vector<TrendPoint>& points) {
    TrendStore store(std::vector<RecordedRegister>{{"A", "1"}});
    for (const TrendPoint& p : points) {
        const Reading reading = std::isnan(p.value) ? Reading(std::monostate{}) : Reading(p.value);
        store.Append({0, p.seconds}, std::span<const Reading>(&reading, 1));
    }
    return store;
}

// The brute-force answer: every reading in the window put into its pixel column one by one.
struct Extremes {
    // Starting at plus and minus infinity lets the first reading of a column become both its
    // minimum and its maximum through std::min and std::max.
    double minimum = std::numeric_limits<double>::infinity();
    double maximum = -std::numeric_limits<double>::infinity();
};

std::map<int, Extremes> Oracle(const std::vector<TrendPoint>& points, const TimeWindow& window, int pixels) {
    std::map<int, Extremes> columns;
    for (const TrendPoint& p : points) {
        // The window is closed at both ends, and only finite values count. The values here are NaN
        // or finite, so this drops the failed reads. Using PixelColumnOf keeps the oracle on the
        // same column mapping, so only the min/max reduction is under test.
        if (p.seconds < window.first || p.seconds > window.last || !std::isfinite(p.value)) continue;
        Extremes& e = columns[PixelColumnOf(p.seconds, window, pixels)];
        e.minimum = std::min(e.minimum, p.value);
        e.maximum = std::max(e.maximum, p.value);
    }
    return columns;
}

// Three registers, each with its own readings and failed reads, walked together.
TEST(MinMaxColumns, KeepsEveryMinimumAndMaximumOfRandomRuns) {
    constexpr std::size_t kRegisters = 3;
    // The fixed seed makes every run repeatable, so a failing run number can be reproduced.
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> value(-1000.0, 1000.0);
    std::uniform_real_distribution<double> step(0.0, 0.2);
    std::bernoulli_distribution hole(0.05);
    std::bernoulli_distribution spike(0.01);
    for (int run = 0; run < 20; ++run) {
        std::vector<std::vector<TrendPoint>> points(kRegisters);
        TrendStore store(std::vector<RecordedRegister>(kRegisters, RecordedRegister{"R", "1"}));
        double seconds = 0.0;
        // Between 1 and 10000 ticks per run.
        const int count = 1 + static_cast<int>(random() % 10000);
        for (int i = 0; i < count; ++i) {
            seconds += step(random);  // steps of 0 too: ticks sharing a time
            std::vector<Reading> readings;
            for (std::size_t reg = 0; reg < kRegisters; ++reg) {
                // Roughly 5% of readings are failed reads. A 1% spike scales a value up to about
                // ±1e9, so extremes far from their neighbours must still survive the reduction.
                const double v = hole(random) ? kNaN : value(random) * (spike(random) ? 1e6 : 1.0);
                points[reg].push_back({seconds, v});
                readings.push_back(std::isnan(v) ? Reading(std::monostate{}) : Reading(v));
            }
            store.Append({0, seconds}, readings);
        }
        const double span = seconds;
        // The windows are the whole span, a slice of 1% of it, a window reaching 5 s past both
        // ends, and a window one microsecond wide that holds at most a few ticks.
        const TimeWindow windows[] = {{0.0, span}, {span * 0.3, span * 0.31}, {-5.0, span + 5.0},
                                      {span * 0.5, span * 0.5 + 1e-6}};
        for (const TimeWindow& window : windows) {
            // One pixel puts every tick into column 0, while 1920 spreads them thinly.
            for (int pixels : {1, 7, 640, 1920}) {
                const std::vector<ColumnLine> lines = MinMaxColumns(store, window, pixels);
                ASSERT_EQ(lines.size(), kRegisters);
                for (std::size_t reg = 0; reg < kRegisters; ++reg) {
                    std::map<int, Extremes> got;
                    int lastX = -1;
                    for (const PixelColumn& column : lines[reg].columns) {
                        // Columns must come strictly increasing in x, so no x appears twice.
                        ASSERT_GT(column.x, lastX) << "columns in order, one per x";
                        lastX = column.x;
                        got[column.x] = {column.minimum, column.maximum};
                        // First and last are real readings of the column, so each must lie within
                        // its minimum and maximum.
                        ASSERT_LE(column.minimum, column.first);
                        ASSERT_LE(column.first, column.maximum);
                        ASSERT_LE(column.minimum, column.last);
                        ASSERT_LE(column.last, column.maximum);
                    }
                    const std::map<int, Extremes> want = Oracle(points[reg], window, pixels);
                    // Equal sizes mean no empty column was emitted and no occupied one was
                    // dropped.
                    ASSERT_EQ(got.size(), want.size()) << "run " << run << " pixels " << pixels;
                    for (const auto& [x, e] : want) {
                        // Exact equality holds because the extremes are picked from the readings,
                        // with no arithmetic on them.
                        ASSERT_EQ(got[x].minimum, e.minimum) << "run " << run << " x " << x;
                        ASSERT_EQ(got[x].maximum, e.maximum) << "run " << run << " x " << x;
                    }
                }
            }
        }
    }
}

TEST(MinMaxColumns, PixelColumnsCoverTheWindowEdgeToEdge) {
    const TimeWindow window{10.0, 20.0};
    // With 100 pixels over 10 s, each column is 0.1 s wide. 10.0999 gives 0.999 and falls in
    // column 0, 10.15 gives 1.5 and falls in column 1. The window end 20.0 would give 100 and is
    // kept in the last column, 99.
    EXPECT_EQ(PixelColumnOf(10.0, window, 100), 0);
    EXPECT_EQ(PixelColumnOf(10.0999, window, 100), 0);
    EXPECT_EQ(PixelColumnOf(10.15, window, 100), 1);
    EXPECT_EQ(PixelColumnOf(19.99, window, 100), 99);
    EXPECT_EQ(PixelColumnOf(20.0, window, 100), 99);
}

TEST(MinMaxColumns, FirstAndLastFollowTimeOrder) {
    // With window 0..1 and 2 pixels, the ticks at 0 to 0.3 fall in column 0 and the tick at 1.0
    // falls in column 1. The expected fields here are x, minimum, maximum, first, last,
    // joinsPrevious. Column 0 has min 1, max 9, first 5 and last 4, and joins nothing because no
    // tick precedes the window. Column 1 joins because no failed read lies between the two
    // columns.
    const TrendStore store = StoreOf({{0.0, 5}, {0.1, 9}, {0.2, 1}, {0.3, 4}, {1.0, 7}});
    const ColumnLine line = MinMaxColumns(store, {0.0, 1.0}, 2)[0];
    ASSERT_EQ(line.columns.size(), 2u);
    EXPECT_EQ(line.columns[0], (PixelColumn{0, 1, 9, 5, 4, false}));
    EXPECT_EQ(line.columns[1], (PixelColumn{1, 7, 7, 7, 7, true}));
}

// One scenario: the points of a single register, the window, and the expected before, joins and
// after.
struct JoinCase {
    const char* name;
    std::vector<TrendPoint> points;
    TimeWindow window;
    bool hasBefore;
    std::vector<bool> joins;  // joinsPrevious of each column
    bool hasAfter;
};

TEST(MinMaxColumns, FailedReadsBreakTheLineAndNeighboursOutsideJoinIt) {
    // With 4 pixels over 0..4, a point at t lands in column t. Over 1..3 the columns are half a
    // second wide. A failed read between two readings breaks the line. Once a failed read is the
    // last tick inside the window, the neighbour after it is dropped even though a real reading
    // follows.
    const JoinCase cases[] = {
        {"all inside", {{1, 1}, {2, 2}, {3, 3}}, {0, 4}, false, {false, true, true}, false},
        {"neighbours both sides", {{0, 1}, {2, 2}, {4, 3}}, {1, 3}, true, {true}, true},
        {"a hole inside breaks", {{1, 1}, {2, kNaN}, {3, 3}}, {0, 4}, false, {false, false}, false},
        {"hole before the window", {{0, kNaN}, {2, 2}, {4, 3}}, {1, 3}, false, {false}, true},
        {"hole after the window", {{0, 1}, {2, 2}, {4, kNaN}}, {1, 3}, true, {true}, false},
        {"hole last in the window", {{0, 1}, {2, 2}, {2.5, kNaN}, {4, 3}}, {1, 3}, true, {true}, false},
        {"nothing inside, passes through", {{0, 1}, {4, 3}}, {1, 3}, true, {}, true},
        {"only a hole inside", {{0, 1}, {2, kNaN}, {4, 3}}, {1, 3}, true, {}, false},
    };
    for (const JoinCase& c : cases) {
        // MinMaxColumns returns one ColumnLine per register, and these stores have one.
        const ColumnLine line = MinMaxColumns(StoreOf(c.points), c.window, 4)[0];
        EXPECT_EQ(line.before.has_value(), c.hasBefore) << c.name;
        EXPECT_EQ(line.after.has_value(), c.hasAfter) << c.name;
        std::vector<bool> joins;
        for (const PixelColumn& column : line.columns) joins.push_back(column.joinsPrevious);
        EXPECT_EQ(joins, c.joins) << c.name;
    }
}

// Zero pixels, a zero-width window and a store without ticks each still give one line, with no
// columns. A store without registers gives no lines at all.
TEST(MinMaxColumns, NothingToDrawForEmptyOrImpossibleRequests) {
    const TrendStore store = StoreOf({{0, 1}, {1, 2}});
    EXPECT_TRUE(MinMaxColumns(store, {0, 1}, 0)[0].columns.empty());
    EXPECT_TRUE(MinMaxColumns(store, {1, 1}, 100)[0].columns.empty());
    EXPECT_TRUE(MinMaxColumns(StoreOf({}), {0, 1}, 100)[0].columns.empty());
    EXPECT_TRUE(MinMaxColumns(TrendStore(std::vector<RecordedRegister>{}), {0, 1}, 100).empty());
}

}  // namespace
}  // namespace kvb
