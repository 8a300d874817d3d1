/*
 * Builds a TcpLink for ModbusTcp and an RtuOverTcpLink for every other kind, Serial included,
 * which is why the address must be a network one. The link counts only if it reports Opened and
 * takes the reply time-out.
 */
#include "connect/open_network_link.h"

#include "net/rtu_over_tcp_link.h"
#include "net/tcp_link.h"

namespace kvb {

std::unique_ptr<Link> OpenNetworkLink(const LinkAddress& address, std::optional<std::uint16_t> replyTimeoutMs,
                                      LinkError& error) {
    std::unique_ptr<Link> link;
    if (address.kind == LinkKind::ModbusTcp) {
        link = std::make_unique<TcpLink>(address.target, address.port);
    } else {
        link = std::make_unique<RtuOverTcpLink>(address.target, address.port);
    }
    if (!link->Opened() || !link->SetReplyTimeout(replyTimeoutMs.value_or(kNetworkReplyTimeoutMs))) {
        error = link->Error();
        return nullptr;
    }
    return link;
}

}  // namespace kvb
