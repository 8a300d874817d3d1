#include "modbus/link_exchange.h"

#include "modbus/reply_watch.h"

namespace kvb {

LinkReceipt SendAndReceive(Link& link, const RequestFrame& request) {
    link.Send(std::span<const std::uint8_t>(request.Bytes, request.FrameLength));
    LocalEcho echo = link.Echo();
    ReplyWatch watch(request, echo);
    const std::span<const std::uint8_t> received = link.Receive(watch);
    LinkReceipt receipt;
    // A vanished device counts as silence: whatever the failed read left is not a reply.
    if (!link.Lost()) receipt = {received, watch.Settle(received.data(), received.size())};
    link.SetEcho(echo);
    return receipt;
}

}  // namespace kvb
