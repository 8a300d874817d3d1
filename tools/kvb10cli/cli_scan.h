#pragma once
// `kvb10cli scan`: finds the devices on a line of unknown settings. A line per device on standard
// output, noise and skipped settings on standard error, and, when `progress`, the setting being
// tried with the elapsed time and the time left on standard error (a terminal). Exit status 0
// when a device was found, 1 when none was (or the port went away first), 2 when the port did
// not open at any setting or the CSV file cannot be written. Ctrl-C ends the scan early, with
// what was found told and saved.
#include <ostream>

#include "tools/kvb10cli/cli_options.h"

namespace kvb::cli {

int RunScan(const CliOptions& options, std::ostream& out, std::ostream& err, bool progress);

}  // namespace kvb::cli
