#pragma once
// Why a port did not open, in the user's words (Polish, as the window speaks), followed by the
// system's own words in brackets where a system error lies behind it.
#include <string>

namespace kvb {

// From the error number of a failed open, lock or settings call on `devicePath`. Permission
// denied names the device's group (dialout on most systems) that the user has to join.
std::string PortErrorText(int error, const std::string& devicePath);

// A path that is there but leads to no terminal device (a file, a directory, a FIFO).
extern const char* const kNotATerminalText;
// /dev/ptmx: opening it makes a new pseudo-terminal pair, it is no port.
extern const char* const kMultiplexerText;

// A line settings text that does not parse.
std::string ModeRefusedText(const std::string& mode);

}  // namespace kvb
