/*
 * Splits the text into host and port. A host in brackets (IPv6) may be followed by ":PORT".
 * Otherwise a single colon separates host from port, and text with two or more colons is taken
 * whole as the host. The port text must be all digits, from 1 to 65535.
 */
#include "net/host_port.h"

#include <charconv>

namespace kvb {
namespace {

// from_chars must use up the whole text, so "502x" is refused. Empty text fails from_chars, and
// "0" and "70000" fail the range check.
std::optional<std::uint16_t> PortNumber(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<HostPort> ParseHostPort(std::string_view text, std::uint16_t defaultPort) {
    std::string_view host = text;
    std::string_view rest;
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // For "[::1]:502", close is 4, host is "::1" and rest is ":502". "[]" gives an empty host,
        // which is refused below.
        host = text.substr(1, close - 1);
        rest = text.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':')) return std::nullopt;
    } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        // A bare IPv6 address has colons of its own and no port.
        if (text.find(':') == colon) {
            // For "plc:502", host is "plc" and rest is ":502". For "plc:", rest is ":", which
            // leaves an empty port text that is refused.
            host = text.substr(0, colon);
            rest = text.substr(colon);
        }
    }
    if (host.empty()) return std::nullopt;
    HostPort parsed{std::string(host), defaultPort};
    if (!rest.empty()) {
        const auto port = PortNumber(rest.substr(1));
        if (!port) return std::nullopt;
        parsed.port = *port;
    }
    // Reached with no port given and a defaultPort of 0.
    if (parsed.port == 0) return std::nullopt;
    return parsed;
}

}  // namespace kvb
