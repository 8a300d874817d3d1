#pragma once
// The command line of kvb10cli, and the line settings it composes as the connection panel does.
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvb::cli {

// A command line that does not say what to do; exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CliOptions {
    std::string port;
    std::string baud = "19200";
    std::string parity = "even";
    std::string slave = "1";
    std::string map;
    bool debug = false;
    // A group is read one register per request, as with "Odczyt blokami" unchecked.
    bool oneByOne = false;
    // The reply time-out, raised for slow devices; none: the link's default (serial or network).
    std::optional<std::uint16_t> timeoutMs;
    bool help = false;  // --help or -h: the usage, nothing else
    int periodMs = 1000;
    // record: the ticks to read; none: until Ctrl-C (or SIGTERM, SIGHUP) stops it.
    std::optional<int> count;
    // scan: the texts of --ids, --baud and --parity (lists there) are read by ParseScanOptions.
    std::string ids = "1-247";
    bool first = false;  // --first
    std::string csvPath;  // --csv: scan's results, or a recording's file
    std::set<std::string> given;  // the options the command line gave
    std::string command;                 // ports, read, write, reset, record, scan
    std::vector<std::string> arguments;  // what follows the command
};

// Throws UsageError.
CliOptions ParseCommandLine(const std::vector<std::string>& args);

// The baud text followed by ",e,8,1", ",o,8,1" or ",n,8,2".
std::string ModeText(const std::string& baud, const std::string& parity);

extern const char* const kUsage;

}  // namespace kvb::cli
