#pragma once
// Rates outside the table of standard rates, through the kernel's own rate field.
// Kept apart: its kernel header clashes with <termios.h>.
#include <cstdint>
#include <optional>

namespace kvb {

// False where the kernel has no such interface or the device refuses the rate.
bool SetArbitraryRate(int fd, std::uint32_t baud);

// The output rate set on the terminal, in baud, standard or not; nothing where the kernel cannot
// tell. On a pseudo-terminal's master it is the rate its slave side was given.
std::optional<std::uint32_t> TerminalRate(int fd);

}  // namespace kvb
