/*
 * Serves one accepted Modbus TCP socket. A libmodbus TCP context bound to the socket only receives
 * each ADU. Each ADU is turned into an RTU request with CRC, answered by the shared responder,
 * turned back into an MBAP reply with the request's transaction id, and handed to Reply together
 * with the request.
 */
#include "sim/modbus_tcp_connection.h"

#include <stdexcept>
#include <vector>

#include "net/mbap.h"

namespace kvb::sim {

ModbusTcpConnection::ModbusTcpConnection(int socket, ModbusResponder& responder, const WirePlan& wire)
    : TcpConnection(socket, wire), responder_(responder) {
    // Never connected: the context only receives on the accepted socket.
    context_ = modbus_new_tcp_pi("127.0.0.1", "502");
    if (context_ == nullptr) throw std::runtime_error("modbus_new_tcp_pi failed");
    modbus_set_socket(context_, socket_);
}

ModbusTcpConnection::~ModbusTcpConnection() {
    modbus_set_socket(context_, -1);
    modbus_free(context_);
}

bool ModbusTcpConnection::OnReadable() {
    std::uint8_t adu[MODBUS_TCP_MAX_ADU_LENGTH];
    const int received = modbus_receive(context_, adu);
    // A failed receive returns false to the server; every other path returns true and keeps the
    // connection.
    if (received < 0) return false;
    const std::uint16_t transactionId = MbapTransactionId(adu);
    std::vector<std::uint8_t> request(MODBUS_RTU_MAX_ADU_LENGTH);
    request.resize(RtuFromMbap(adu, static_cast<std::size_t>(received), transactionId, request.data(), request.size()));
    // An ADU that RtuFromMbap cannot convert (length 0) or one for another unit id is ignored.
    if (request.empty() || !responder_.Addressed(request)) return true;
    const std::vector<std::uint8_t> reply = responder_.Answer(request);
    const std::size_t length = MbapFromRtu(reply.data(), reply.size(), transactionId, adu, sizeof adu);
    // An empty reply, as for a broadcast, gives length 0, and nothing is sent.
    if (length > 0) Reply(request, std::vector<std::uint8_t>(adu, adu + length));
    return true;
}

}  // namespace kvb::sim
