/*
 * Turns kvb10cli's argument list into CliOptions and refuses any line that does not name a
 * runnable command. ParseCommandLine walks the arguments once: flags set booleans, every other
 * "--" option takes the next argument as its value, kept as text or read as a number, and anything
 * else is gathered as positional, the first being the command and the rest its arguments. --help
 * returns as soon as it is reached. CheckArguments then tests the combination per command, with
 * CheckParity and CheckSlave, and every refusal is a UsageError carrying its message.
 */
#include "tools/kvb10cli/cli_options.h"

#include <charconv>
#include <map>
#include <set>

#include "regmap/number_text.h"
#include "regmap/text_codec.h"
#include "serial/line_settings.h"
#include "serial/line_timing.h"

namespace kvb::cli {

const char* const kUsage =
    "usage: kvb10cli ports\n"
    "       kvb10cli --help\n"
    "       kvb10cli --port P [--baud 19200] [--parity even|odd|none] [--slave 1] [--timeout MS] --map MAP.dat\n"
    "                [--debug] [--one-by-one]\n"
    "                read NAME... | write NAME VALUE | reset | record NAME... [--period MS] [--count N] [--csv FILE]\n"
    "       kvb10cli --port P [--map MAP.dat] [--timeout MS] scan [--ids 1-247] [--baud 9600,19200,...]\n"
    "                [--parity none,even,odd] [--first] [--csv FILE]\n";

namespace {

constexpr int kMaxSlaveAddress = 247;  // 248 to 255 are reserved on a Modbus bus
constexpr int kMaxPeriodMs = 24 * 60 * 60 * 1000;

// Only a whole decimal text passes: from_chars must use up every character, so "10ms", "+5", " 5"
// and "" fail, as do texts beyond int range and negatives such as "-3".
int NonNegativeNumber(const std::string& option, const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        throw UsageError(option + " wants a whole number of at least 0, not \"" + text + "\"");
    return value;
}

// A text that is no number at all is left to the request builders, which name it as the
// window does.
void CheckSlave(const CliOptions& options) {
    std::int32_t slave = 0;
    if (!TryParseIntegerText(Utf8ToUtf16Lenient(options.slave), slave)) return;
    // The window keeps only the low 8 bits, so 257 would reach slave 1 and 256 every slave.
    if (slave < 0 || slave > kMaxSlaveAddress)
        throw UsageError("--slave is a bus address from 0 to " + std::to_string(kMaxSlaveAddress) + ", not \"" +
                         options.slave + '"');
    // 0 passes the range check for read, write and record, but not for reset.
    if (slave == 0 && options.command == "reset")
        throw UsageError("reset wants a slave address from 1 to " + std::to_string(kMaxSlaveAddress) +
                         ": no device answers the broadcast address 0");
}

void CheckParity(const std::string& parity) {
    // The match is exact, so "Even" is refused.
    static const std::set<std::string> kParities = {"even", "odd", "none"};
    if (!kParities.contains(parity)) throw UsageError("--parity is even, odd or none, not \"" + parity + "\"");
}

void CheckArguments(const CliOptions& options) {
    const std::string& command = options.command;
    const std::size_t n = options.arguments.size();
    // scan is checked first and returns early: its --baud and --parity may be lists, so
    // CheckParity and the checks below must not see them, and it needs no --map.
    if (command == "scan") {
        if (n != 0) throw UsageError("scan takes no arguments");
        if (options.port.empty()) throw UsageError("--port is missing");
        if (options.given.contains("--slave")) throw UsageError("scan takes the addresses from --ids, not --slave");
        return;
    }
    CheckParity(options.parity);
    // first is set only by --first, so both scan-only options are refused for every other command,
    // ports included.
    if (options.first || options.given.contains("--ids")) throw UsageError("--ids and --first are options of scan");
    if (options.given.contains("--csv") && command != "record")
        throw UsageError("--csv is an option of scan and record");
    if (command == "ports") {
        if (n != 0) throw UsageError("ports takes no arguments");
        return;
    }
    // The argument counts come before the unknown-command test, which therefore catches only names
    // outside these five.
    if (command == "read" && n == 0) throw UsageError("read wants at least one name");
    if (command == "write" && n != 2) throw UsageError("write wants a name and a value");
    if (command == "reset" && n != 0) throw UsageError("reset takes no arguments");
    if (command == "record" && n == 0) throw UsageError("record wants at least one name");
    if (command != "read" && command != "write" && command != "reset" && command != "record")
        throw UsageError("unknown command \"" + command + "\"");
    // Reached by read, write, reset and record only; ports has already returned without needing a
    // port.
    if (options.port.empty()) throw UsageError("--port is missing");
    // Reset needs no register, so no map.
    if (options.map.empty() && command != "reset") throw UsageError("--map is missing");
    // Checked for every one of these commands, not only record.
    if (options.periodMs > kMaxPeriodMs)
        throw UsageError("--period is at most " + std::to_string(kMaxPeriodMs) + " ms (a day), not " +
                         std::to_string(options.periodMs));
    CheckSlave(options);
}

}  // namespace

CliOptions ParseCommandLine(const std::vector<std::string>& args) {
    CliOptions options;
    // Options whose value is kept as given; each entry points into the local `options`, so storing
    // a value is one assignment.
    const std::map<std::string, std::string*> texts = {
        {"--port", &options.port}, {"--baud", &options.baud},   {"--slave", &options.slave},
        {"--map", &options.map},   {"--parity", &options.parity}, {"--ids", &options.ids},
        {"--csv", &options.csvPath}};
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Parsing stops here, so options after it are never read, but a bad option before it still
        // throws first.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return options;
        }
        if (arg == "--debug" || arg == "--first") {
            (arg == "--debug" ? options.debug : options.first) = true;
            continue;
        }
        if (arg == "--one-by-one") {
            options.oneByOne = true;
            continue;
        }
        // A text without "--", such as the write value "-5", is positional.
        if (arg.rfind("--", 0) != 0) {
            positional.push_back(arg);
            continue;
        }
        if (i + 1 >= args.size()) throw UsageError(arg + " wants a value");
        // The value is taken as is, so "--port --map" sets port to "--map".
        const std::string& value = args[++i];
        // A repeated option is noted once and its last value wins.
        options.given.insert(arg);
        if (const auto found = texts.find(arg); found != texts.end()) {
            *found->second = value;
        } else if (arg == "--period") {
            options.periodMs = NonNegativeNumber(arg, value);
        } else if (arg == "--timeout") {
            const int ms = NonNegativeNumber(arg, value);
            if (ms < kMinReplyTimeoutMs || ms > kMaxReplyTimeoutMs)
                throw UsageError("--timeout wants milliseconds from " + std::to_string(kMinReplyTimeoutMs) + " to " +
                                 std::to_string(kMaxReplyTimeoutMs) + ", not \"" + value + "\"");
            // The narrowing follows the range check, so only values within it are converted.
            options.timeoutMs = static_cast<std::uint16_t>(ms);
        } else if (arg == "--count") {
            options.count = NonNegativeNumber(arg, value);
        } else {
            throw UsageError("unknown option " + arg);
        }
    }
    // Options alone, with no command, are refused.
    if (positional.empty()) throw UsageError("no command given");
    options.command = positional.front();
    options.arguments.assign(positional.begin() + 1, positional.end());
    CheckArguments(options);
    return options;
}

std::string ModeText(const std::string& baud, const std::string& parity) {
    // Any parity text other than "even" or "odd" becomes None.
    const ParityEntry entry = parity == "even"  ? ParityEntry::Even
                              : parity == "odd" ? ParityEntry::Odd
                                                : ParityEntry::None;
    // ComposeModeText takes the entry as its integer value.
    return ComposeModeText(baud, static_cast<int>(entry));
}

}  // namespace kvb::cli
