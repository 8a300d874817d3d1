/*
 * Draws the calibration histogram itself and keeps the run's statistics labels in the top-right
 * corner. AddBar keeps series1_ sorted by value with one bar per value, and ScaleCalibrationChart
 * derives both axes and the bar width from those bars and the widget's width. paintEvent maps each
 * bar through the two axes to a filled rectangle. Axes change only when ScaleCalibrationChart is
 * called, so bars added after it are drawn against the old axes until the next call. AddReading
 * and ResetRun change stats_ and refresh the statistics labels through ShowStats.
 */
#include "ui/calibration_chart.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "regmap/number_text.h"

namespace kvb {
namespace {

const QColor kBarColour(0, 64, 128);
const QColor kMaroon(128, 0, 0);
const QColor kGrey(128, 128, 128);
const QString kNoValue = QStringLiteral("---");
constexpr int kStatDecimals = 2;

// Halves go to the even neighbour (the default rounding mode): a 650 px chart has 32 px bars.
long long RoundHalfEven(double value) { return static_cast<long long>(std::nearbyint(value)); }

// Each label starts out showing kNoValue, sits right-aligned in the corner column, and takes its
// colour from the palette's WindowText role.
QLabel* AddLabel(QVBoxLayout* layout, const char* name, const QColor& colour) {
    auto* label = new QLabel(kNoValue);
    label->setObjectName(QString::fromLatin1(name));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    layout->addWidget(label, 0, Qt::AlignRight);
    return label;
}

// Mean and standard deviation get two decimals; ShowStats formats the spread with none.
QString RealText(double value) { return QString::fromStdU16String(FormatReal(value, kStatDecimals)); }

}  // namespace

// The labels stack top-down in the order they are created, and the stretch added last pushes them
// to the top; ShowStats then shows "n: 0" and kNoValue before any reading.
CalibrationChart::CalibrationChart(QWidget* parent) : QWidget(parent) {
    auto* corner = new QVBoxLayout(this);
    corner->setContentsMargins(8, 4, 8, 4);
    corner->setSpacing(0);

    label10_ = AddLabel(corner, "Label10", kMaroon);
    QFont valueFont(QStringLiteral("Cousine"));
    valueFont.setPixelSize(18);
    valueFont.setBold(true);
    label10_->setFont(valueFont);
    label11_ = AddLabel(corner, "Label11", kGrey);
    countLabel_ = AddLabel(corner, "lbStatCount", kGrey);
    meanLabel_ = AddLabel(corner, "lbStatMean", kGrey);
    stdDevLabel_ = AddLabel(corner, "lbStatStdDev", kGrey);
    spreadLabel_ = AddLabel(corner, "lbStatSpread", kGrey);
    corner->addStretch();

    ShowStats();
}

void CalibrationChart::ClearBars() {
    series1_.clear();
    update();
}

// lower_bound finds the first bar whose value is not below `value`. On a match only the height is
// raised; otherwise the new bar is inserted there, keeping the order. Example: with bars {3:5,
// 7:2}, AddBar(7, 4) gives {3:5, 7:4}, and AddBar(5, 1) inserts between them.
void CalibrationChart::AddBar(int value, long long height) {
    const auto at = std::lower_bound(series1_.begin(), series1_.end(), value,
                                     [](const CalibrationBar& bar, int v) { return bar.value < v; });
    if (at != series1_.end() && at->value == value)
        at->height = std::max(at->height, height);
    else
        series1_.insert(at, CalibrationBar{value, height});
    update();
}

void CalibrationChart::ScaleCalibrationChart() {
    // A twentieth of the width: 410 px gives 20.5, rounded to 20, and 430 px gives 21.5, rounded
    // to 22.
    barWidth_ = static_cast<int>(RoundHalfEven(width() / 20.0));
    if (!series1_.empty()) {
        // The bars are sorted by value. Negative values are placed like any other: the axis runs
        // from the smallest value minus the margin to the largest plus the margin.
        const long long smallest = series1_.front().value;
        const long long largest = series1_.back().value;
        const long long span = largest - smallest;
        // Spans of 19 or more get 20 values of margin on each side; narrower spans get (19 - span)
        // / 2 in integer division. Example: bars at 100 and 104 give span 4, margin 7 and axis
        // 93..111; a single bar at 50 gives margin 9 and axis 41..59.
        const long long margin = span >= 19 ? 20 : (19 - span) / 2;
        valueAxis_ = {static_cast<double>(smallest - margin), static_cast<double>(largest + margin)};

        const auto tallest = std::max_element(
            series1_.begin(), series1_.end(),
            [](const CalibrationBar& a, const CalibrationBar& b) { return a.height < b.height; });
        // The top is 1.2 times the tallest height, rounded half to even, and the minimum stays at
        // its initial 0. Tallest 5 gives 6, and tallest 1 gives 1, so that bar fills the full
        // height. Tallest 0 gives 0, and paintEvent then draws no bars.
        countAxis_.maximum = static_cast<double>(RoundHalfEven(static_cast<double>(tallest->height) * 1.2));
    }
    update();
}

void CalibrationChart::SetMostFrequent(const QString& valueText) { label10_->setText(valueText); }

void CalibrationChart::SetLogLineCount(int lineCount) { label11_->setText(QString::number(lineCount)); }

void CalibrationChart::AddReading(long long value) {
    stats_.Add(static_cast<double>(value));
    ShowStats();
}

void CalibrationChart::ResetRun() {
    stats_.Reset();
    ShowStats();
}

// Count always shows. The other three show kNoValue until a reading arrives, rather than the 0
// their getters return then.
void CalibrationChart::ShowStats() {
    const bool any = stats_.Count() > 0;
    countLabel_->setText(QStringLiteral("n: %1").arg(stats_.Count()));
    meanLabel_->setText(QStringLiteral("średnia: %1").arg(any ? RealText(stats_.Mean()) : kNoValue));
    stdDevLabel_->setText(QStringLiteral("odch. std.: %1").arg(any ? RealText(stats_.StdDev()) : kNoValue));
    spreadLabel_->setText(QStringLiteral("rozrzut: %1")
                              .arg(any ? QString::fromStdU16String(FormatReal(stats_.Spread(), 0)) : kNoValue));
}

void CalibrationChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));

    const double valueRange = valueAxis_.maximum - valueAxis_.minimum;
    const double countRange = countAxis_.maximum - countAxis_.minimum;
    // A zero or inverted range would divide by zero below, so only the background is drawn until a
    // scaling gives both axes a width.
    if (valueRange <= 0 || countRange <= 0) return;
    const double pixelsPerValue = width() / valueRange;
    const double pixelsPerCount = height() / countRange;

    // In list order, so a later bar of one value lies over the earlier ones.
    for (const CalibrationBar& bar : series1_) {
        // Centred on its value: value 100 on axis 93..111 in a 360 px widget is 20 px per value, a
        // centre at 140, and with 18 px bars a left edge at 131.
        const double left = (bar.value - valueAxis_.minimum) * pixelsPerValue - barWidth_ / 2.0;
        const double rise = (static_cast<double>(bar.height) - countAxis_.minimum) * pixelsPerCount;
        // Bars off the chart are skipped before their edges are turned into pixel integers.
        if (rise <= 0 || left >= width() || left + barWidth_ <= 0) continue;
        // A rise above the widget's height is clipped to it, so a bar taller than the axis maximum
        // stops at the top edge.
        const int top = height() - static_cast<int>(std::lround(std::min(rise, static_cast<double>(height()))));
        painter.fillRect(QRect(static_cast<int>(std::lround(left)), top, barWidth_, height() - top), kBarColour);
    }
}

}  // namespace kvb
