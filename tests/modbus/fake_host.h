#pragma once
// A stand-in for the window: records what the exchange asks of it.
#include <string>
#include <vector>

#include "modbus/exchange_host.h"

namespace kvb::test {

class FakeHost : public ExchangeHost {
public:
    // What the window's controls hold.
    std::u16string slave = u"1";
    bool log = true;
    bool debug = false;
    bool recordDown = false;
    bool calibration = false;
    bool singleReg = true;

    // What the exchange did.
    std::vector<std::u16string> messages;
    std::vector<std::u16string> lines;
    std::vector<std::u16string> valueTexts;
    std::vector<std::u16string> calibrationValues;
    int highlightRestarts = 0;
    int recordingStops = 0;
    int openUpdates = 0;
    int updates = 0;

    void ShowMessage(const std::u16string& text) override { messages.push_back(text); }
    void AppendLogLine(const std::u16string& line) override { lines.push_back(line); }
    std::u16string SlaveText() const override { return slave; }
    void SetValueText(const std::u16string& text) override { valueTexts.push_back(text); }
    bool LogChecked() const override { return log; }
    bool DebugChecked() const override { return debug; }
    bool RecordButtonDown() const override { return recordDown; }
    bool CalibrationChecked() const override { return calibration; }
    bool SingleRegChecked() const override { return singleReg; }
    void RestartHighlightTimer() override { ++highlightRestarts; }
    void StopRecording() override { ++recordingStops; }
    void AddCalibrationValue(const std::u16string& value) override { calibrationValues.push_back(value); }
    void BeginTreeUpdate() override {
        ++openUpdates;
        ++updates;
    }
    void EndTreeUpdate() override { --openUpdates; }
};

}  // namespace kvb::test
