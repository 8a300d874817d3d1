// How the trend view draws itself: axes with their marks, a line per register, the legend, the
// cursor and the box being drawn.
#include <QPainter>
#include <QVector>
#include <algorithm>
#include <cmath>

#include "ui/trend_axes.h"
#include "ui/trend_view.h"

namespace kvb {

namespace {

// Tick marks reach this many pixels outside the frame: down from the bottom edge for times, left
// from the left edge for values.
constexpr int kMarkLength = 4;
// Counts of marks requested from TimeAxisMarks and ValueAxisMarks; those functions choose the
// actual steps.
constexpr int kTimeMarksWanted = 8;
constexpr int kValueMarksWanted = 6;
constexpr int kLegendSwatch = 14;
constexpr int kLegendGap = 4;  // between a swatch and its text
const QColor kGrid(225, 225, 225);
const QColor kAxis(90, 90, 90);
const QColor kCursor(120, 120, 120);

// Places a value or time on the plot; far-off points are held a little outside it, so lines keep
// their direction into the edge without pixel coordinates overflowing.
struct PlotScale {
    QRect plot;
    TimeWindow time;
    ValueRange values;

    // Linear map from time to x. For example, with plot.left 50, width 400 and a window of 0..100
    // s, 25 s gives 50 + 25*400/100 = 150.
    double X(double seconds) const {
        const double x = plot.left() + (seconds - time.first) * plot.width() / (time.last - time.first);
        return std::clamp(x, plot.left() - 1e6, plot.right() + 1e6);
    }
    // Y is inverted so that values.high lands on plot.top(). For example, with top 20, height 200
    // and a range of 0..10, value 10 gives 20 and value 0 gives 220.
    double Y(double value) const {
        const double y = plot.top() + (values.high - value) * plot.height() / (values.high - values.low);
        return std::clamp(y, plot.top() - 1e6, plot.bottom() + 1e6);
    }
    // The half pixel puts a non-antialiased 1-px stroke squarely on the column.
    double ColumnX(int column) const { return plot.left() + column + 0.5; }
};

// The segments of one register's line: a stroke from the smallest to the largest reading of each
// pixel column, and a join from each column's last reading to the next one's first.
QVector<QLineF> LineSegments(const ColumnLine& line, const PlotScale& scale) {
    QVector<QLineF> segments;
    // Each column adds one stroke and at most one join; the two extra slots are for the joins from
    // `before` and to `after`.
    segments.reserve(static_cast<qsizetype>(line.columns.size() * 2 + 2));
    std::optional<QPointF> previous;
    // A reading before the window gives the line a start, so it enters from the left edge.
    if (line.before) previous = QPointF(scale.X(line.before->seconds), scale.Y(line.before->value));
    for (const PixelColumn& column : line.columns) {
        const double x = scale.ColumnX(column.x);
        // Without joinsPrevious, or with nothing before it, the column starts after a gap instead
        // of a join.
        if (column.joinsPrevious && previous) segments.append(QLineF(*previous, QPointF(x, scale.Y(column.first))));
        // A single reading still shows as a dot.
        segments.append(QLineF(x, scale.Y(column.minimum), x, scale.Y(column.maximum)));
        previous = QPointF(x, scale.Y(column.last));
    }
    // The reading after the window is joined only when something earlier exists to join from.
    if (line.after && previous)
        segments.append(QLineF(*previous, QPointF(scale.X(line.after->seconds), scale.Y(line.after->value))));
    return segments;
}

}  // namespace

// Paint order sets stacking: grid and axes first, then lines over the grid, then legend, cursor,
// and the drag box on top.
void TrendView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const QRect plot = PlotArea();
    // A plot this small gets only the background.
    if (plot.width() < 2 || plot.height() < 2) return;

    const TimeWindow time = VisibleTime();
    const std::vector<ColumnLine> lines = VisibleLines(time);
    // A range stored in valueRange_ wins; otherwise the range is derived from the visible lines.
    const ValueRange values = valueRange_.value_or(AutomaticValues(lines));

    PaintAxes(painter, plot, time, values);
    PaintLines(painter, plot, time, values, lines);
    PaintLegend(painter);
    PaintCursor(painter, plot, time);
    if (drag_ == Drag::Box) {
        painter.setPen(QPen(kAxis, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        // normalized() lets a drag toward the top-left still draw a proper rectangle.
        painter.drawRect(QRect(dragStart_, dragNow_).normalized());
    }
}

// Each mark draws its grid line first, then the tick and label in the text colour. The frame is
// drawn last so it covers the grid lines' ends.
void TrendView::PaintAxes(QPainter& painter, const QRect& plot, const TimeWindow& time,
                          const ValueRange& values) const {
    const PlotScale scale{plot, time, values};
    const QFontMetrics metrics = painter.fontMetrics();
    const QColor text = palette().color(QPalette::Text);

    const AxisMarks timeMarks = TimeAxisMarks(time.first, time.last, kTimeMarksWanted);
    for (double seconds : timeMarks.positions) {
        const int x = static_cast<int>(std::lround(scale.X(seconds)));
        painter.setPen(kGrid);
        painter.drawLine(x, plot.top(), x, plot.bottom());
        painter.setPen(text);
        painter.drawLine(x, plot.bottom(), x, plot.bottom() + kMarkLength);
        const QString label = TimeMarkText(seconds, timeMarks.step);
        const int labelWidth = metrics.horizontalAdvance(label);
        // The label is centred on the tick, with its baseline the font's ascent plus 2 px below
        // the tick's end.
        painter.drawText(x - labelWidth / 2, plot.bottom() + kMarkLength + metrics.ascent() + 2, label);
    }

    const AxisMarks valueMarks = ValueAxisMarks(values.low, values.high, kValueMarksWanted);
    for (double value : valueMarks.positions) {
        const int y = static_cast<int>(std::lround(scale.Y(value)));
        painter.setPen(kGrid);
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(text);
        painter.drawLine(plot.left() - kMarkLength, y, plot.left(), y);
        const QString label = ValueMarkText(value, valueMarks.step);
        const int labelWidth = metrics.horizontalAdvance(label);
        // The label is right-aligned 3 px left of the tick; adding half the ascent roughly centres
        // it on the grid line.
        painter.drawText(plot.left() - kMarkLength - 3 - labelWidth, y + metrics.ascent() / 2 - 1, label);
    }

    painter.setPen(kAxis);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
}

void TrendView::PaintLines(QPainter& painter, const QRect& plot, const TimeWindow& time, const ValueRange& values,
                           const std::vector<ColumnLine>& lines) const {
    const PlotScale scale{plot, time, values};
    painter.save();
    // The clip starts one pixel inside the top and left edges, so the far-off points PlotScale
    // holds outside the plot are cut at the frame.
    painter.setClipRect(plot.adjusted(1, 1, 0, 0));
    // Antialiasing stays off so the vertical strokes at half-pixel x remain one pixel wide.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (std::size_t reg = 0; reg < lines.size(); ++reg) {
        painter.setPen(QPen(LineColour(reg), 1));
        painter.drawLines(LineSegments(lines[reg], scale));
    }
    painter.restore();
}

// Entries flow left to right from a margin of one swatch width, separated by another swatch width,
// and wrap into rows. For example, in a 300-px widget with 150-px entries, the first sits at 14
// and the second would sit at 178; since 178 + 150 > 300, the second wraps to row 1 at x 14.
std::vector<TrendView::LegendEntry> TrendView::LegendLayout() const {
    std::vector<LegendEntry> entries;
    if (store_ == nullptr) return entries;
    const QFontMetrics metrics = fontMetrics();
    int x = kLegendSwatch;
    int row = 0;
    for (const RecordedRegister& recorded : store_->Registers()) {
        QString label = QStringLiteral("%1 (%2)").arg(QString::fromStdString(recorded.name),
                                                      QString::fromStdString(recorded.address));
        const int width = kLegendSwatch + kLegendGap + metrics.horizontalAdvance(label);
        // An entry that would reach past the edge begins the next row, unless it is a row's first.
        if (x > kLegendSwatch && x + width > this->width()) {
            x = kLegendSwatch;
            ++row;
        }
        entries.push_back({std::move(label), x, row});
        x += width + kLegendSwatch;
    }
    return entries;
}

void TrendView::PaintLegend(QPainter& painter) const {
    const std::vector<LegendEntry> legend = LegendLayout();
    if (legend.empty()) return;
    const QFontMetrics metrics = painter.fontMetrics();
    // Rows share the space above the plot evenly. With PlotArea().top() 40 and two rows, each row
    // is 20 px high and row 1's middle is at 30.
    const int rowHeight = PlotArea().top() / (legend.back().row + 1);
    painter.setPen(palette().color(QPalette::Text));
    for (std::size_t reg = 0; reg < legend.size(); ++reg) {
        const LegendEntry& entry = legend[reg];
        const int middle = entry.row * rowHeight + rowHeight / 2;
        // The swatch is a 3-px bar centred on the row. Its colour comes from LineColour with the
        // entry's index, just as PaintLines uses the line's index.
        painter.fillRect(entry.x, middle - 1, kLegendSwatch, 3, LineColour(reg));
        painter.drawText(entry.x + kLegendSwatch + kLegendGap, middle + metrics.ascent() / 2 - 1, entry.label);
    }
}

void TrendView::PaintCursor(QPainter& painter, const QRect& plot, const TimeWindow& time) const {
    const std::optional<std::size_t> tick = CursorTick();
    // Without a cursor tick, neither the line nor the text box is drawn.
    if (!tick) return;
    // Only X is used, so the value range is left empty.
    const PlotScale scale{plot, time, {}};
    const int x = static_cast<int>(std::lround(scale.X(store_->SecondsAt(*tick))));
    // A cursor outside the window loses its line but keeps its text box.
    if (x >= plot.left() && x <= plot.right()) {
        painter.setPen(QPen(kCursor, 1, Qt::DotLine));
        painter.drawLine(x, plot.top(), x, plot.bottom());
    }

    const QString text = CursorText();
    const QFontMetrics metrics = painter.fontMetrics();
    // Measuring within the plot's size lets multi-line text wrap and stack; the box then gets 4 px
    // of horizontal and 2 px of vertical padding.
    QRect box = metrics.boundingRect(QRect(0, 0, plot.width(), plot.height()), Qt::AlignLeft, text);
    box.adjust(-4, -2, 4, 2);
    // Beside the cursor line, on the side with room.
    const int left = x + 8 + box.width() <= plot.right() ? x + 8 : x - 8 - box.width();
    // std::max keeps the box's left edge inside the plot even when neither side has room.
    box.moveTo(std::max(left, plot.left() + 1), plot.top() + 4);
    QColor fill = palette().color(QPalette::ToolTipBase);
    // The slightly transparent fill lets the lines behind show faintly.
    fill.setAlpha(230);
    painter.fillRect(box, fill);
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawRect(box);
    // The text is inset by the same padding that was added to the box.
    painter.drawText(box.adjusted(4, 2, -4, -2), Qt::AlignLeft, text);
}

}  // namespace kvb
