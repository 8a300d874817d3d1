#pragma once
// Where the exchange puts what it produces besides its outcome: a narrow interface that the main
// window and the command-line front end implement, so the exchange runs and is tested without
// widgets. What it reads of the controls comes with each action (ExchangeOptions).
#include <string>

#include "regmap/register_model.h"

namespace kvb {

class ExchangeHost {
public:
    virtual ~ExchangeHost() = default;

    // Appends one line at the end of the log pane.
    virtual void AppendLogLine(const std::u16string& line) = 0;
    virtual void SetValueText(const std::u16string& text) = 0;  // eVal

    // Starts, or restarts, the 500 ms highlight timer.
    virtual void RestartHighlightTimer() = 0;
    // A calibration run's reply value, to be counted once by the one that shows the counts.
    virtual void AddCalibrationValue(const std::u16string& value) = 0;

    // The register's value, or its options' check marks, changed; views of the map show it anew.
    virtual void RegisterChanged(const RegisterNode& /*node*/) {}
    // A register's read begins (its value has just been emptied).
    virtual void ReadStarting(const RegisterNode& node) { RegisterChanged(node); }
    // Asked before each further request of a group walk: true ends the walk there.
    virtual bool StopRequested() { return false; }

    // A batch update of the register tree; the end repaints it.
    virtual void BeginTreeUpdate() = 0;
    virtual void EndTreeUpdate() = 0;
};

}  // namespace kvb
