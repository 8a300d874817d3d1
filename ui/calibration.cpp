// The calibration histogram: a recording of "R2" whose replies are counted and shown as bars, with
// the most frequent value, the log's line count and the run's statistics beside them.
#include <QLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "regmap/errors.h"
#include "regmap/number_text.h"
#include "ui/recorder.h"

namespace kvb {

void Recorder::SetUpCalibrationChart() {
    auto* frame = new QVBoxLayout(c_.Chart1);
    frame->setContentsMargins(0, 0, 0, 0);
    // Both axes are manual from the start; the chart has no automatic scaling at all.
    CalibrationPlot = new CalibrationChart(c_.Chart1);
    CalibrationPlot->setObjectName(QStringLiteral("CalibrationPlot"));
    frame->addWidget(CalibrationPlot);
}

void Recorder::mnKalibracjaClick() {
    if (!TakeCurrentRegisterForRun()) return;
    c_.panel->SetCalibration(true);
    c_.panel->SetRecordButton(true);
    // Cleared before the run's first read, so that read keeps its bar.
    CalibrationPlot->ClearBars();
    CalibrationPlot->ResetRun();
    spbRecClick();
}

void Recorder::AddCalibrationValue(const std::u16string& value) {
    RaiseCalibrationCount(calibrationCounts_, value);
    if (!CountCalibrationValue(value)) return;
    // An empty chart takes no room; the first bar brings it in, at its real width for scaling.
    if (c_.Chart1->isHidden()) {
        c_.Chart1->show();
        c_.Chart1->parentWidget()->layout()->activate();
    }
    ScaleCalibrationChart();
}

bool Recorder::CountCalibrationValue(const std::u16string& value) {
    const std::vector<CalibrationEntry>& counts = calibrationCounts_;
    // The reply has been counted already; the bar shows that count.
    const CalibrationEntry* entry = FindCalibrationEntry(counts, value);
    const long long count = entry != nullptr ? entry->count : 0;
    std::int32_t reading = 0;
    try {
        reading = ParseIntegerText(value);
    } catch (const ConversionError& e) {
        // The box waits until the exchange is over, since a modal box runs the event loop, which
        // must not start an exchange inside this one; timer 2 is held until the box is closed, so
        // ticks can neither read nor stack boxes meanwhile.
        if (calibrationErrors_.empty()) {
            c_.RecordingTimer->stop();
            QTimer::singleShot(0, this, [this] { ShowCalibrationErrors(); });
        }
        calibrationErrors_.push_back(QString::fromUtf8(e.what()));
        return false;
    }
    CalibrationPlot->AddBar(reading, count);
    // The reply's own line is appended after this step.
    CalibrationPlot->SetLogLineCount(p_.log.LineCount());
    if (const CalibrationEntry* best = MostFrequentValue(counts)) {
        CalibrationPlot->SetMostFrequent(QString::fromStdU16String(best->value));
        p_.window.SetValueText(best->value);
    }
    CalibrationPlot->AddReading(reading);
    return true;
}

void Recorder::ScaleCalibrationChart() { CalibrationPlot->ScaleCalibrationChart(); }

void Recorder::ShowCalibrationErrors() {
    // Errors met while a box is open join the queue and get their own box in turn.
    while (!calibrationErrors_.empty()) {
        const QString message = calibrationErrors_.front();
        p_.window.ShowError(message);
        calibrationErrors_.pop_front();
    }
    if (p_.marks.Recording) c_.RecordingTimer->start();
}

void Recorder::ClearCalibrationBars() { CalibrationPlot->ClearBars(); }

}  // namespace kvb
