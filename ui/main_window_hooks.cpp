// Where recording and the calibration chart plug into the window. Until they are built, no
// recording can start and no calibration run exists, so these only answer for the controls.
#include "ui/main_window.h"

namespace kvb {

bool TForm1::RecordButtonDown() const { return spbRec->isChecked(); }

bool TForm1::CalibrationChecked() const { return cbCal->isChecked(); }

void TForm1::StopRecording() {
    if (!State().Recording) return;
    State().Recording = false;
    State().RecNode = nullptr;
}

void TForm1::SetUpRecordingAndCalibration() {}

void TForm1::AddCalibrationValue(const std::u16string&) {}

void TForm1::ClearCalibrationBars() {}

}  // namespace kvb
