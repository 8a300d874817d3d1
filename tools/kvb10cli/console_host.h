#pragma once
// The window as the exchange sees it, played on a terminal: log pane lines go to standard output
// as UTF-8, messages to standard error. "Log" is always checked.
#include <ostream>
#include <string>

#include "modbus/exchange_host.h"
#include "modbus/work_state.h"

namespace kvb::cli {

class ConsoleHost : public ExchangeHost {
public:
    ConsoleHost(std::ostream& out, std::ostream& err, WorkState& state, std::u16string slaveText, bool debug)
        : out_(out), err_(err), state_(state), slaveText_(std::move(slaveText)), debug_(debug) {}

    void SetRecordButtonDown(bool down) { recordButtonDown_ = down; }

    void ShowMessage(const std::u16string& text) override;
    void AppendLogLine(const std::u16string& line) override;

    std::u16string SlaveText() const override { return slaveText_; }
    void SetValueText(const std::u16string&) override {}

    bool LogChecked() const override { return true; }
    bool DebugChecked() const override { return debug_; }
    bool RecordButtonDown() const override { return recordButtonDown_; }
    bool CalibrationChecked() const override { return false; }
    bool SingleRegChecked() const override { return true; }

    void RestartHighlightTimer() override {}
    void StopRecording() override;
    void AddCalibrationValue(const std::u16string&) override {}

    void BeginTreeUpdate() override {}
    void EndTreeUpdate() override {}

private:
    std::ostream& out_;
    std::ostream& err_;
    WorkState& state_;
    std::u16string slaveText_;
    bool debug_;
    bool recordButtonDown_ = false;
};

}  // namespace kvb::cli
