// The calibration histogram: a recording of "R2" whose replies are counted and shown as bars, with
// the most frequent value, the log's line count and the run's statistics beside them.
#include <QTimer>
#include <QVBoxLayout>

#include "modbus/calibration_counts.h"
#include "regmap/errors.h"
#include "regmap/number_text.h"
#include "ui/main_window.h"

namespace kvb {

void TForm1::SetUpCalibrationChart() {
    auto* frame = new QVBoxLayout(Chart1);
    frame->setContentsMargins(0, 0, 0, 0);
    // Both axes are manual from the start; the chart has no automatic scaling at all.
    CalibrationPlot = new CalibrationChart(Chart1);
    CalibrationPlot->setObjectName(QStringLiteral("CalibrationPlot"));
    frame->addWidget(CalibrationPlot);
}

bool TForm1::CalibrationChecked() const { return cbCal->isChecked(); }

void TForm1::mnKalibracjaClick() {
    if (!TakeCurrentRegisterForRun()) return;
    cbCal->setChecked(true);
    spbRec->setChecked(true);
    // Cleared before the run's first read, so that read keeps its bar.
    CalibrationPlot->ClearBars();
    CalibrationPlot->ResetRun();
    spbRecClick();
}

void TForm1::AddCalibrationValue(const std::u16string& value) {
    if (!CountCalibrationValue(value)) return;
    // An empty chart takes no room; the first bar brings it in, at its real width for scaling.
    if (Chart1->isHidden()) {
        Chart1->show();
        Panel1->layout()->activate();
    }
    ScaleCalibrationChart();
}

bool TForm1::CountCalibrationValue(const std::u16string& value) {
    const std::vector<CalibrationEntry>& counts = State().CalibrationCounts;
    // The exchange has counted this reply already; the bar shows that count.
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
            RecordingTimer->stop();
            QTimer::singleShot(0, this, [this] { ShowCalibrationErrors(); });
        }
        calibrationErrors_.push_back(QString::fromUtf8(e.what()));
        return false;
    }
    CalibrationPlot->AddBar(reading, count);
    // The reply's own line is appended after this step.
    CalibrationPlot->SetLogLineCount(LogPaneEmpty() ? 0 : Memo1->document()->blockCount());
    if (const CalibrationEntry* best = MostFrequentValue(counts)) {
        CalibrationPlot->SetMostFrequent(QString::fromStdU16String(best->value));
        SetValueText(best->value);
    }
    CalibrationPlot->AddReading(reading);
    return true;
}

void TForm1::ScaleCalibrationChart() { CalibrationPlot->ScaleCalibrationChart(); }

void TForm1::ShowCalibrationErrors() {
    // Errors met while a box is open join the queue and get their own box in turn.
    while (!calibrationErrors_.empty()) {
        const QString message = calibrationErrors_.front();
        ShowError(message);
        calibrationErrors_.pop_front();
    }
    if (State().Recording) RecordingTimer->start();
}

void TForm1::ClearCalibrationBars() { CalibrationPlot->ClearBars(); }

}  // namespace kvb
