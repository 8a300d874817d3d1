/*
 * Parses the command line in one pass into SimOptions, starting from its defaults. A long option
 * takes its value either after '=' or as the next argument; numbers go through the tool's integer
 * parser and a range check. A later option replaces an earlier one, except --late and --exception,
 * which add up, and --slave, which replaces the whole set. Every problem throws UsageError with a
 * message naming the option, and the checks that need the whole line run after the loop.
 */
#include "sim/options.h"

#include <string_view>
#include <utility>

#include "regmap/number_text.h"
#include "regmap/text_codec.h"

namespace kvb::sim {

const char* const kUsage =
    "Usage: kvb10sim [options] MAP.dat\n"
    "Simulates a transducer: a Modbus RTU slave on a pseudo-terminal serving the registers of\n"
    "the register map MAP.dat, each starting with the map's value. Prints the pseudo-terminal's\n"
    "device path (such as /dev/pts/3) as one line on standard output, publishes it as a virtual\n"
    "port, and serves until SIGINT or SIGTERM, then withdraws the port.\n"
    "\n"
    "  --slave N[,N...] bus addresses, 1 to 247, each serving the same registers (default 1)\n"
    "  --name NAME      virtual port name (default sim0): a link NAME in\n"
    "                   $XDG_RUNTIME_DIR/kvb10cfg/ports, or /tmp/kvb10cfg-UID/ports\n"
    "  --no-publish     no virtual port; use the printed device path\n"
    "  --tcp HOST:PORT  also serve as a Modbus TCP server (unit ids = --slave) on HOST:PORT\n"
    "  --rtu-tcp HOST:PORT\n"
    "                   also serve RTU frames with their CRC over TCP on HOST:PORT, as a\n"
    "                   serial-to-Ethernet gateway in transparent mode does\n"
    "  --no-pty         no pseudo-terminal (with --tcp or --rtu-tcp); the first line printed\n"
    "                   is then the first network address served\n"
    "  --seed N         seed of the wandering readings of registers SIG and R2\n"
    "  --baud N         send at the wire rate of N baud (50 to 4000000): one character\n"
    "                   time apart, and the reply's turnaround counted from the end of the\n"
    "                   request on the line (default: bytes go out at once); requests sent\n"
    "                   while the port is set to another rate are garbage to the device and\n"
    "                   go unanswered\n"
    "  --parity P       even, odd or none: 11 or 10 bits per character (default even)\n"
    "  --stop-bits N    1 or 2 (default 1)\n"
    "  --turnaround MS  the device's thinking time before every reply (0 to 60000)\n"
    "  --delay MS       the same as --turnaround\n"
    "  --echo           echo every byte the master sends, at the wire rate, before the\n"
    "                   reply, as an echoing RS-485 adapter does\n"
    "  --late ADDR:MS   answer requests touching register ADDR MS milliseconds later still\n"
    "                   (may be given more than once)\n"
    "  --drop N         leave every N-th request unanswered\n"
    "  --corrupt N      send every N-th reply with a bad CRC\n"
    "  --exception ADDR answer exception 04 to reads and writes touching register ADDR\n"
    "                   (may be given more than once)\n"
    "  --max-block N[:CODE]\n"
    "                   answer exception CODE (default 03; 0: no reply at all) to requests\n"
    "                   for more than N registers (1 to 125), as a device with a small\n"
    "                   buffer does\n"
    "  --help           this text\n"
    "Requests touching an address the map does not hold get exception 02.\n"
    "Numbers are decimal, or hexadecimal after '$' or '0x'. The network faces keep to\n"
    "--turnaround, --late, --exception and --max-block as the pseudo-terminal does and\n"
    "send each reply whole; --baud, --parity, --stop-bits, --echo, --drop and --corrupt\n"
    "are the pseudo-terminal's alone (a network face never echoes).\n";

namespace {

long long NumberArgument(std::string_view option, std::string_view text, long long low, long long high) {
    std::int32_t value = 0;
    // The text is parsed as a 32-bit integer and then held to low through high: --drop 0 throws
    // "--drop wants a number from 1 to 2147483647, not '0'".
    if (!TryParseIntegerText(Utf8ToUtf16Lenient(text), value) || value < low || value > high)
        throw UsageError(std::string(option) + " wants a number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not '" + std::string(text) + "'");
    return value;
}

Parity ParityArgument(std::string_view text) {
    // Only these exact lower-case words are taken.
    if (text == "even") return Parity::Even;
    if (text == "odd") return Parity::Odd;
    if (text == "none") return Parity::None;
    throw UsageError("--parity is even, odd or none, not '" + std::string(text) + "'");
}

LinkAddress EndpointArgument(std::string_view option, std::string_view text) {
    // Read as the tool reads a gateway's address, where the port must be given.
    LinkError why;
    // The prefix makes the gateway address parser demand HOST:PORT; the reason it fails is not
    // reported.
    const auto parsed = ParseLinkAddress("rtu+tcp://" + std::string(text), why);
    if (!parsed) throw UsageError(std::string(option) + " wants HOST:PORT, not '" + std::string(text) + "'");
    return *parsed;
}

// "ADDR:MS"
std::pair<std::uint16_t, std::chrono::milliseconds> LateArgument(std::string_view text) {
    // The text is split at the first colon: "$64:250" gives register 100 and 250 ms. Without a
    // colon the option is refused before any number is read.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) throw UsageError("--late wants ADDR:MS, not '" + std::string(text) + "'");
    const auto address = static_cast<std::uint16_t>(NumberArgument("--late ADDR", text.substr(0, colon), 0, 65535));
    return {address, std::chrono::milliseconds(NumberArgument("--late MS", text.substr(colon + 1), 0, 60000))};
}

// "5" or "5,17,30".
std::set<std::uint8_t> SlaveList(std::string_view text) {
    std::set<std::uint8_t> slaves;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        // Each item runs from start to the next comma, or to the end when there is none. The set
        // drops repeats, so "5,5,17" gives {5, 17}.
        const std::string_view item = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        slaves.insert(static_cast<std::uint8_t>(NumberArgument("--slave", item, 1, 247)));
        if (comma == std::string_view::npos) return slaves;
        start = comma + 1;
    }
}

// "N" or "N:CODE"
void MaxBlockArgument(std::string_view text, FaultPlan& faults) {
    const std::size_t colon = text.find(':');
    // With no colon, substr takes the whole text. "8:0" sets a block of 8 with no reply at all.
    // "8" alone keeps blockRefusal as it was: 3, unless an earlier --max-block set it.
    faults.maxBlock = static_cast<unsigned>(NumberArgument("--max-block N", text.substr(0, colon), 1, 125));
    if (colon != std::string_view::npos)
        faults.blockRefusal = static_cast<std::uint8_t>(NumberArgument("--max-block CODE", text.substr(colon + 1), 0, 255));
}

}  // namespace

SimOptions ParseOptions(int argc, const char* const* argv) {
    SimOptions options;
    bool mapGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view inlineValue;
        bool hasInlineValue = false;
        // Only arguments starting with "--" are split at '=': "--seed=7" gives option --seed with
        // inline value 7, while -h never carries one.
        if (arg.starts_with("--")) {
            const std::size_t equals = arg.find('=');
            if (equals != std::string_view::npos) {
                inlineValue = arg.substr(equals + 1);
                arg = arg.substr(0, equals);
                hasInlineValue = true;
            }
        }
        // Only options that take a value call this. Without an inline value it consumes the next
        // argument whatever it looks like, so "--name --echo" names the port --echo.
        auto value = [&]() -> std::string_view {
            if (hasInlineValue) return inlineValue;
            // A value-taking option at the end of the line has nothing to consume.
            if (i + 1 >= argc) throw UsageError(std::string(arg) + " wants a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--slave") {
            options.slaves = SlaveList(value());
        } else if (arg == "--name") {
            options.portName = value();
        } else if (arg == "--no-publish") {
            options.publish = false;
        } else if (arg == "--tcp") {
            options.modbusTcp = EndpointArgument(arg, value());
        } else if (arg == "--rtu-tcp") {
            options.rtuOverTcp = EndpointArgument(arg, value());
        } else if (arg == "--no-pty") {
            options.pseudoTerminal = false;
        } else if (arg == "--seed") {
            // The upper bound is the largest value the 32-bit parser can give.
            options.seed = static_cast<std::uint32_t>(NumberArgument(arg, value(), 0, 2147483647));
        } else if (arg == "--baud") {
            options.wire.line.baud = static_cast<std::uint32_t>(NumberArgument(arg, value(), 50, 4000000));
        } else if (arg == "--parity") {
            options.wire.line.parity = ParityArgument(value());
        } else if (arg == "--stop-bits") {
            // The range check leaves only 1 or 2, so anything but 1 means two stop bits.
            options.wire.line.stopBits = NumberArgument(arg, value(), 1, 2) == 1 ? StopBits::One : StopBits::Two;
        } else if (arg == "--turnaround" || arg == "--delay") {
            options.wire.turnaround = std::chrono::milliseconds(NumberArgument(arg, value(), 0, 60000));
        } else if (arg == "--echo") {
            options.wire.echo = true;
        } else if (arg == "--late") {
            const auto [address, late] = LateArgument(value());
            // The map is keyed by register, so a second --late for the same register replaces the
            // first delay.
            options.wire.late[address] = late;
        } else if (arg == "--drop") {
            options.faults.dropEvery = static_cast<unsigned>(NumberArgument(arg, value(), 1, 2147483647));
        } else if (arg == "--corrupt") {
            options.faults.corruptEvery = static_cast<unsigned>(NumberArgument(arg, value(), 1, 2147483647));
        } else if (arg == "--exception") {
            // Each --exception adds one register; repeats change nothing.
            options.faults.failingAddresses.insert(static_cast<std::uint16_t>(NumberArgument(arg, value(), 0, 65535)));
        } else if (arg == "--max-block") {
            MaxBlockArgument(value(), options.faults);
        } else if (arg.starts_with("-") && arg != "-") {
            throw UsageError("unknown option " + std::string(arg));
        } else if (mapGiven) {
            throw UsageError("one map file only");
        } else {
            options.mapPath = arg;
            mapGiven = true;
        }
    }
    // With --help the map may be absent; main prints the usage before any map is loaded.
    if (!mapGiven && !options.help) throw UsageError("no map file given");
    // This is checked after the loop, so --no-pty may come before or after the network options.
    if (!options.pseudoTerminal && !options.modbusTcp && !options.rtuOverTcp)
        throw UsageError("--no-pty wants --tcp or --rtu-tcp");
    return options;
}

}  // namespace kvb::sim
