#pragma once
// Opening the network link a parsed port text names (tcp:// or rtu+tcp://), for the link factory.
#include <cstdint>
#include <memory>
#include <optional>

#include "connect/link_address.h"
#include "link/link.h"

namespace kvb {

// Connects within the connect time-out. The reply time-out is `replyTimeoutMs`, or
// kNetworkReplyTimeoutMs when the user set none. Null, with `error` telling why, when
// the connection fails; `address` must name a network link.
std::unique_ptr<Link> OpenNetworkLink(const LinkAddress& address, std::optional<std::uint16_t> replyTimeoutMs,
                                      LinkError& error);

}  // namespace kvb
