#pragma once
// Modbus codes the simulator needs beyond those libmodbus names.
#include <cstdint>

namespace kvb::sim {

constexpr std::uint8_t kDiagnostics = 8;
constexpr std::uint16_t kReturnQueryData = 0x0000;
constexpr std::uint16_t kRestartCommunications = 0x0001;

}  // namespace kvb::sim
