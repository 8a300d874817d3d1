/*
 * Checks CalibrationStats, which collects readings through Add and reports their count, mean,
 * sample standard deviation (divided by n - 1) and spread (maximum minus minimum). An empty or
 * single-reading run reports zeros where there is no spread. NaN and infinities are skipped
 * without being counted. Reset starts a new run with nothing carried over. The table cases and the
 * long run check accuracy when the values are large and close together.
 */
#include "ui/calibration_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace kvb {
namespace {

struct StatsCase {
    const char* name;
    std::vector<double> readings;
    long long count;
    double mean;
    double stdDev;
    double spread;
    // Names the case in test listings instead of a byte dump.
    friend void PrintTo(const StatsCase& c, std::ostream* os) { *os << c.name; }
};

class CalibrationStatsTable : public ::testing::TestWithParam<StatsCase> {};

TEST_P(CalibrationStatsTable, SummarisesTheReadings) {
    const StatsCase& c = GetParam();
    CalibrationStats stats;
    for (double reading : c.readings) stats.Add(reading);
    EXPECT_EQ(stats.Count(), c.count);
    EXPECT_NEAR(stats.Mean(), c.mean, 1e-9);
    EXPECT_NEAR(stats.StdDev(), c.stdDev, 1e-9);
    EXPECT_NEAR(stats.Spread(), c.spread, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, CalibrationStatsTable,
    ::testing::Values(
        StatsCase{"none", {}, 0, 0.0, 0.0, 0.0},
        StatsCase{"one", {5}, 1, 5.0, 0.0, 0.0},
        StatsCase{"two", {1, 2}, 2, 1.5, std::sqrt(0.5), 1.0},
        StatsCase{"all_equal", {100, 100, 100}, 3, 100.0, 0.0, 0.0},
        StatsCase{"textbook", {2, 4, 4, 4, 5, 5, 7, 9}, 8, 5.0, std::sqrt(32.0 / 7.0), 7.0},
        StatsCase{"negative", {-3, -1}, 2, -2.0, std::sqrt(2.0), 2.0},
        StatsCase{"across_zero", {-10, 10}, 2, 0.0, std::sqrt(200.0), 20.0},
        // Large close values: sums of squares would cancel to garbage here.
        StatsCase{"large_offset", {1e9 + 4, 1e9 + 7, 1e9 + 13, 1e9 + 16}, 4, 1e9 + 10, std::sqrt(30.0), 12.0},
        StatsCase{"not_finite_ignored",
                  {1, std::numeric_limits<double>::quiet_NaN(), 3, std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()},
                  2, 2.0, std::sqrt(2.0), 2.0}),
    [](const ::testing::TestParamInfo<StatsCase>& info) { return std::string(info.param.name); });

TEST(CalibrationStats, ResetStartsAFreshRun) {
    CalibrationStats stats;
    for (double reading : {0.0, 100.0, 50.0}) stats.Add(reading);
    stats.Reset();
    EXPECT_EQ(stats.Count(), 0);
    EXPECT_EQ(stats.Mean(), 0.0);
    EXPECT_EQ(stats.Spread(), 0.0);

    // Nothing of the old run's extremes or mean may leak into the new one.
    stats.Add(10);
    stats.Add(12);
    EXPECT_EQ(stats.Count(), 2);
    EXPECT_DOUBLE_EQ(stats.Mean(), 11.0);
    EXPECT_DOUBLE_EQ(stats.Spread(), 2.0);
    EXPECT_DOUBLE_EQ(stats.StdDev(), std::sqrt(2.0));
}

TEST(CalibrationStats, LongRunStaysAccurate) {
    // An hour of one-second readings alternating around a large value.
    CalibrationStats stats;
    for (int i = 0; i < 3600; ++i) stats.Add(i % 2 == 0 ? 123456789.0 : 123456791.0);
    EXPECT_EQ(stats.Count(), 3600);
    EXPECT_NEAR(stats.Mean(), 123456790.0, 1e-6);
    // Every reading lies 1 from the mean 123456790, so the squared deviations sum to 3600, which
    // is divided by 3599.
    EXPECT_NEAR(stats.StdDev(), std::sqrt(3600.0 / 3599.0), 1e-9);
    EXPECT_EQ(stats.Spread(), 2.0);
}

}  // namespace
}  // namespace kvb
