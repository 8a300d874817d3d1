#pragma once
// RTU frames with their CRC carried by a TCP connection, as serial-to-Ethernet gateways in
// transparent mode do: the bytes are the serial line's, and the read ends, as on the line, once
// the watch sees the reply whole.
#include <span>

#include "net/network_link.h"

namespace kvb {

class RtuOverTcpLink final : public NetworkLink {
public:
    RtuOverTcpLink(const std::string& host, std::uint16_t port, std::chrono::milliseconds connectTimeout = kConnectTimeout)
        : NetworkLink(host, port, connectTimeout) {}

    std::size_t Send(std::span<const std::uint8_t> request) override;
    std::span<const std::uint8_t> Receive(ReadWatch& watch) override;

private:
    static constexpr std::size_t kBufferSize = 256;
    std::uint8_t reply_[kBufferSize] = {};
};

}  // namespace kvb
