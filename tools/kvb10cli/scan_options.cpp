/*
 * Turns the scan options into a ScanChoice. --ids becomes a list of addresses. On a serial link,
 * --baud and --parity become lists that are handed to OrderedScanPlan. Each list is split at
 * commas by CommaItems, and every number goes through Number, which throws UsageError naming the
 * option. A network link gets one default ScanSetting and refuses the serial options.
 */
#include "tools/kvb10cli/scan_options.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "connect/link_address.h"
#include "scan/scan_plan.h"

namespace kvb::cli {
namespace {

constexpr long kFirstSlave = 1;
constexpr long kLastSlave = 247;
constexpr long kLowestRate = 50;
constexpr long kHighestRate = 4000000;

// Empty items are kept: "5,,7" gives "5", "" and "7", and an empty text gives one empty item.
// Number then refuses those empty items.
std::vector<std::string_view> CommaItems(std::string_view text) {
    std::vector<std::string_view> items;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) return items;
        start = comma + 1;
    }
}

// The whole text must be read by from_chars and lie within low..high. So "12x", "+3", "" and "-3"
// (when low is 1) all throw.
long Number(std::string_view option, std::string_view text, long low, long high) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        throw UsageError(std::string(option) + " wants numbers from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not \"" + std::string(text) + "\"");
    return value;
}

// Addresses come in the order of first appearance, with repeats dropped: "5,3-4,5" gives 5, 3, 4.
// An item without a dash is a single address, and "7-" fails on its empty upper end. The cast fits
// a byte because Number caps each value at 247.
std::vector<std::uint8_t> Addresses(std::string_view text) {
    std::vector<std::uint8_t> addresses;
    for (const std::string_view item : CommaItems(text)) {
        const std::size_t dash = item.find('-');
        const long first = Number("--ids", item.substr(0, dash), kFirstSlave, kLastSlave);
        const long last = dash == std::string_view::npos ? first : Number("--ids", item.substr(dash + 1), kFirstSlave, kLastSlave);
        if (last < first) throw UsageError("--ids: a range runs upwards, not \"" + std::string(item) + "\"");
        for (long a = first; a <= last; ++a) {
            const auto address = static_cast<std::uint8_t>(a);
            if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
        }
    }
    return addresses;
}

std::vector<std::uint32_t> Rates(const CliOptions& options) {
    // Without --baud the scan takes kUsualScanRates. A given list keeps its order and any repeats.
    if (!options.given.contains("--baud")) return {std::begin(kUsualScanRates), std::end(kUsualScanRates)};
    std::vector<std::uint32_t> rates;
    for (const std::string_view item : CommaItems(options.baud))
        rates.push_back(static_cast<std::uint32_t>(Number("--baud", item, kLowestRate, kHighestRate)));
    return rates;
}

std::vector<Parity> Parities(const CliOptions& options) {
    // The default order is even, none, odd. Given words must match exactly in lower case.
    if (!options.given.contains("--parity")) return {Parity::Even, Parity::None, Parity::Odd};
    std::vector<Parity> parities;
    for (const std::string_view item : CommaItems(options.parity)) {
        if (item == "none") parities.push_back(Parity::None);
        else if (item == "even") parities.push_back(Parity::Even);
        else if (item == "odd") parities.push_back(Parity::Odd);
        else throw UsageError("--parity is a list of none, even and odd, not \"" + std::string(item) + "\"");
    }
    return parities;
}

}  // namespace

ScanChoice ParseScanChoice(const CliOptions& options) {
    ScanChoice choice;
    choice.addresses = Addresses(options.ids);
    // --ids is parsed before this test, so a bad --ids is reported on a network link too.
    if (IsNetworkLink(options.port)) {
        if (options.given.contains("--baud") || options.given.contains("--parity"))
            throw UsageError("--baud and --parity do not apply to " + options.port + ": only addresses are scanned there");
        // Only the addresses vary here, under one default-constructed setting.
        choice.plan = {ScanSetting{}};
        return choice;
    }
    const std::vector<std::uint32_t> rates = Rates(options);
    const std::vector<Parity> parities = Parities(options);
    choice.plan = OrderedScanPlan(rates, parities);
    return choice;
}

}  // namespace kvb::cli
