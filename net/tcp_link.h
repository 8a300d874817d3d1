#pragma once
// Modbus TCP: each request goes out as an MBAP ADU with the next transaction id and the slave
// address as unit id; the read ends on the ADU's own length, and only an ADU carrying that
// transaction id is the reply, handed back in the RTU form with a CRC of its own.
#include <span>

#include "net/mbap.h"
#include "net/network_link.h"

namespace kvb {

class TcpLink final : public NetworkLink {
public:
    TcpLink(const std::string& host, std::uint16_t port, std::chrono::milliseconds connectTimeout = kConnectTimeout)
        : NetworkLink(host, port, connectTimeout) {}

    std::size_t Send(std::span<const std::uint8_t> request) override;
    std::span<const std::uint8_t> Receive(ReadWatch& watch) override;

private:
    // Drops the first ADU of `received_` bytes, or everything when the stream makes no sense.
    void DropFirstAdu();

    std::uint16_t transactionId_ = 0;
    std::uint8_t adu_[kMbapMaxAduSize] = {};
    std::size_t received_ = 0;
    std::uint8_t reply_[kMbapMaxAduSize] = {};
};

}  // namespace kvb
