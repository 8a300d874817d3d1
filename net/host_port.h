#pragma once
// "HOST[:PORT]" as the user types it: a name or an address (IPv6 in brackets), then a port.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvb {

struct HostPort {
    std::string host;
    std::uint16_t port = 0;
};

// None when the host is empty or the port is not a number from 1 to 65535. Without a port:
// `defaultPort`, or none when that is 0 (the port must be given).
std::optional<HostPort> ParseHostPort(std::string_view text, std::uint16_t defaultPort);

}  // namespace kvb
