#pragma once
// What a port text names: a serial port (a name or a path, as the port list shows them), a
// Modbus TCP server "tcp://HOST[:PORT]" or an RTU over TCP gateway "rtu+tcp://HOST:PORT".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/link_error.h"

namespace kvb {

enum class LinkKind : std::uint8_t { Serial, ModbusTcp, RtuOverTcp };

constexpr std::uint16_t kModbusTcpPort = 502;

struct LinkAddress {
    LinkKind kind = LinkKind::Serial;
    // Serial: the port name or path as given; network: the host (an IPv6 one without brackets).
    std::string target;
    std::uint16_t port = 0;  // network only

    bool operator==(const LinkAddress&) const = default;
};

// Nothing, with `why` telling what is wrong (an Address kind, the text as its subject), when a
// network text is malformed (no host, a port that is no number in 1..65535, rtu+tcp without a
// port). Any other text names a serial port.
std::optional<LinkAddress> ParseLinkAddress(std::string_view text, LinkError& why);

bool IsNetworkLink(std::string_view text);

}  // namespace kvb
