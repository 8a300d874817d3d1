/*
 * Makes one TcpServer per network face given on the command line. Each server gets a factory that
 * wraps every accepted socket in the matching connection type, holding the responder and the
 * options' wire plan by reference. Start gives each server a jthread, which asks it to stop and
 * joins it when the object goes.
 */
#include "sim/network_servers.h"

#include "sim/modbus_tcp_connection.h"
#include "sim/rtu_tcp_connection.h"

namespace kvb::sim {
namespace {

std::string AddressText(const char* scheme, const LinkAddress& where) {
    const bool bracketed = where.target.find(':') != std::string::npos;
    return std::string(scheme) + (bracketed ? "[" + where.target + "]" : where.target) + ":" + std::to_string(where.port);
}

}  // namespace

NetworkServers::NetworkServers(const SimOptions& options, ModbusResponder& responder) {
    const WirePlan& wire = options.wire;
    if (options.modbusTcp) {
        servers_.push_back(std::make_unique<TcpServer>(*options.modbusTcp, [&responder, &wire](int socket) {
            return std::make_unique<ModbusTcpConnection>(socket, responder, wire);
        }));
        addresses_.push_back(AddressText("tcp://", *options.modbusTcp));
    }
    if (options.rtuOverTcp) {
        servers_.push_back(std::make_unique<TcpServer>(*options.rtuOverTcp, [&responder, &wire](int socket) {
            return std::make_unique<RtuTcpConnection>(socket, responder, wire);
        }));
        addresses_.push_back(AddressText("rtu+tcp://", *options.rtuOverTcp));
    }
}

void NetworkServers::Start() {
    // Each thread holds a reference into servers_, which must not change once Start has run.
    for (const auto& server : servers_) threads_.emplace_back([&server](std::stop_token stop) { server->Run(stop); });
}

}  // namespace kvb::sim
