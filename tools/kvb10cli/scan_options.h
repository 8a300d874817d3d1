#pragma once
// What `kvb10cli scan` tries: the addresses (--ids), the rates (--baud) and the parities
// (--parity), each a comma-separated list, in the order the scan takes them.
#include <cstdint>
#include <vector>

#include "scan/scan_setting.h"
#include "tools/kvb10cli/cli_options.h"

namespace kvb::cli {

struct ScanChoice {
    std::vector<std::uint8_t> addresses;  // in the order given, each once
    std::vector<ScanSetting> plan;        // OrderedScanPlan; one network setting on a network link
};

// --ids: numbers and ranges such as "1-247" or "5,17,30-40", from 1 to 247. --baud: rates from 50
// to 4000000 baud (default the five of "Szybkość:"). --parity: none, even, odd (default all three).
// On a network link only addresses are scanned: --baud and --parity are refused there.
// Throws UsageError.
ScanChoice ParseScanChoice(const CliOptions& options);

}  // namespace kvb::cli
