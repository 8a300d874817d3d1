#pragma once
// One client of the simulator as a transparent gateway: RTU requests with their CRC arrive over
// TCP and RTU replies go back the same way, as on the serial line (the gateway's own line and
// its adapter's echo left out).
#include "sim/modbus_responder.h"
#include "sim/request_framer.h"
#include "sim/tcp_server.h"

namespace kvb::sim {

class RtuTcpConnection : public TcpConnection {
public:
    RtuTcpConnection(int socket, ModbusResponder& responder, const WirePlan& wire)
        : TcpConnection(socket, wire), responder_(responder) {}

    bool OnReadable() override;

private:
    ModbusResponder& responder_;
    RequestFramer framer_;
};

}  // namespace kvb::sim
