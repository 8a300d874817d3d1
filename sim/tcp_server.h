#pragma once
// A listening TCP socket and its connections, served on a thread of their own until a stop
// signal or the owner's stop: each connection's bytes go to a handler made for it when it came,
// and its replies go out when they are due.
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include "connect/link_address.h"
#include "sim/tcp_connection.h"

namespace kvb::sim {

class TcpServer {
public:
    // Gets the connection's socket, which the server closes after the handler is gone.
    using Handler = std::function<std::unique_ptr<TcpConnection>(int socket)>;

    // Listens at once on `where` (so clients may connect as soon as this returns). Throws
    // std::runtime_error when it cannot.
    TcpServer(const LinkAddress& where, Handler handler);
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Serves until `stop` or a stop signal.
    void Run(std::stop_token stop);

private:
    struct Client {
        int socket;
        std::unique_ptr<TcpConnection> handler;
    };

    // Until the next reply is due, but short enough to see a stop soon.
    int WaitMilliseconds() const;
    void Accept();
    void Drop(std::size_t index);

    int listening_ = -1;
    Handler handler_;
    std::vector<Client> clients_;
};

}  // namespace kvb::sim
