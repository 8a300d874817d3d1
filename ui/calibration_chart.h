#pragma once
// The calibration histogram under the tree and the log pane: one bar per counted reply, at the
// reply's value and as high as that value's count, with the most frequent value, the log's line
// count and the run's statistics at the top right.
//
// Drawn by the widget itself rather than through a chart library: a run adds a bar per reply for
// as long as it lasts, and the look wants nothing but flat bars on two hidden, manual axes.
#include <QWidget>
#include <vector>

#include "ui/calibration_stats.h"

class QLabel;

namespace kvb {

struct CalibrationBar {
    int value;
    long long height;
    bool operator==(const CalibrationBar&) const = default;
};

struct ChartAxis {
    double minimum;
    double maximum;
    bool operator==(const ChartAxis&) const = default;
};

class CalibrationChart : public QWidget {
    Q_OBJECT

public:
    explicit CalibrationChart(QWidget* parent = nullptr);

    // Bars of `Series1`.
    void ClearBars();
    // Kept in ascending order of value, one bar per value: of bars sharing a value only the
    // tallest shows, so a long run keeps one bar per distinct reading instead of one per reply.
    void AddBar(int value, long long height);

    // Fits the value axis around the bars, the count axis above the tallest one, and sets the bar
    // width from the chart's present width. With no bars only the width is set.
    void ScaleCalibrationChart();

    // `Label10`: the most frequent value text.
    void SetMostFrequent(const QString& valueText);
    // `Label11`: the number of lines in the log pane.
    void SetLogLineCount(int lineCount);

    // The statistics of the readings of the present run.
    void AddReading(long long value);
    void ResetRun();

    const std::vector<CalibrationBar>& Series1() const { return series1_; }
    ChartAxis ValueAxis() const { return valueAxis_; }
    ChartAxis CountAxis() const { return countAxis_; }
    int BarWidth() const { return barWidth_; }
    const CalibrationStats& Stats() const { return stats_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowStats();

    std::vector<CalibrationBar> series1_;
    // Manual axes from 0 until the first scaling.
    ChartAxis valueAxis_{0.0, 1.0};
    ChartAxis countAxis_{0.0, 1.0};
    int barWidth_ = 1;
    CalibrationStats stats_;

    QLabel* label10_;
    QLabel* label11_;
    QLabel* countLabel_;
    QLabel* meanLabel_;
    QLabel* stdDevLabel_;
    QLabel* spreadLabel_;
};

}  // namespace kvb
