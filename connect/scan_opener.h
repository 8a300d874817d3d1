#pragma once
// How a bus scan opens the port a text names at each of its settings: a serial port at the
// setting's rate and parity, a network link as it is; the reply time-out set on every link.
#include <cstdint>
#include <string>

#include "scan/bus_scan.h"

namespace kvb {

ScanLinkOpener ScanOpenerFor(std::string portText, std::uint16_t replyTimeoutMs);

}  // namespace kvb
