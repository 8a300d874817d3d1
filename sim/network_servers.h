#pragma once
// The simulator's network faces (--tcp, --rtu-tcp): each listens as soon as it is made and
// serves on a thread of its own; all stop and are joined when the object goes.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/modbus_responder.h"
#include "sim/options.h"
#include "sim/tcp_server.h"

namespace kvb::sim {

class NetworkServers {
public:
    // Throws std::runtime_error when an address cannot be served. `options` must outlive the
    // servers (their replies keep to its wire plan).
    NetworkServers(const SimOptions& options, ModbusResponder& responder);

    // What is served, as the tool's port field takes it: "tcp://HOST:PORT", "rtu+tcp://HOST:PORT".
    const std::vector<std::string>& Addresses() const { return addresses_; }
    void Start();

private:
    std::vector<std::unique_ptr<TcpServer>> servers_;
    std::vector<std::string> addresses_;
    // Last, so the threads end before the servers they run go.
    std::vector<std::jthread> threads_;
};

}  // namespace kvb::sim
