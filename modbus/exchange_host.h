#pragma once
// What the exchange needs of the window: a narrow interface that the main window and the
// command-line front end implement, so the exchange runs and is tested without widgets.
#include <string>

#include "regmap/register_model.h"

namespace kvb {

class ExchangeHost {
public:
    virtual ~ExchangeHost() = default;

    // A plain modal message ("brak połączenia !").
    virtual void ShowMessage(const std::u16string& text) = 0;
    // Appends one line at the end of the log pane.
    virtual void AppendLogLine(const std::u16string& line) = 0;

    virtual std::u16string SlaveText() const = 0;                // eSlave
    virtual void SetValueText(const std::u16string& text) = 0;   // eVal

    virtual bool LogChecked() const = 0;          // "Log"
    virtual bool DebugChecked() const = 0;        // "Debug"
    virtual bool RecordButtonDown() const = 0;    // spbRec
    virtual bool CalibrationChecked() const = 0;  // cbCal
    virtual bool SingleRegChecked() const = 0;    // cbxSingleReg

    // Starts, or restarts, the 500 ms highlight timer.
    virtual void RestartHighlightTimer() = 0;
    virtual void StopRecording() = 0;
    // A calibration run's reply value, already counted in WorkState::CalibrationCounts.
    virtual void AddCalibrationValue(const std::u16string& value) = 0;

    // The register's value, or its options' check marks, changed; views of the map show it anew.
    virtual void RegisterChanged(const RegisterNode& /*node*/) {}

    // A batch update of the register tree; the end repaints it.
    virtual void BeginTreeUpdate() = 0;
    virtual void EndTreeUpdate() = 0;
};

}  // namespace kvb
