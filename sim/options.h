#pragma once
// The simulator's command line.
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "connect/link_address.h"
#include "sim/faults.h"
#include "sim/wire_plan.h"

namespace kvb::sim {

struct SimOptions {
    // The bus addresses it answers at, each with the same registers.
    std::set<std::uint8_t> slaves{1};
    std::string portName = "sim0";
    bool publish = true;
    bool pseudoTerminal = true;
    std::optional<LinkAddress> modbusTcp;   // --tcp
    std::optional<LinkAddress> rtuOverTcp;  // --rtu-tcp
    std::optional<std::uint32_t> seed;  // none: a fresh random seed
    FaultPlan faults;
    WirePlan wire;
    std::string mapPath;
    bool help = false;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws UsageError.
SimOptions ParseOptions(int argc, const char* const* argv);

extern const char* const kUsage;

}  // namespace kvb::sim
