#pragma once
// An engine action as the window hands it to the line worker, what comes back when it ends, and
// what the window tells of its outcome in a box.
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "modbus/exchange.h"
#include "regmap/node_path.h"

namespace kvb {

// One of the engine's actions, run on the worker's copy of the map with the options the controls
// held when it was asked for. Registers are named by their paths, valid in either copy.
using EngineAction = std::function<ExchangeOutcome(ModbusMaster&, const RegisterMap&, const ExchangeOptions&)>;

// Reads the node at `path` (a register, or a group register by register); none reads nothing.
EngineAction ReadAction(std::optional<NodePath> path);
EngineAction WriteCurrentAction();
EngineAction ResetAction();

// The window's current register as the engine is to see it when an action starts: which node and
// descriptor are current, and the value and option marks the window holds for that node.
struct CurrentRegister {
    std::optional<NodePath> node;
    std::optional<NodePath> desc;
    std::u16string value;
    std::vector<std::uint8_t> optionChecks;
};

// How an action ended, told on the window's thread.
struct ActionResult {
    ExchangeOutcome outcome = ExchangeOutcome::NothingSent;
    // A number that does not convert, or a request the frame cannot carry: nothing was sent.
    std::optional<QString> refusal;
    // A group walk ended early at the user's word.
    bool stopped = false;
    // The map copy the action ran on, and the engine's current register after it.
    unsigned generation = 0;
    std::optional<NodePath> curNode;
    std::optional<NodePath> curDesc;
    // The register the action read last (for a failure, the one that failed); empty when it
    // read none (a write, a reset).
    std::u16string lastRegister;
};

// The message box an outcome calls for; the others show in the log pane only.
inline std::optional<std::u16string> OutcomeMessage(ExchangeOutcome outcome) {
    if (outcome == ExchangeOutcome::NotConnected) return u"brak połączenia !";
    return std::nullopt;
}

}  // namespace kvb
