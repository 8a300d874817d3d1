#pragma once
// A listening TCP socket and its connections, served on a thread of their own until a stop
// signal or the owner's stop: each connection's bytes go to a handler made for it when it came.
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include "link/link_address.h"

namespace kvb::sim {

class TcpConnection {
public:
    virtual ~TcpConnection() = default;
    // Its socket has bytes or has hung up; false ends the connection.
    virtual bool OnReadable() = 0;
};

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

    void Accept();
    void Drop(std::size_t index);

    int listening_ = -1;
    Handler handler_;
    std::vector<Client> clients_;
};

// Sends all of `bytes` on a connection's socket; a client that does not take them in time or has
// gone loses them.
void SendToClient(int socket, const std::uint8_t* bytes, std::size_t count);

}  // namespace kvb::sim
