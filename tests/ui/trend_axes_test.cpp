/*
 * Checks the axis helpers: value marks fall on round steps picked for a requested mark count, time
 * marks on whole seconds, minutes or hours, and mark texts use a decimal comma with as many places
 * as the step needs.
 */
#include "ui/trend_axes.h"

#include <gtest/gtest.h>

namespace kvb {
namespace {

TEST(TrendAxes, ValueMarksOnRoundSteps) {
    struct Case {
        double low, high;
        double step;
        std::vector<double> positions;
    };
    // Each case gives a range, the step expected for about six marks, and every mark position; for
    // example -4.95 to 103.95 gets step 20 and marks 0 to 100, with none outside the range.
    const Case cases[] = {
        {-4.95, 103.95, 20, {0, 20, 40, 60, 80, 100}},
        {0.0, 1.0, 0.2, {0, 0.2, 0.4, 0.6000000000000001, 0.8, 1.0}},
        {49.5, 50.5, 0.2, {49.6, 49.800000000000004, 50, 50.2, 50.4}},
        {-1000, -990, 2, {-1000, -998, -996, -994, -992, -990}},
    };
    for (const Case& c : cases) {
        const AxisMarks marks = ValueAxisMarks(c.low, c.high, 6);
        EXPECT_DOUBLE_EQ(marks.step, c.step) << c.low;
        ASSERT_EQ(marks.positions.size(), c.positions.size()) << c.low;
        // A tolerance of 1e-9 lets summed steps such as 0.6000000000000001 match.
        for (std::size_t i = 0; i < c.positions.size(); ++i) EXPECT_NEAR(marks.positions[i], c.positions[i], 1e-9);
    }
}

TEST(TrendAxes, TimeMarksOnWholeSecondsMinutesAndHours) {
    // Pairs of span from 0 and the step expected for about eight marks.
    const std::pair<double, double> cases[] = {{0.8, 0.1}, {50, 10}, {100, 15}, {600, 120}, {3000, 600}, {86400, 10800}};
    for (auto [span, step] : cases) EXPECT_DOUBLE_EQ(TimeAxisMarks(0, span, 8).step, step) << span;
}

TEST(TrendAxes, MarkTexts) {
    EXPECT_EQ(ValueMarkText(12.5, 0.5), "12,5");
    EXPECT_EQ(ValueMarkText(-1e-17, 0.1), "0,0");
    EXPECT_EQ(ValueMarkText(100, 20), "100");
    EXPECT_EQ(ValueMarkText(0.02, 0.01), "0,02");
    EXPECT_EQ(TimeMarkText(0, 10), "0:00");
    EXPECT_EQ(TimeMarkText(62.5, 0.5), "1:02,5");
    EXPECT_EQ(TimeMarkText(3725, 300), "1:02:05");
    EXPECT_EQ(TimeMarkText(12.3, 0.001), "0:12,300");
    EXPECT_EQ(TimeMarkText(-2, 1), "-0:02");
}

}  // namespace
}  // namespace kvb
