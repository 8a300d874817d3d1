#pragma once
// The two sources of the port list, each from a directory the caller names, so that fake trees
// can stand in for the system's.
#include <filesystem>
#include <string>
#include <vector>

namespace kvb {

// Tells whether a UART really stands behind a "ttyS" name (the kernel makes more of those than
// there are ports).
using UartProbe = bool (*)(const std::string& name);

// Serial devices in a tree shaped like /sys/class/tty: entries with a "device" below them, those
// named ttyS<number> only when `hasUart` says so; natural order.
std::vector<std::string> ListSerialDeviceNames(const std::filesystem::path& ttyClassDirectory, UartProbe hasUart);

// Links in `directory` whose simulator is running, natural order; nothing unless the directory is
// trusted. Links of simulators that have ended are removed on the way.
std::vector<std::string> ListVirtualPortNames(const std::filesystem::path& directory);

// The system's probe: TIOCGSERIAL on /dev/NAME names a port type.
bool HasUartBehind(const std::string& name);

}  // namespace kvb
