#include "connect/link_address.h"

#include <charconv>

namespace kvb {
namespace {

constexpr std::string_view kTcpScheme = "tcp://";
constexpr std::string_view kRtuTcpScheme = "rtu+tcp://";

LinkError BadAddress(LinkErrorKind kind, std::string_view text) { return {kind, std::string(text), {}}; }

// from_chars must use up every character, so "502x" stops at 'x' and fails. An empty text, 0 and
// anything above 65535 (such as 70000) fail as well.
std::optional<std::uint16_t> PortNumber(std::string_view digits) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || value == 0 || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// "HOST", "HOST:PORT", "[IPv6]" or "[IPv6]:PORT" into host and the port text after the colon
// (empty when none); false when a bracket is left open or something follows it but a port.
bool SplitHostPort(std::string_view rest, std::string_view& host, std::string_view& port, bool& hasPort) {
    hasPort = false;
    if (rest.starts_with('[')) {
        const auto close = rest.find(']');
        if (close == std::string_view::npos) return false;
        // "[::1]:502" gives host "::1" and port "502", and "[::1]" gives a host alone. "[]" gives
        // an empty host, which the caller rejects as AddressNoHost.
        host = rest.substr(1, close - 1);
        const std::string_view after = rest.substr(close + 1);
        if (after.empty()) return true;
        if (!after.starts_with(':')) return false;
        hasPort = true;
        port = after.substr(1);
        return true;
    }
    // With one colon, find and rfind agree: "plc:502" splits into "plc" and "502". "::1" has its
    // first colon at 0 and its last at 2, so it is malformed.
    const auto colon = rest.rfind(':');
    if (colon == std::string_view::npos) {
        host = rest;
        return true;
    }
    // A bare IPv6 address has several colons: it needs brackets to carry a port.
    if (rest.find(':') != colon) return false;
    host = rest.substr(0, colon);
    hasPort = true;
    // "plc:" gives hasPort with an empty port text, which PortNumber rejects as out of range.
    port = rest.substr(colon + 1);
    return true;
}

}  // namespace

bool IsNetworkLink(std::string_view text) { return text.starts_with(kTcpScheme) || text.starts_with(kRtuTcpScheme); }

std::optional<LinkAddress> ParseLinkAddress(std::string_view text, LinkError& why) {
    if (!IsNetworkLink(text)) return LinkAddress{LinkKind::Serial, std::string(text), 0};
    const bool rtu = text.starts_with(kRtuTcpScheme);
    const std::string_view rest = text.substr(rtu ? kRtuTcpScheme.size() : kTcpScheme.size());
    std::string_view host;
    std::string_view portText;
    bool hasPort = false;
    if (!SplitHostPort(rest, host, portText, hasPort)) {
        why = BadAddress(LinkErrorKind::AddressMalformed, text);
        return std::nullopt;
    }
    if (host.empty() || host.find_first_of(" \t/") != std::string_view::npos) {
        why = BadAddress(LinkErrorKind::AddressNoHost, text);
        return std::nullopt;
    }
    if (rtu && !hasPort) {
        why = BadAddress(LinkErrorKind::AddressNoPort, text);
        return std::nullopt;
    }
    // The default applies only when no colon was written at all, and the rtu+tcp case was already
    // turned away above.
    const auto port = hasPort ? PortNumber(portText) : std::optional<std::uint16_t>(kModbusTcpPort);
    if (!port) {
        why = BadAddress(LinkErrorKind::AddressPortOutOfRange, text);
        return std::nullopt;
    }
    return LinkAddress{rtu ? LinkKind::RtuOverTcp : LinkKind::ModbusTcp, std::string(host), *port};
}

}  // namespace kvb
