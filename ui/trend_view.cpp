/*
 * Draws a TrendStore recording and lets the mouse steer the view. The visible time window and
 * value range are derived on each call. While their optionals are empty, they fall back to the
 * whole run and to a fit over the per-pixel minimum and maximum columns. ShowTime and the box zoom
 * fill those optionals. Pixel positions map to seconds and values through PlotArea, whose top
 * moves down as the legend gains rows. The cursor text and both saves read the same store; save
 * errors go to the presenter.
 */
#include "ui/trend_view.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "record/csv_recording_file.h"
#include "record/csv_row.h"
#include "ui/trend_axes.h"

namespace kvb {

namespace {

constexpr int kLeftMargin = 64;
constexpr int kRightMargin = 12;
constexpr int kLegendRow = 24;  // the legend's rows above the plot
constexpr int kBottomMargin = 26;
// In angleDelta, one notch of a standard wheel is 120; each notch scales the span by 0.8.
constexpr double kWheelNotch = 120.0;
constexpr double kZoomPerNotch = 0.8;
constexpr double kShortestSpan = 1e-3;  // seconds
constexpr double kLongestSpan = 1e8;
constexpr int kSmallestBox = 3;  // pixels: a smaller box is a slip of the hand, not a zoom
// Automatic scaling pads the value range by 5% of its height on each side.
constexpr double kValueMargin = 0.05;

QString WithComma(std::string text) {
    return QString::fromStdString(text).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString ReadingText(const Reading& reading) {
    // A number is shown as CsvNumber's text with a decimal comma and a string as it is; any other
    // alternative shows as three dashes.
    if (const double* number = std::get_if<double>(&reading)) return WithComma(CsvNumber(*number));
    if (const std::string* text = std::get_if<std::string>(&reading)) return QString::fromStdString(*text);
    return QStringLiteral("---");
}

}  // namespace

TrendView::TrendView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    // Leaves room for the margins and one legend row, plus a plot of at least 100 by 60 pixels.
    setMinimumSize(kLeftMargin + kRightMargin + 100, kLegendRow + kBottomMargin + 60);
}

void TrendView::SetStore(const TrendStore* store) {
    store_ = store;
    ShowWholeRun();
}

// Only a repaint is needed: while no window is fixed, VisibleTime derives the whole run on each
// call, so new ticks come in by themselves.
void TrendView::TicksAppended() { update(); }

void TrendView::ShowWholeRun() {
    timeWindow_.reset();
    valueRange_.reset();
    update();
}

QRect TrendView::PlotArea() const {
    const std::vector<LegendEntry> legend = LegendLayout();
    // The plot starts below the legend: one row when it is empty, otherwise the last entry's row
    // plus one; entries in rows 0–1 give a top of 48.
    const int top = kLegendRow * (legend.empty() ? 1 : legend.back().row + 1);
    // QRect(QPoint, QPoint) includes both corners, hence the -1 on the far edges.
    return QRect(QPoint(kLeftMargin, top), QPoint(width() - kRightMargin - 1, height() - kBottomMargin - 1));
}

TimeWindow TrendView::WholeRunTime() const {
    // With nothing recorded, a nominal 0–1 s axis is shown.
    if (store_ == nullptr || store_->TickCount() == 0) return {0.0, 1.0};
    const double first = store_->SecondsAt(0);
    const double last = store_->SecondsAt(store_->TickCount() - 1);
    // A run spanning less than a millisecond, for example a single tick at 5 s, is widened to one
    // second around its first tick: 4.5–5.5 s.
    if (last - first < kShortestSpan) return {first - 0.5, first + 0.5};
    return {first, last};
}

TimeWindow TrendView::VisibleTime() const { return timeWindow_.value_or(WholeRunTime()); }

std::vector<ColumnLine> TrendView::VisibleLines(const TimeWindow& window) const {
    if (store_ == nullptr) return {};
    // One min/max column per plot pixel, and never fewer than one.
    return MinMaxColumns(*store_, window, std::max(PlotArea().width(), 1));
}

ValueRange TrendView::AutomaticValues(const std::vector<ColumnLine>& lines) const {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const ColumnLine& line : lines)
        for (const PixelColumn& column : line.columns) {
            low = std::min(low, column.minimum);
            high = std::max(high, column.maximum);
        }
    // With no columns at all, low stays above high and the range becomes 0–1.
    if (low > high) return {0.0, 1.0};
    // A flat line gets 5% of its magnitude, at least 0.5: a constant 20 shows 19–21 and a constant
    // 0 shows -0.5–0.5. A spread of 10–30 shows 9–31.
    const double margin = high > low ? (high - low) * kValueMargin : std::max(std::abs(low) * kValueMargin, 0.5);
    return {low - margin, high + margin};
}

ValueRange TrendView::VisibleValues() const {
    // A range fixed by a box zoom takes precedence; otherwise the range is fitted to the lines in
    // the visible time window.
    return valueRange_.value_or(AutomaticValues(VisibleLines(VisibleTime())));
}

double TrendView::SecondsAtX(double x) const {
    const QRect plot = PlotArea();
    const TimeWindow window = VisibleTime();
    // A linear map from the plot's left edge: with a window of 0–100 s over 500 pixels, 250 pixels
    // in gives 50 s.
    return window.first + (x - plot.left()) * (window.last - window.first) / std::max(plot.width(), 1);
}

double TrendView::ValueAtY(double y) const {
    const QRect plot = PlotArea();
    const ValueRange values = VisibleValues();
    // Values grow upwards, so y is measured down from the top edge against the high end.
    return values.high - (y - plot.top()) * (values.high - values.low) / std::max(plot.height(), 1);
}

void TrendView::ShowTime(const TimeWindow& wanted) {
    TimeWindow window = wanted;
    // The span is held between a millisecond and 1e8 s and kept around the middle of the window
    // asked for: 10.0–10.0002 becomes 9.9996–10.0006. A reversed window also becomes the shortest
    // span.
    const double span = std::clamp(window.last - window.first, kShortestSpan, kLongestSpan);
    const double middle = (window.first + window.last) / 2;
    if (window.last - window.first != span) window = {middle - span / 2, middle + span / 2};
    // From here on, the view stays put as ticks arrive, until ShowWholeRun.
    timeWindow_ = window;
    update();
}

void TrendView::wheelEvent(QWheelEvent* event) {
    // A scroll with no vertical part gives 0 notches and is left unaccepted.
    const double notches = event->angleDelta().y() / kWheelNotch;
    if (notches == 0) return;
    const TimeWindow window = VisibleTime();
    const double anchor = SecondsAtX(event->position().x());
    const double factor = std::pow(kZoomPerNotch, notches);
    // Zooms about the time under the mouse: with a window of 0–100, an anchor of 50 and one notch,
    // the result is 10–90. Negative notches give a factor above 1 and zoom out.
    ShowTime({anchor - (anchor - window.first) * factor, anchor + (window.last - anchor) * factor});
    event->accept();
}

void TrendView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Shift held at the press picks the box zoom, otherwise a pan. The press-time window is kept
    // so the pan is measured from the press rather than added up move by move.
    drag_ = event->modifiers().testFlag(Qt::ShiftModifier) ? Drag::Box : Drag::Pan;
    dragStart_ = dragNow_ = event->position().toPoint();
    dragStartWindow_ = VisibleTime();
}

void TrendView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (drag_ == Drag::Pan && at.x() != dragStart_.x()) {
        // The shift comes from the total travel since the press, at the press window's scale;
        // dragging right moves the window back in time.
        const double secondsPerPixel = (dragStartWindow_.last - dragStartWindow_.first) / std::max(PlotArea().width(), 1);
        const double shift = (at.x() - dragStart_.x()) * secondsPerPixel;
        ShowTime({dragStartWindow_.first - shift, dragStartWindow_.last - shift});
    }
    dragNow_ = at;
    // With mouse tracking on, the cursor follows the mouse even with no button held; outside the
    // plot it is cleared.
    if (PlotArea().contains(at))
        cursorSeconds_ = SecondsAtX(at.x());
    else
        cursorSeconds_.reset();
    update();
}

void TrendView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const QPoint at = event->position().toPoint();
    // A box under 3 pixels in either direction zooms nothing; the drag simply ends.
    if (drag_ == Drag::Box && std::abs(at.x() - dragStart_.x()) >= kSmallestBox &&
        std::abs(at.y() - dragStart_.y()) >= kSmallestBox) {
        // The box is clipped to the plot, so the zoom never reaches past the axes.
        const QRect box = QRect(dragStart_, at).normalized().intersected(PlotArea());
        // Both maps still use the window from before this zoom, and the box's bottom gives the low
        // value because values grow upwards.
        const ValueRange values{ValueAtY(box.bottom()), ValueAtY(box.top())};
        const TimeWindow window{SecondsAtX(box.left()), SecondsAtX(box.right())};
        // The value range is taken only when it is ordered; the time window is always taken.
        if (values.low < values.high) valueRange_ = values;
        ShowTime(window);
    }
    drag_ = Drag::None;
    update();
}

void TrendView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) ShowWholeRun();
}

void TrendView::leaveEvent(QEvent*) {
    cursorSeconds_.reset();
    update();
}

void TrendView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Pokaż całość"), this, &TrendView::ShowWholeRun);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Zapisz jako PNG…"), this, &TrendView::SaveAsPng);
    menu.addAction(QStringLiteral("Zapisz jako CSV…"), this, &TrendView::SaveAsCsv);
    menu.exec(event->globalPos());
}

std::optional<std::size_t> TrendView::CursorTick() const {
    if (!cursorSeconds_ || store_ == nullptr || store_->TickCount() == 0) return std::nullopt;
    // The tick at or after the cursor is found, then the one before it is used when the search ran
    // past the end or that tick is strictly nearer. With ticks at 1 s and 2 s and the cursor at
    // 1.4 s, tick 0 is chosen.
    std::size_t tick = store_->FirstTickAtOrAfter(*cursorSeconds_);
    if (tick == store_->TickCount() ||
        (tick > 0 && *cursorSeconds_ - store_->SecondsAt(tick - 1) < store_->SecondsAt(tick) - *cursorSeconds_))
        --tick;
    return tick;
}

QString TrendView::CursorText() const {
    const std::optional<std::size_t> tick = CursorTick();
    if (!tick) return {};
    const TickTime time = store_->TimeAt(*tick);
    // Only the text after its first 11 characters, the time of day, is kept.
    const std::string clock = IsoLocalTimeText(time.wallMilliseconds).substr(11);
    // A millisecond step forces three decimals: 62.5 s reads "1:02,500".
    QString text = QStringLiteral("%1 (%2)").arg(WithComma(clock), TimeMarkText(time.seconds, 0.001));
    for (std::size_t reg = 0; reg < store_->RegisterCount(); ++reg) {
        const RecordedRegister& recorded = store_->Registers()[reg];
        text += QStringLiteral("\n%1 (%2): %3")
                    .arg(QString::fromStdString(recorded.name), QString::fromStdString(recorded.address),
                         ReadingText(store_->ReadingAt(*tick, reg)));
    }
    return text;
}

std::optional<QString> TrendView::SavePng(const QString& path) {
    // grab() renders the widget as it is currently shown.
    if (grab().save(path, "PNG")) return std::nullopt;
    return QStringLiteral("Nie można zapisać pliku %1").arg(path);
}

std::optional<QString> TrendView::SaveCsv(const QString& path) const {
    if (store_ == nullptr) return QStringLiteral("Brak rejestracji do zapisania");
    try {
        // Only CsvFileError becomes a message; any other exception goes on to the caller.
        WriteCsvFile(*store_, path.toStdString());
    } catch (const CsvFileError& error) {
        return QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

void TrendView::SaveAsPng() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Zapisz wykres"), saveBaseName_ + ".png",
                                                      QStringLiteral("Obraz PNG (*.png)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    if (const std::optional<QString> error = SavePng(path)) presenter_->ShowError(this, *error);
}

void TrendView::SaveAsCsv() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Zapisz rejestrację"),
                                                      saveBaseName_ + ".csv", QStringLiteral("Plik CSV (*.csv)"));
    if (path.isEmpty()) return;
    if (const std::optional<QString> error = SaveCsv(path)) presenter_->ShowError(this, *error);
}

QColor TrendView::LineColour(std::size_t reg) {
    static const QColor kColours[] = {
        QColor(0, 64, 128), QColor(200, 30, 30),  QColor(0, 140, 60),   QColor(230, 130, 0), QColor(120, 40, 160),
        QColor(0, 150, 170), QColor(170, 0, 110), QColor(110, 110, 0), QColor(90, 90, 90),  QColor(0, 100, 230),
    };
    // Ten colours are used in turn: register 12 gets the same colour as register 2.
    return kColours[reg % std::size(kColours)];
}

}  // namespace kvb
