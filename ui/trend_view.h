#pragma once
// The course of a recording: one line per recorded register against the time since the start,
// with a legend, labelled axes and a cursor that reads every register at the time under the mouse.
// The wheel zooms the time axis about the mouse, a drag pans it, a drag with Shift held zooms
// into the box drawn, a double click shows the whole run again. The picture and the whole run's
// readings can be saved from the context menu.
//
// Drawn by the widget itself, each line as the smallest and largest reading per pixel column, so
// a day of ticks repaints as fast as a minute of them.
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "record/min_max_columns.h"
#include "record/trend_store.h"
#include "ui/message_presenter.h"

namespace kvb {

struct ValueRange {
    double low = 0.0;
    double high = 1.0;
    bool operator==(const ValueRange&) const = default;
};

class TrendView : public QWidget {
    Q_OBJECT

public:
    explicit TrendView(QWidget* parent = nullptr);

    // The recording to draw, or none; it must outlive the view or be replaced first. The view
    // shows the whole of it.
    void SetStore(const TrendStore* store);
    const TrendStore* Store() const { return store_; }
    // The store has new ticks: a view showing the whole run takes them in.
    void TicksAppended();
    // The name the save dialogs propose, without an extension.
    void SetSaveBaseName(const QString& baseName) { saveBaseName_ = baseName; }
    // Where a failed save is shown; the window's own presenter once the view sits in it.
    void SetMessagePresenter(MessagePresenter& presenter) { presenter_ = &presenter; }

    // Shows `window` of the time axis, at least a millisecond wide; the view no longer follows the run.
    void ShowTime(const TimeWindow& window);
    // Back to the whole run and automatic scaling.
    void ShowWholeRun();
    bool ShowsWholeRun() const { return !timeWindow_ && !valueRange_; }

    TimeWindow VisibleTime() const;
    ValueRange VisibleValues() const;
    // Where the lines are drawn, in the widget's coordinates.
    QRect PlotArea() const;
    // The time and every register's reading under the cursor; empty with no cursor.
    QString CursorText() const;

    // The picture as shown, or the whole run as CSV. An error comes back as its message.
    std::optional<QString> SavePng(const QString& path);
    std::optional<QString> SaveCsv(const QString& path) const;

    // Colour of register `reg`'s line.
    static QColor LineColour(std::size_t reg);

public slots:
    void SaveAsPng();
    void SaveAsCsv();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    enum class Drag { None, Pan, Box };

    TimeWindow WholeRunTime() const;
    ValueRange AutomaticValues(const std::vector<ColumnLine>& lines) const;
    std::vector<ColumnLine> VisibleLines(const TimeWindow& window) const;
    double SecondsAtX(double x) const;
    double ValueAtY(double y) const;
    // The tick nearest the cursor, when there is one.
    std::optional<std::size_t> CursorTick() const;

    // Painting, in trend_view_paint.cpp.
    void PaintAxes(QPainter& painter, const QRect& plot, const TimeWindow& time, const ValueRange& values) const;
    void PaintLines(QPainter& painter, const QRect& plot, const TimeWindow& time, const ValueRange& values,
                    const std::vector<ColumnLine>& lines) const;
    void PaintLegend(QPainter& painter) const;
    // A register's entry in the legend: its text, where its swatch begins, and its row; the entries
    // wrap into as many rows as the width needs.
    struct LegendEntry {
        QString label;
        int x;
        int row;
    };
    std::vector<LegendEntry> LegendLayout() const;
    void PaintCursor(QPainter& painter, const QRect& plot, const TimeWindow& time) const;

    const TrendStore* store_ = nullptr;
    // Set once the user zooms or pans; none follows the whole run.
    std::optional<TimeWindow> timeWindow_;
    // Set by a box zoom; none scales to what is visible.
    std::optional<ValueRange> valueRange_;

    Drag drag_ = Drag::None;
    QPoint dragStart_;
    QPoint dragNow_;
    TimeWindow dragStartWindow_;
    std::optional<double> cursorSeconds_;
    QString saveBaseName_ = QStringLiteral("rejestracja");
    MessagePresenter defaultPresenter_;
    MessagePresenter* presenter_ = &defaultPresenter_;
};

}  // namespace kvb
