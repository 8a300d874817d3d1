/*
 * Turns a port text into an open link or the reason it failed. The parsed kind picks the path. For
 * a serial port, the reply time-out falls back to kDefaultReplyTimeoutMs here. For the network,
 * the optional is passed on unchanged, so OpenNetworkLink picks its own default.
 */
#include "connect/open_link.h"

#include "connect/link_address.h"
#include "connect/open_network_link.h"
#include "serial/line_timing.h"
#include "serial/port_names.h"
#include "serial/serial_link.h"

namespace kvb {
namespace {

// The error is copied out of the link before the unique_ptr is destroyed on return, so a failed
// link leaves nothing open.
LinkOpening OpenSerial(const std::string& name, const std::string& mode, std::uint16_t replyTimeoutMs) {
    auto link = std::make_unique<SerialLink>();
    // Time-outs that fit the line's rate, with the reply time-out the user gave.
    if (!link->Open(PortPathForName(name), mode) || !link->SetReplyTimeout(replyTimeoutMs))
        return {nullptr, link->Error()};
    return {std::move(link), {}};
}

LinkOpening OpenNetwork(const LinkAddress& address, std::optional<std::uint16_t> replyTimeoutMs) {
    // OpenNetworkLink writes `error` only on failure, so a success carries the default kind None.
    LinkError error;
    std::unique_ptr<Link> link = OpenNetworkLink(address, replyTimeoutMs, error);
    return {std::move(link), error};
}

}  // namespace

LinkOpening OpenLink(std::string_view portText, const std::string& mode, std::optional<std::uint16_t> replyTimeoutMs) {
    LinkError why;
    const auto address = ParseLinkAddress(portText, why);
    if (!address) return {nullptr, why};
    if (address->kind == LinkKind::Serial)
        return OpenSerial(address->target, mode, replyTimeoutMs.value_or(kDefaultReplyTimeoutMs));
    return OpenNetwork(*address, replyTimeoutMs);
}

}  // namespace kvb
