#pragma once
// One request over a link and everything that came back: the send, the read that ends on the
// frame answering the request, and the adapter's echo set aside and learnt, as every exchange of
// the tool does it (the actions of the master, the bus scan).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/link.h"
#include "modbus/frame.h"

namespace kvb {

struct LinkReceipt {
    // Everything received (valid until the link's next Send or Receive); empty when nothing came
    // or the link was lost.
    std::span<const std::uint8_t> received;
    // How many of the received bytes were the adapter's echo of the request; the reply follows.
    std::size_t echoLength = 0;

    // What followed the echo.
    std::span<const std::uint8_t> Reply() const { return received.subspan(std::min(echoLength, received.size())); }
};

// Sends `request` and waits for its reply within the link's time-outs; records on the link what
// the exchange showed of the adapter's echo. The caller judges the reply, and asks the link to
// keep a late reply from the next request when it needs to (Link::AfterFailedExchange).
LinkReceipt SendAndReceive(Link& link, const RequestFrame& request);

}  // namespace kvb
