#pragma once
// Diagnostics sub-functions the simulator answers (the function codes are in modbus/function_codes.h).
#include <cstdint>

namespace kvb::sim {

constexpr std::uint16_t kReturnQueryData = 0x0000;
constexpr std::uint16_t kRestartCommunications = 0x0001;

}  // namespace kvb::sim
