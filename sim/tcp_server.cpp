#include "sim/tcp_server.h"

#include <modbus.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "sim/stop_signals.h"

namespace kvb::sim {
namespace {

// How often a waiting server looks for a stop.
constexpr int kStopCheckMs = 100;
// Bytes a client does not take within this long are given up, so it cannot stall the device.
constexpr timeval kSendTimeout{0, 200000};

}  // namespace

TcpServer::TcpServer(const LinkAddress& where, Handler handler) : handler_(std::move(handler)) {
    // libmodbus's listener: the resolver, address reuse, bind and listen.
    modbus_t* context = modbus_new_tcp_pi(where.target.c_str(), std::to_string(where.port).c_str());
    if (context == nullptr) throw std::runtime_error("cannot serve on " + where.target);
    listening_ = modbus_tcp_pi_listen(context, 4);
    modbus_free(context);
    if (listening_ < 0)
        throw std::runtime_error("cannot listen on " + where.target + ":" + std::to_string(where.port) + ": " +
                                 modbus_strerror(errno));
}

TcpServer::~TcpServer() {
    while (!clients_.empty()) Drop(clients_.size() - 1);
    close(listening_);
}

void TcpServer::Run(std::stop_token stop) {
    std::vector<pollfd> watches;
    while (!stop.stop_requested() && !StopRequested()) {
        watches.assign(1, pollfd{listening_, POLLIN, 0});
        for (const Client& c : clients_) watches.push_back(pollfd{c.socket, POLLIN, 0});
        if (poll(watches.data(), watches.size(), WaitMilliseconds()) > 0) {
            // From the back, so dropping a client leaves the indices still to look at in place.
            for (std::size_t i = watches.size() - 1; i > 0; --i) {
                if (watches[i].revents != 0 && !clients_[i - 1].handler->OnReadable()) Drop(i - 1);
            }
            if (watches[0].revents != 0) Accept();
        }
        const auto now = TcpConnection::Clock::now();
        for (const Client& c : clients_) c.handler->SendDue(now);
    }
}

int TcpServer::WaitMilliseconds() const {
    const auto now = TcpConnection::Clock::now();
    auto wait = std::chrono::milliseconds(kStopCheckMs);
    for (const Client& c : clients_) {
        const auto due = c.handler->NextDue();
        // Rounded up, so the wait never ends before the reply is due.
        if (due) wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(*due - now));
    }
    return static_cast<int>(std::max(wait, std::chrono::milliseconds(0)).count());
}

void TcpServer::Accept() {
    const int socket = accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) return;
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &kSendTimeout, sizeof kSendTimeout);
    clients_.push_back(Client{socket, handler_(socket)});
}

void TcpServer::Drop(std::size_t index) {
    const int socket = clients_[index].socket;
    clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(index));
    close(socket);
}

}  // namespace kvb::sim
