/*
 * Parses the port text and opens a serial port with the given reply time-out. For the network
 * kinds it gives no link and a fixed message. Serial failures carry the link's OpenError.
 */
#include "link/open_link.h"

#include "link/link_address.h"
#include "serial/port_names.h"
#include "serial/serial_link.h"

namespace kvb {
namespace {

// The error is read from the link before it is destroyed on return.
LinkOpening OpenSerial(const std::string& name, const std::string& mode, std::uint16_t replyTimeoutMs) {
    auto link = std::make_unique<SerialLink>();
    // Time-outs that fit the line's rate, with the reply time-out the user gave.
    if (!link->Open(PortPathForName(name), mode) || !link->SetReplyTimeout(replyTimeoutMs))
        return {nullptr, link->OpenError()};
    return {std::move(link), {}};
}

}  // namespace

LinkOpening OpenLink(std::string_view portText, const std::string& mode, std::uint16_t replyTimeoutMs) {
    std::string why;
    const auto address = ParseLinkAddress(portText, why);
    if (!address) return {nullptr, why};
    switch (address->kind) {
        case LinkKind::Serial:
            return OpenSerial(address->target, mode, replyTimeoutMs);
        case LinkKind::ModbusTcp:
        case LinkKind::RtuOverTcp:
            break;
    }
    return {nullptr, "połączenia sieciowe nie są jeszcze dostępne"};
}

}  // namespace kvb
