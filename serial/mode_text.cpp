/*
 * Parses a mode text into line settings and composes the panel's mode text. ParseModeText sends
 * any text containing '=' to the keyword parser and the rest to the comma parser. Both parsers
 * fill their fields with the same small parsers for rate, parity, data bits and stop bits, and the
 * whole text fails when any field fails.
 */
#include <array>
#include <cctype>
#include <charconv>
#include <string>
#include <utility>

#include "serial/line_settings.h"

namespace kvb {
namespace {

// The span of the system's table of standard rates; anything beyond is a typing mistake.
constexpr std::uint32_t kLowestBaud = 50;
constexpr std::uint32_t kHighestBaud = 4000000;

// Only spaces and tabs are trimmed; any other blank stays in the field and makes it fail.
std::string_view TrimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<std::uint32_t> ParseBaud(std::string_view text) {
    // More than nine digits are refused before conversion; from_chars accepts no sign, so "+9600"
    // fails, and 45 or 4000001 fall outside the range.
    if (text.empty() || text.size() > 9) return std::nullopt;
    std::uint32_t baud = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), baud);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (baud < kLowestBaud || baud > kHighestBaud) return std::nullopt;
    return baud;
}

std::optional<Parity> ParseParity(std::string_view text) {
    if (text.size() != 1) return std::nullopt;
    // The byte goes through unsigned char because tolower is undefined for negative values other
    // than EOF; "E" parses as even.
    switch (std::tolower(static_cast<unsigned char>(text.front()))) {
        case 'n': return Parity::None;
        case 'e': return Parity::Even;
        case 'o': return Parity::Odd;
        case 'm': return Parity::Mark;
        case 's': return Parity::Space;
        default: return std::nullopt;
    }
}

std::optional<std::uint8_t> ParseDataBits(std::string_view text) {
    // One digit from 5 to 8 is accepted; "9" and "08" fail.
    if (text.size() != 1 || text.front() < '5' || text.front() > '8') return std::nullopt;
    return static_cast<std::uint8_t>(text.front() - '0');
}

std::optional<StopBits> ParseStopBits(std::string_view text) {
    // Only the exact text is accepted: "1.0" fails.
    if (text == "1") return StopBits::One;
    if (text == "1.5") return StopBits::OneAndHalf;
    if (text == "2") return StopBits::Two;
    return std::nullopt;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// "baud,parity,data,stop": all four fields, blanks around a field allowed.
std::optional<LineSettings> ParseShortForm(std::string_view mode) {
    std::array<std::string_view, 4> fields;
    std::size_t count = 0;
    for (;;) {
        const std::size_t comma = mode.find(',');
        // The check runs before each store, so a fifth field fails the text, even an empty one
        // after a trailing comma as in "19200,e,8,1,".
        if (count == fields.size()) return std::nullopt;
        fields[count++] = TrimBlanks(mode.substr(0, comma));
        if (comma == std::string_view::npos) break;
        mode.remove_prefix(comma + 1);
    }
    // Too few fields fail: "19200,e,8" leaves count at 3.
    if (count != fields.size()) return std::nullopt;

    const auto baud = ParseBaud(fields[0]);
    const auto parity = ParseParity(fields[1]);
    const auto dataBits = ParseDataBits(fields[2]);
    const auto stopBits = ParseStopBits(fields[3]);
    if (!baud || !parity || !dataBits || !stopBits) return std::nullopt;
    return LineSettings{*baud, *parity, *dataBits, *stopBits};
}

// One keyword's value into its field; false when the value is bad or the keyword came before.
template <typename Field, typename Parse>
bool TakeOnce(std::string_view value, Parse parse, Field& field, bool& seen) {
    // seen is set before parsing, so a second baud=9600 fails even when its value is good.
    if (std::exchange(seen, true)) return false;
    const auto parsed = parse(value);
    if (!parsed) return false;
    field = *parsed;
    return true;
}

// "baud=19200 parity=e data=8 stop=1" in any order, separated by blanks. The rate is required,
// each key may appear once, and a missing parity, data or stop takes n, 8 or 1.
std::optional<LineSettings> ParseKeywordForm(std::string_view mode) {
    LineSettings settings;
    bool seenBaud = false, seenParity = false, seenData = false, seenStop = false;

    mode = TrimBlanks(mode);
    while (!mode.empty()) {
        const std::size_t end = mode.find_first_of(" \t");
        const std::string_view word = mode.substr(0, end);
        // The rest of the text is trimmed after each word, so any run of blanks may separate
        // words.
        mode = TrimBlanks(end == std::string_view::npos ? std::string_view() : mode.substr(end));

        const std::size_t equals = word.find('=');
        // A word without '=' fails the whole text, so "baud=9600 even" is refused.
        if (equals == std::string_view::npos) return std::nullopt;
        const std::string_view key = word.substr(0, equals);
        const std::string_view value = word.substr(equals + 1);

        bool taken = false;  // stays false for an unknown key: flow control is not offered
        // Keys match in any case, so BAUD=9600 is taken; an empty value, as in "baud=", fails its
        // parser.
        if (EqualsIgnoringCase(key, "baud")) taken = TakeOnce(value, ParseBaud, settings.baud, seenBaud);
        else if (EqualsIgnoringCase(key, "parity")) taken = TakeOnce(value, ParseParity, settings.parity, seenParity);
        else if (EqualsIgnoringCase(key, "data")) taken = TakeOnce(value, ParseDataBits, settings.dataBits, seenData);
        else if (EqualsIgnoringCase(key, "stop")) taken = TakeOnce(value, ParseStopBits, settings.stopBits, seenStop);
        if (!taken) return std::nullopt;
    }
    // Unset fields keep LineSettings' initializers: "baud=9600" alone gives 9600, no parity, 8
    // data bits and one stop bit.
    if (!seenBaud) return std::nullopt;
    return settings;
}

}  // namespace

std::optional<LineSettings> ParseModeText(std::string_view mode) {
    // Any '=' selects the keyword form, so "19200,e=8,1" is refused there, since its key "19200,e"
    // is unknown, rather than read as a short form.
    if (mode.find('=') != std::string_view::npos) return ParseKeywordForm(mode);
    return ParseShortForm(mode);
}

std::string ComposeModeText(std::string_view baudText, int parityEntry) {
    std::string mode(baudText);
    // The int is cast without a range check, and the default branch takes every value that is
    // neither Even nor Odd.
    switch (static_cast<ParityEntry>(parityEntry)) {
        case ParityEntry::Even: return mode + ",e,8,1";
        case ParityEntry::Odd: return mode + ",o,8,1";
        default: return mode + ",n,8,2";
    }
}

}  // namespace kvb
