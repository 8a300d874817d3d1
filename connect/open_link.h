#pragma once
// Opening the link a port text names (see link_address.h).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "link/link.h"

namespace kvb {

struct LinkOpening {
    std::unique_ptr<Link> link;  // open, or null when the open failed
    LinkError error;             // why it failed
};

// A serial port takes `mode` (a mode text such as "19200,e,8,1"); a network link ignores it.
// The reply time-out is set on the opened link: `replyTimeoutMs`, or with none the link kind's
// default (kDefaultReplyTimeoutMs on a serial line, kNetworkReplyTimeoutMs on the network).
LinkOpening OpenLink(std::string_view portText, const std::string& mode, std::optional<std::uint16_t> replyTimeoutMs);

}  // namespace kvb
