#pragma once
// Port names as the user sees them, and the device paths behind them.
#include <string>
#include <string_view>
#include <vector>

namespace kvb {

// Where simulators publish virtual ports: $XDG_RUNTIME_DIR/kvb10cfg/ports, or
// /tmp/kvb10cfg-UID/ports when that variable is unset.
std::string VirtualPortDirectory();

// A name starting with "/" is a path already; a published virtual port whose simulator runs
// resolves to its link (a dead one is removed); any other name is "/dev/" followed by the name.
std::string PortPathForName(std::string_view name);

// Real serial ports first (natural order), then the published virtual ports.
std::vector<std::string> ListPortNames();

// The port names as comma text: an entry holding a character at or below the blank, a comma or
// a double quote is quoted, inner quotes doubled.
std::string ComListPorts();

std::string JoinCommaText(const std::vector<std::string>& entries);
std::vector<std::string> SplitCommaText(std::string_view text);

}  // namespace kvb
