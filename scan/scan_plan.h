#pragma once
// The order a bus scan tries the line settings in: the most common first, so that a device
// set as most devices are is found in seconds, and a scan stopped early has tried what matters.
#include <cstdint>
#include <span>
#include <vector>

#include "scan/scan_setting.h"

namespace kvb {

// The rates a scan may try, slowest first: those of a serial-line transducer.
inline constexpr std::uint32_t kScanRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
// Those "Szybkość:" lists: a scan tries them unless told otherwise.
inline constexpr std::uint32_t kUsualScanRates[] = {9600, 19200, 38400, 57600, 115200};

// Every pair of `rates` and `parities` once: 19200 and 9600 with even, none and odd parity
// first (even first of all), then the other rates from the most used down, each with even, none
// and odd; rates outside the usual ones last, fastest first.
std::vector<ScanSetting> OrderedScanPlan(std::span<const std::uint32_t> rates, std::span<const Parity> parities);

}  // namespace kvb
