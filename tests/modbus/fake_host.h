#pragma once
// A stand-in for the window: records what the exchange puts out.
#include <string>
#include <vector>

#include "modbus/exchange_host.h"

namespace kvb::test {

class FakeHost : public ExchangeHost {
public:
    // What the exchange did.
    std::vector<std::u16string> lines;
    std::vector<std::u16string> valueTexts;
    std::vector<std::u16string> calibrationValues;
    int highlightRestarts = 0;
    int openUpdates = 0;
    int updates = 0;
    // The registers whose reads began, in order.
    std::vector<std::u16string> readsStarted;
    // StopRequested answers true once this many reads have begun (never when negative).
    int stopAfterReads = -1;

    void AppendLogLine(const std::u16string& line) override { lines.push_back(line); }
    void SetValueText(const std::u16string& text) override { valueTexts.push_back(text); }
    void RestartHighlightTimer() override { ++highlightRestarts; }
    void AddCalibrationValue(const std::u16string& value) override { calibrationValues.push_back(value); }
    void BeginTreeUpdate() override {
        ++openUpdates;
        ++updates;
    }
    void EndTreeUpdate() override { --openUpdates; }
    void ReadStarting(const RegisterNode& node) override { readsStarted.push_back(node.descriptor.Name); }
    bool StopRequested() override {
        return stopAfterReads >= 0 && static_cast<int>(readsStarted.size()) >= stopAfterReads;
    }
};

}  // namespace kvb::test
