#pragma once
// One Modbus TCP client of the simulator: libmodbus receives each request ADU; the device
// answers it as on the serial line (the unit id as the slave address) and the reply goes back
// with the request's transaction id, when it is due. Requests for another unit id stay
// unanswered.
#include <modbus.h>

#include "sim/modbus_responder.h"
#include "sim/tcp_server.h"

namespace kvb::sim {

class ModbusTcpConnection : public TcpConnection {
public:
    // Throws std::runtime_error when libmodbus cannot make a context.
    ModbusTcpConnection(int socket, ModbusResponder& responder, const WirePlan& wire);
    ~ModbusTcpConnection() override;

    bool OnReadable() override;

private:
    ModbusResponder& responder_;
    modbus_t* context_ = nullptr;
};

}  // namespace kvb::sim
