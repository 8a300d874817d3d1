#pragma once
// Runs one kvb10cli command line. Exit status: 0 every exchange got a valid reply; 1 some got no
// reply, a CRC error or an exception reply; 2 a usage error, an unknown name, a map that does not
// load, a port that does not open or a text that does not convert.
#include <ostream>
#include <string>
#include <vector>

namespace kvb::cli {

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kvb::cli
