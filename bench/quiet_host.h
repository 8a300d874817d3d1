#pragma once
// The window reduced to nothing, for the exchange benchmarks: they measure the exchange and its
// log line.
#include <benchmark/benchmark.h>

#include "modbus/exchange_host.h"

namespace kvb::bench {

class QuietHost : public ExchangeHost {
public:
    void AppendLogLine(const std::u16string& line) override { benchmark::DoNotOptimize(line.data()); }
    void SetValueText(const std::u16string&) override {}
    void RestartHighlightTimer() override {}
    void AddCalibrationValue(const std::u16string&) override {}
    void BeginTreeUpdate() override {}
    void EndTreeUpdate() override {}
};

}  // namespace kvb::bench
