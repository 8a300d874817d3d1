#pragma once
// An engine action as the window runs it, and what the window tells of its outcome in a box.
#include <functional>
#include <optional>
#include <string>

#include "modbus/exchange.h"

namespace kvb {

// One of the engine's actions, given the options the controls hold when it starts.
using EngineAction = std::function<ExchangeOutcome(ModbusMaster&, const ExchangeOptions&)>;

// The message box an outcome calls for; the others show in the log pane only.
inline std::optional<std::u16string> OutcomeMessage(ExchangeOutcome outcome) {
    if (outcome == ExchangeOutcome::NotConnected) return u"brak połączenia !";
    return std::nullopt;
}

}  // namespace kvb
