#pragma once
// Runs one kvb10cli command line (scan: see cli_scan.h). Exit status: 0 every exchange got a valid reply (or --help);
// 1 some got no reply, a CRC error or an exception reply, or the port went away; 2 a usage error,
// an unknown name or one with nothing to read, a map that does not load, a port that does not
// open or a value that does not convert or fit.
#include <ostream>
#include <string>
#include <vector>

namespace kvb::cli {

// `errIsTerminal`: standard error is a terminal, where a scan shows its progress.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal = false);

}  // namespace kvb::cli
