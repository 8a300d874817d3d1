/*
 * Checks the CalibrationChart widget: the labels it shows at start and after readings, the bar
 * series kept by AddBar, and the axes and bar width that ScaleCalibrationChart derives from the
 * bars and the widget's width. Statistics labels use Polish text with a decimal comma. The drawn
 * pixels are checked by grabbing the widget as an image and comparing pixels with the exact bar
 * colour, so the pixel positions assume the 650 by 199 size set by the fixture. Bars are added
 * first and then scaled before they are drawn; until scaling, the axes keep their earlier values.
 */
#include "ui/calibration_chart.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <climits>
#include <ostream>
#include <vector>

namespace kvb {
namespace {

// IsBar compares colours exactly, so any other shade, such as an edge blended with the background,
// counts as no bar.
const QColor kBarColour(0, 64, 128);  // the colour value 8404992

class CalibrationChartTest : public ::testing::Test {
protected:
    // The size that the pixel positions below assume: row 198 is the bottom row and x 325 is the
    // horizontal middle.
    CalibrationChartTest() { chart.resize(650, 199); }

    QString LabelText(const char* name) const {
        // A missing label gives placeholder text instead of a null dereference, so the failing
        // assertion shows which name was not found.
        const auto* label = chart.findChild<QLabel*>(QString::fromLatin1(name));
        return label != nullptr ? label->text() : QStringLiteral("<no label %1>").arg(QLatin1String(name));
    }

    bool IsBar(const QImage& image, int x, int y) const { return image.pixelColor(x, y) == kBarColour; }

    // Bar-coloured pixels in one row of the drawn chart.
    int BarPixelsInRow(const QImage& image, int y) const {
        int count = 0;
        for (int x = 0; x < image.width(); ++x) count += IsBar(image, x, y) ? 1 : 0;
        return count;
    }

    // Renders the widget at its current size into an image that the pixel checks read.
    QImage Drawn() { return chart.grab().toImage(); }

    CalibrationChart chart;
};

TEST_F(CalibrationChartTest, StartsWithNoValuesShown) {
    EXPECT_EQ(LabelText("Label10"), "---");
    EXPECT_EQ(LabelText("Label11"), "---");
    EXPECT_EQ(LabelText("lbStatCount"), "n: 0");
    EXPECT_EQ(LabelText("lbStatMean"), "średnia: ---");
    EXPECT_EQ(LabelText("lbStatStdDev"), "odch. std.: ---");
    EXPECT_EQ(LabelText("lbStatSpread"), "rozrzut: ---");
    EXPECT_TRUE(chart.Series1().empty());
    // No bar pixels in the bottom row, so nothing is drawn before any bar exists.
    EXPECT_EQ(BarPixelsInRow(Drawn(), 198), 0);
}

TEST_F(CalibrationChartTest, MostFrequentValueIsMaroonCousine) {
    const auto* label10 = chart.findChild<QLabel*>("Label10");
    ASSERT_NE(label10, nullptr);
    EXPECT_EQ(label10->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    EXPECT_EQ(label10->font().family(), "Cousine");

    chart.SetMostFrequent("$1A2B");
    // The log line count is shown in Label11 as a plain number.
    chart.SetLogLineCount(17);
    EXPECT_EQ(LabelText("Label10"), "$1A2B");
    EXPECT_EQ(LabelText("Label11"), "17");
}

// For example, with 100 and 101 the mean is 100.5, the sample standard deviation is sqrt(0.5) ≈
// 0.707, shown as 0,71, and the spread is 1. Mean and deviation use two decimals with a comma;
// spread is a whole number.
TEST_F(CalibrationChartTest, StatisticsFollowTheRunsReadings) {
    chart.AddReading(100);
    EXPECT_EQ(LabelText("lbStatCount"), "n: 1");
    EXPECT_EQ(LabelText("lbStatMean"), "średnia: 100,00");
    EXPECT_EQ(LabelText("lbStatStdDev"), "odch. std.: 0,00");
    EXPECT_EQ(LabelText("lbStatSpread"), "rozrzut: 0");

    chart.AddReading(101);
    EXPECT_EQ(LabelText("lbStatCount"), "n: 2");
    EXPECT_EQ(LabelText("lbStatMean"), "średnia: 100,50");
    EXPECT_EQ(LabelText("lbStatStdDev"), "odch. std.: 0,71");
    EXPECT_EQ(LabelText("lbStatSpread"), "rozrzut: 1");
    EXPECT_EQ(chart.Stats().Count(), 2);

    // Resetting the run returns the statistics labels to their placeholders.
    chart.ResetRun();
    EXPECT_EQ(LabelText("lbStatCount"), "n: 0");
    EXPECT_EQ(LabelText("lbStatMean"), "średnia: ---");
    EXPECT_EQ(LabelText("lbStatSpread"), "rozrzut: ---");

    // Only the new reading counts after the reset, and a negative mean keeps its sign.
    chart.AddReading(-7);
    EXPECT_EQ(LabelText("lbStatMean"), "średnia: -7,00");
}

// Six calls leave four bars sorted by value, though -3 came fourth. Value 100, added with heights
// 2, 4 and 6, ends up as a single bar of height 6.
TEST_F(CalibrationChartTest, BarsKeepAscendingValueOrderWithOneBarPerValue) {
    chart.AddBar(100, 2);
    chart.AddBar(99, 1);
    chart.AddBar(100, 4);
    chart.AddBar(-3, 1);
    chart.AddBar(101, 2);
    chart.AddBar(100, 6);
    const std::vector<CalibrationBar> expected{{-3, 1}, {99, 1}, {100, 6}, {101, 2}};
    EXPECT_EQ(chart.Series1(), expected);
}

TEST_F(CalibrationChartTest, ClearBarsRemovesEveryBar) {
    chart.AddBar(100, 2);
    chart.AddBar(101, 4);
    // Scaling first gives the bars axes to be drawn on, so the assertion proves there is something
    // to clear.
    chart.ScaleCalibrationChart();
    ASSERT_GT(BarPixelsInRow(Drawn(), 198), 0);

    chart.ClearBars();
    EXPECT_TRUE(chart.Series1().empty());
    EXPECT_EQ(BarPixelsInRow(Drawn(), 198), 0);
}

// One case: the bar values, each with height 1, and the value axis expected after scaling.
struct ValueAxisCase {
    const char* name;
    std::vector<int> values;
    double minimum;
    double maximum;
    // Names the case in test listings instead of a byte dump.
    friend void PrintTo(const ValueAxisCase& c, std::ostream* os) { *os << c.name; }
};

class ValueAxisTable : public CalibrationChartTest, public ::testing::WithParamInterface<ValueAxisCase> {};

TEST_P(ValueAxisTable, FitsTheBarsWithTheirMargin) {
    for (int value : GetParam().values) chart.AddBar(value, 1);
    chart.ScaleCalibrationChart();
    EXPECT_EQ(chart.ValueAxis(), (ChartAxis{GetParam().minimum, GetParam().maximum}));
}

// The cases trace the margin rule. Spans below 18 are padded to about 18 units (100 alone gives
// 91..109; 10..12 gives 2..20; 0..17 gives -1..18). A span of exactly 18 gets no margin. Wider
// spans get 20 on each side (0..19 gives -20..39). The extremes case expects bounds outside the
// int range, so the margins are added in double.
INSTANTIATE_TEST_SUITE_P(
    Spans, ValueAxisTable,
    ::testing::Values(ValueAxisCase{"span0", {100}, 91, 109},
                      ValueAxisCase{"span1", {101, 100}, 91, 110},
                      ValueAxisCase{"span2", {10, 12}, 2, 20},
                      ValueAxisCase{"span17", {0, 17}, -1, 18},
                      ValueAxisCase{"span18_bars_on_the_ends", {0, 5, 18}, 0, 18},
                      ValueAxisCase{"span19_jumps_to_20", {0, 19}, -20, 39},
                      ValueAxisCase{"span_wide", {1000, 5000}, 980, 5020},
                      ValueAxisCase{"zero", {0}, -9, 9},
                      ValueAxisCase{"negative_single", {-5}, -14, 4},
                      ValueAxisCase{"all_negative", {-100, -90}, -104, -86},
                      ValueAxisCase{"across_zero", {-10, 10}, -30, 30},
                      ValueAxisCase{"integer_extremes", {INT_MIN, INT_MAX}, -2147483668.0, 2147483667.0}),
    [](const ::testing::TestParamInfo<ValueAxisCase>& info) { return std::string(info.param.name); });

struct BarWidthCase {
    int chartWidth;
    int barWidth;
    friend void PrintTo(const BarWidthCase& c, std::ostream* os) { *os << c.chartWidth << " px chart"; }
};

class BarWidthTable : public CalibrationChartTest, public ::testing::WithParamInterface<BarWidthCase> {};

// The expected widths show a twentieth of the chart width with halves rounded to even: 650 gives
// 32.5 → 32, 630 gives 31.5 → 32, 610 gives 30.5 → 30, 30 gives 1.5 → 2, and 10 gives 0.5 → 0.
TEST_P(BarWidthTable, IsATwentiethOfTheChartHalvesToEven) {
    chart.resize(GetParam().chartWidth, 199);
    chart.AddBar(100, 1);
    chart.ScaleCalibrationChart();
    EXPECT_EQ(chart.BarWidth(), GetParam().barWidth);
}

INSTANTIATE_TEST_SUITE_P(Widths, BarWidthTable,
                         ::testing::Values(BarWidthCase{650, 32}, BarWidthCase{630, 32}, BarWidthCase{610, 30},
                                           BarWidthCase{640, 32}, BarWidthCase{660, 33}, BarWidthCase{30, 2},
                                           BarWidthCase{10, 0}),
                         [](const ::testing::TestParamInfo<BarWidthCase>& info) {
                             return "width" + std::to_string(info.param.chartWidth);
                         });

struct CountAxisCase {
    std::vector<long long> heights;
    double maximum;
    friend void PrintTo(const CountAxisCase& c, std::ostream* os) { *os << "count axis up to " << c.maximum; }
};

class CountAxisTable : public CalibrationChartTest, public ::testing::WithParamInterface<CountAxisCase> {};

// The top of the count axis is 1.2 times the tallest height, rounded to a whole count, as the
// trailing notes of the cases show.
TEST_P(CountAxisTable, ReachesAFifthAboveTheTallestBar) {
    for (long long height : GetParam().heights) chart.AddBar(100, height);
    chart.ScaleCalibrationChart();
    EXPECT_EQ(chart.CountAxis(), (ChartAxis{0, GetParam().maximum}));
}

INSTANTIATE_TEST_SUITE_P(Heights, CountAxisTable,
                         ::testing::Values(CountAxisCase{{1}, 1},         // 1.2
                                           CountAxisCase{{2}, 2},         // 2.4
                                           CountAxisCase{{3}, 4},         // 3.6
                                           CountAxisCase{{4}, 5},         // 4.8
                                           CountAxisCase{{5}, 6},         // 6.0
                                           CountAxisCase{{2, 8, 4}, 10},  // 9.6, the tallest counts
                                           CountAxisCase{{1000}, 1200}));

// With no bars both axes stay as they were, but the bar width is still set from the 650 px width:
// 32.
TEST_F(CalibrationChartTest, ScalingWithoutBarsOnlySetsTheWidth) {
    const ChartAxis valueAxis = chart.ValueAxis();
    const ChartAxis countAxis = chart.CountAxis();
    chart.ScaleCalibrationChart();
    EXPECT_EQ(chart.ValueAxis(), valueAxis);
    EXPECT_EQ(chart.CountAxis(), countAxis);
    EXPECT_EQ(chart.BarWidth(), 32);
}

TEST_F(CalibrationChartTest, SecondReplyOfTheRunShowsOneBar) {
    // The first reply's bar goes when the run clears the chart; the second one is drawn.
    chart.AddBar(100, 1);
    chart.ScaleCalibrationChart();
    chart.ClearBars();
    chart.AddBar(100, 2);
    chart.ScaleCalibrationChart();

    EXPECT_EQ(chart.Series1(), (std::vector<CalibrationBar>{{100, 2}}));
    // A single value of 100 gives 91..109. The count axis is 2.4 rounded, which is 2.
    EXPECT_EQ(chart.ValueAxis(), (ChartAxis{91, 109}));
    EXPECT_EQ(chart.CountAxis(), (ChartAxis{0, 2}));

    // Centred on 100, midway along 91..109, 32 px wide, rising the full height (2 of 2).
    const QImage image = Drawn();
    // x 325 is the middle of a 650 px chart, where 100 falls on 91..109. Row 100 is about
    // mid-height, inside a bar that reaches the top.
    EXPECT_TRUE(IsBar(image, 325, 198));
    EXPECT_TRUE(IsBar(image, 325, 100));
    EXPECT_EQ(BarPixelsInRow(image, 198), 32);
    EXPECT_EQ(BarPixelsInRow(image, 100), 32);
    // 25 px left of centre, outside a 32 px bar, which covers about 16 px on each side.
    EXPECT_FALSE(IsBar(image, 300, 198));
}

TEST_F(CalibrationChartTest, LaterShorterBarLeavesTheEarlierTallerVisible) {
    chart.AddBar(100, 4);
    chart.AddBar(100, 2);
    chart.ScaleCalibrationChart();  // count axis up to 5: the height-4 bar reaches 4/5 up
    const QImage image = Drawn();
    // Four fifths of 199 rows above the bottom puts the bar's top near row 40, so row 60 is inside
    // the bar and row 20 is above it.
    EXPECT_TRUE(IsBar(image, 325, 60));
    EXPECT_FALSE(IsBar(image, 325, 20));
    // Both heights for 100 share one position, so the bottom row still shows only the width of one
    // bar.
    EXPECT_EQ(BarPixelsInRow(image, 198), 32);
}

TEST_F(CalibrationChartTest, NegativeValuesAreDrawn) {
    chart.AddBar(-50, 2);
    chart.AddBar(-40, 1);
    chart.ScaleCalibrationChart();  // span 10, margin 4: -54..-36, count axis up to 2
    const QImage image = Drawn();
    const int x50 = 650 * 4 / 18;   // 144
    const int x40 = 650 * 14 / 18;  // 505
    EXPECT_TRUE(IsBar(image, x50, 198));
    EXPECT_TRUE(IsBar(image, x50, 10));
    EXPECT_TRUE(IsBar(image, x40, 198));
    EXPECT_FALSE(IsBar(image, x40, 60));  // half the height: top at 99
}

TEST_F(CalibrationChartTest, BarsOutsideTheAxesAreSkippedNotWrapped) {
    // Before scaling, a far value must not land anywhere on the chart.
    chart.AddBar(INT_MAX, LLONG_MAX);
    chart.AddBar(INT_MIN, 1);
    EXPECT_EQ(BarPixelsInRow(Drawn(), 198), 0);
}

}  // namespace
}  // namespace kvb
