#pragma once
// Where the exchange's output goes on a terminal: log pane lines to standard output as UTF-8.
#include <ostream>
#include <string>

#include "modbus/exchange_host.h"

namespace kvb::cli {

class ConsoleHost : public ExchangeHost {
public:
    explicit ConsoleHost(std::ostream& out) : out_(out) {}

    void AppendLogLine(const std::u16string& line) override;
    void SetValueText(const std::u16string&) override {}
    void RestartHighlightTimer() override {}
    void AddCalibrationValue(const std::u16string&) override {}
    void BeginTreeUpdate() override {}
    void EndTreeUpdate() override {}

private:
    std::ostream& out_;
};

}  // namespace kvb::cli
