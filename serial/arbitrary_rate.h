#pragma once
// Rates outside the table of standard rates, through the kernel's own rate field.
// Kept apart: its kernel header clashes with <termios.h>.
#include <cstdint>

namespace kvb {

// False where the kernel has no such interface or the device refuses the rate.
bool SetArbitraryRate(int fd, std::uint32_t baud);

}  // namespace kvb
