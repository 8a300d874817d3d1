/*
 * Drives a TrendView over a filled TrendStore with real Qt input events and checks what it shows:
 * the whole run at first, wheel zoom about the mouse, drag pan, shift-drag box zoom and
 * double-click reset, the cursor readout, growth with new ticks, saving PNG and CSV, and drawing
 * with no store or a wide legend. The fixture converts between plot pixels and seconds or values
 * through PlotArea, VisibleTime and VisibleValues. It tells whether a line is drawn by counting
 * pixels of exactly a register's LineColour in a grabbed image.
 */
#include "ui/trend_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

#include "record/csv_recording_file.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace kvb {
namespace {

// Seconds between ticks; 1000 ticks give a run from 0 to 99.9 s.
constexpr double kPeriod = 0.1;
constexpr int kTicks = 1000;
// Tick indices, half-open: B fails for ticks 400 to 499, that is from 40 s to just before 50 s.
constexpr std::size_t kGapFirst = 400;  // register B fails from here
constexpr std::size_t kGapEnd = 500;

// A run of 100 s: A a saw from 0 to 99, B steady at 50 but failing for ten seconds.
class TrendViewTest : public ::testing::Test {
protected:
    // A reads i % 100, a saw repeating every 100 ticks; B reads 50 except in the gap. The first
    // member of the tick's time steps 100 per tick alongside the seconds.
    TrendViewTest() : store(std::vector<RecordedRegister>{{"A", "1"}, {"B", "2"}}) {
        for (int i = 0; i < kTicks; ++i) {
            const bool gap = i >= static_cast<int>(kGapFirst) && i < static_cast<int>(kGapEnd);
            // A monostate Reading stands for a failed read.
            const std::vector<Reading> readings{double(i % 100), gap ? Reading(std::monostate{}) : Reading(50.0)};
            store.Append({1709643909000 + i * 100, i * kPeriod}, readings);
        }
        // The view is sized, given the store and shown, and the test waits for it to be exposed,
        // so PlotArea and grab reflect a real layout.
        view.resize(800, 400);
        view.SetStore(&store);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Position by fraction of the plot area, truncated to whole pixels.
    QPoint PlotPoint(double xFraction, double yFraction) const {
        const QRect plot = view.PlotArea();
        return {plot.left() + static_cast<int>(plot.width() * xFraction),
                plot.top() + static_cast<int>(plot.height() * yFraction)};
    }
    // Linear map from a column to seconds; the inverse of ColumnOf.
    double SecondsAt(int x) const {
        const TimeWindow t = view.VisibleTime();
        return t.first + (x - view.PlotArea().left()) * (t.last - t.first) / view.PlotArea().width();
    }
    // Rows grow downward, so the top row is the high value and values fall as y grows.
    double ValueAt(int y) const {
        const ValueRange v = view.VisibleValues();
        return v.high - (y - view.PlotArea().top()) * (v.high - v.low) / view.PlotArea().height();
    }
    int RowOf(double value) const {
        const ValueRange v = view.VisibleValues();
        // Rounds to the nearest row, while ColumnOf truncates.
        return view.PlotArea().top() + static_cast<int>(std::lround((v.high - value) * view.PlotArea().height() / (v.high - v.low)));
    }
    int ColumnOf(double seconds) const {
        const TimeWindow t = view.VisibleTime();
        return view.PlotArea().left() + static_cast<int>((seconds - t.first) * view.PlotArea().width() / (t.last - t.first));
    }

    // Pixels of register `reg`'s colour in a row of the plot, between two columns.
    int LinePixels(const QImage& image, std::size_t reg, int y, int fromX, int toX) const {
        int count = 0;
        // Only exact colour matches count, so blended edge pixels do not.
        for (int x = fromX; x <= toX; ++x) count += image.pixelColor(x, y) == TrendView::LineColour(reg) ? 1 : 0;
        return count;
    }
    int LinePixelsInPlot(const QImage& image, std::size_t reg) const {
        int count = 0;
        const QRect plot = view.PlotArea();
        // The plot's outer rows and columns are skipped, so only pixels inside the frame count.
        for (int y = plot.top() + 1; y < plot.bottom(); ++y) count += LinePixels(image, reg, y, plot.left() + 1, plot.right() - 1);
        return count;
    }

    void Wheel(QPoint at, int angle) {
        // One notch is an angle of 120 on the vertical axis, with no pixel delta.
        QWheelEvent wheel(at, view.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &wheel);
    }

    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mousePress(&view, Qt::LeftButton, modifiers, from);
        // A move halfway lets the view see motion before the final position and the release.
        QTest::mouseMove(&view, (from + to) / 2);
        QTest::mouseMove(&view, to);
        QTest::mouseRelease(&view, Qt::LeftButton, modifiers, to);
    }

    TrendStore store;
    TrendView view;
};

TEST_F(TrendViewTest, ShowsTheWholeRunScaledToItsReadings) {
    EXPECT_TRUE(view.ShowsWholeRun());
    EXPECT_EQ(view.VisibleTime(), (TimeWindow{0.0, (kTicks - 1) * kPeriod}));
    const ValueRange values = view.VisibleValues();
    // The readings of A span 0 to 99; 5 % of that span is 4.95, added below and above.
    EXPECT_DOUBLE_EQ(values.low, -4.95);  // 0 .. 99 with 5 % to spare
    EXPECT_DOUBLE_EQ(values.high, 103.95);

    const QImage image = view.grab().toImage();
    EXPECT_GT(LinePixelsInPlot(image, 0), 1000);
    // B is a flat line at 50, broken where it failed.
    const int row = RowOf(50.0);
    // Integer middle tick 450, that is 45.0 s, well inside B's ten-second gap.
    const int gapMiddle = ColumnOf((kGapFirst + kGapEnd) / 2 * kPeriod);
    // The margins of 40 and 60 pixels keep these two counts clear of the gap's edges, and the
    // 40-pixel window around its middle lies inside it.
    EXPECT_GT(LinePixels(image, 1, row, view.PlotArea().left() + 2, gapMiddle - 40), 200);
    EXPECT_EQ(LinePixels(image, 1, row, gapMiddle - 20, gapMiddle + 20), 0);
    EXPECT_GT(LinePixels(image, 1, row, gapMiddle + 60, view.PlotArea().right() - 2), 200);
}

TEST_F(TrendViewTest, WheelZoomsTheTimeAxisAboutTheMouse) {
    const QPoint at = PlotPoint(0.25, 0.5);
    const double anchor = SecondsAt(at.x());
    const TimeWindow before = view.VisibleTime();

    // One notch in shrinks the span to 0.8 of itself while the time under the mouse stays put.
    Wheel(at, 120);
    TimeWindow after = view.VisibleTime();
    EXPECT_NEAR(after.last - after.first, (before.last - before.first) * 0.8, 1e-9);
    EXPECT_NEAR(SecondsAt(at.x()), anchor, 1e-9);
    EXPECT_FALSE(view.ShowsWholeRun());

    // A notch out undoes the notch in, back to the same window.
    Wheel(at, -120);
    after = view.VisibleTime();
    EXPECT_NEAR(after.first, before.first, 1e-9);
    EXPECT_NEAR(after.last, before.last, 1e-9);

    // Far in: a tenth of a second across the plot still draws the saw's line.
    for (int i = 0; i < 30; ++i) Wheel(at, 120);
    after = view.VisibleTime();
    EXPECT_LT(after.last - after.first, 0.2);
    EXPECT_GT(LinePixelsInPlot(view.grab().toImage(), 0), 10);
}

TEST_F(TrendViewTest, DragPansTheTimeAxis) {
    // Two notches leave 0.64 of the run, so a pan has room.
    Wheel(PlotPoint(0.5, 0.5), 240);  // zoomed in first, so there is room to pan
    const TimeWindow before = view.VisibleTime();
    const double secondsPerPixel = (before.last - before.first) / view.PlotArea().width();

    // Dragging 100 pixels left moves the window 100 pixels' worth of seconds later.
    Drag(PlotPoint(0.6, 0.5), PlotPoint(0.6, 0.5) - QPoint(100, 0));
    const TimeWindow after = view.VisibleTime();
    EXPECT_NEAR(after.first, before.first + 100 * secondsPerPixel, 1e-9);
    EXPECT_NEAR(after.last, before.last + 100 * secondsPerPixel, 1e-9);
}

TEST_F(TrendViewTest, ShiftDragZoomsIntoTheBoxAndADoubleClickShowsAllAgain) {
    const QPoint from = PlotPoint(0.2, 0.1);
    const QPoint to = PlotPoint(0.3, 0.4);  // well above B's line at 50
    // Expected bounds come from the pixel positions before the drag; the upper corner gives the
    // high value.
    const TimeWindow expectedTime{SecondsAt(from.x()), SecondsAt(to.x())};
    const ValueRange expectedValues{ValueAt(to.y()), ValueAt(from.y())};

    Drag(from, to, Qt::ShiftModifier);
    EXPECT_NEAR(view.VisibleTime().first, expectedTime.first, 1e-9);
    EXPECT_NEAR(view.VisibleTime().last, expectedTime.last, 1e-9);
    EXPECT_NEAR(view.VisibleValues().low, expectedValues.low, 1e-9);
    EXPECT_NEAR(view.VisibleValues().high, expectedValues.high, 1e-9);
    // 0.4 of the height below the top is about 103.95 - 0.4 * 108.9, or 60.4, so B's line at 50
    // lies outside the box.
    EXPECT_GT(expectedValues.low, 50.0);

    const QImage zoomed = view.grab().toImage();
    EXPECT_GT(LinePixelsInPlot(zoomed, 0), 100);
    EXPECT_EQ(LinePixelsInPlot(zoomed, 1), 0) << "B lies below the box";

    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, PlotPoint(0.5, 0.5));
    EXPECT_TRUE(view.ShowsWholeRun());
    EXPECT_GT(LinePixelsInPlot(view.grab().toImage(), 1), 200);
}

TEST_F(TrendViewTest, ASmallBoxIsNoZoom) {
    // A box 2 pixels wide leaves the whole run shown.
    Drag(PlotPoint(0.5, 0.5), PlotPoint(0.5, 0.5) + QPoint(2, 30), Qt::ShiftModifier);
    EXPECT_TRUE(view.ShowsWholeRun());
}

TEST_F(TrendViewTest, CursorReadsEveryRegisterAtTheTimeUnderIt) {
    EXPECT_EQ(view.CursorText(), "");
    // 12.3 s is tick 123, where A reads 23; the prefix check lets a neighbouring tick, reading 20
    // to 29, pass.
    QTest::mouseMove(&view, QPoint(ColumnOf(12.3) + 1, PlotPoint(0, 0.5).y()));
    const QString text = view.CursorText();
    ASSERT_FALSE(text.isEmpty());
    const QStringList lines = text.split('\n');
    // A time line, then one line for each register.
    ASSERT_EQ(lines.size(), 3) << text.toStdString();
    // The tick nearest the mouse: within a pixel of 12.3 s (800 px across 100 s: 0.125 s a pixel).
    EXPECT_TRUE(lines[0].contains("(0:12,")) << text.toStdString();
    EXPECT_TRUE(lines[1].startsWith("A (1): 2")) << text.toStdString();
    EXPECT_EQ(lines[2], "B (2): 50");

    // 45 s lies in B's gap, which reads as three dashes.
    QTest::mouseMove(&view, QPoint(ColumnOf(45.0), PlotPoint(0, 0.5).y()));
    EXPECT_EQ(view.CursorText().split('\n').value(2), "B (2): ---") << "a failed read";

    // This point lies outside the plot area, and the readout clears.
    QTest::mouseMove(&view, QPoint(2, 2));
    EXPECT_EQ(view.CursorText(), "");
}

TEST_F(TrendViewTest, NewTicksShowWhileTheWholeRunIsShown) {
    const std::vector<Reading> readings{500.0, 50.0};
    // A tick at 100 s reads 500 on A; the test tells the view itself through TicksAppended.
    store.Append({0, kTicks * kPeriod}, readings);
    view.TicksAppended();
    // While the whole run is shown, the window stretches to the new last tick and the value range
    // grows to hold 500.
    EXPECT_EQ(view.VisibleTime().last, kTicks * kPeriod);
    EXPECT_GT(view.VisibleValues().high, 500.0);
}

TEST_F(TrendViewTest, SavesThePictureAndTheWholeRun) {
    test::TempDir dir;
    const QString png = QString::fromStdString((dir / "trend.png").string());
    // nullopt means success; a failure comes back as message text.
    ASSERT_EQ(view.SavePng(png), std::nullopt);
    const QImage saved(png);
    EXPECT_EQ(saved.size(), view.size());
    // The loaded PNG is converted to RGB32 before its pixels are compared with the line colour.
    EXPECT_GT(LinePixelsInPlot(saved.convertToFormat(QImage::Format_RGB32), 0), 1000);

    const QString csv = QString::fromStdString((dir / "trend.csv").string());
    ASSERT_EQ(view.SaveCsv(csv), std::nullopt);
    WriteCsvFile(store, dir / "reference.csv");
    // The view's CSV must match, byte for byte, what WriteCsvFile writes for the same store.
    EXPECT_EQ(test::ReadWholeFile(dir / "trend.csv"), test::ReadWholeFile(dir / "reference.csv"));

    // Saving into a directory that does not exist must fail.
    EXPECT_NE(view.SavePng(QString::fromStdString((dir / "missing" / "t.png").string())), std::nullopt);
    // Writing to /dev/full fails, and the error must name the path.
    const std::optional<QString> error = view.SaveCsv("/dev/full");
    ASSERT_NE(error, std::nullopt);
    EXPECT_TRUE(error->contains("/dev/full"));
}

TEST(TrendViewEmpty, DrawsWithoutARecordingOrTicks) {
    TrendView view;
    view.resize(400, 200);
    EXPECT_FALSE(view.grab().isNull());
    // With no store the window is 0 to 1 s, and saving CSV returns an error.
    EXPECT_EQ(view.VisibleTime(), (TimeWindow{0.0, 1.0}));
    EXPECT_NE(view.SaveCsv("/tmp/never.csv"), std::nullopt);

    TrendStore store(std::vector<RecordedRegister>{{"A", "1"}});
    view.SetStore(&store);
    EXPECT_FALSE(view.grab().isNull());
    // One tick at 5 s holding only a failed read: time is 0.5 s either side of it, and values fall
    // back to 0 to 1 with no number to scale to.
    store.Append({0, 5.0}, std::vector<Reading>{std::monostate{}});
    EXPECT_EQ(view.VisibleTime(), (TimeWindow{4.5, 5.5}));
    EXPECT_EQ(view.VisibleValues(), (ValueRange{0.0, 1.0}));
    EXPECT_FALSE(view.grab().isNull());
}

// A group of twenty registers: the legend wraps into rows above the plot, every entry shown, and
// the plot starts below the last row.
TEST(TrendViewLegend, WrapsIntoRowsThatAllShow) {
    std::vector<RecordedRegister> registers;
    // Names "Rejestr 0" to "Rejestr 19", with addresses 100 to 119.
    for (int i = 0; i < 20; ++i) registers.push_back({"Rejestr " + std::to_string(i), std::to_string(100 + i)});
    TrendStore store(registers);
    TrendView view;
    view.resize(500, 400);
    view.SetStore(&store);
    const QImage image = view.grab().toImage();
    const int top = view.PlotArea().top();
    // At least three rows of 24 pixels above the plot, and the plot still below 300.
    EXPECT_GE(top, 3 * 24) << "twenty entries need several rows at this width";
    EXPECT_LT(top, 300);
    // Each colour's swatch (the colours repeat after ten) lies above the plot.
    for (std::size_t reg = 0; reg < 10; ++reg) {
        int pixels = 0;
        for (int y = 0; y < top; ++y)
            for (int x = 0; x < image.width(); ++x) pixels += image.pixelColor(x, y) == TrendView::LineColour(reg) ? 1 : 0;
        // Registers reg and reg + 10 share a colour, so 84 pixels are asked for.
        EXPECT_GE(pixels, 2 * 14 * 3) << "colour " << reg << " has both its swatches";
    }
}

}  // namespace
}  // namespace kvb
