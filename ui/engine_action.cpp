/*
 * Builds the EngineAction closures the window hands to the line worker; each one forwards to one
 * ModbusMaster call with the options it is given.
 */
#include "ui/engine_action.h"

namespace kvb {

EngineAction ReadAction(std::optional<NodePath> path) {
    return [path = std::move(path)](ModbusMaster& master, const RegisterMap& map, const ExchangeOptions& options) {
        // The path is resolved in whichever map copy the action runs on; with no path, ReadNode
        // gets null.
        return master.ReadNode(path ? NodeAtPath(map, *path) : nullptr, options);
    };
}

EngineAction WriteCurrentAction() {
    return [](ModbusMaster& master, const RegisterMap&, const ExchangeOptions& options) {
        return master.WriteCurrentNode(options);
    };
}

EngineAction ResetAction() {
    return [](ModbusMaster& master, const RegisterMap&, const ExchangeOptions& options) {
        return master.ResetCommunications(options);
    };
}

}  // namespace kvb
