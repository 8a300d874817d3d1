#pragma once
// A TCP client connection for the network links: connecting ends by a deadline (the name's
// lookup included, then a non-blocking connect to each of its addresses), reads and writes end by theirs, and a peer
// that closes or resets is told apart from a peer that is merely slow.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/host_lookup.h"
#include "serial/deadline.h"

namespace kvb {

enum class NetStatus : std::uint8_t {
    Done,      // the step did what was asked (a read: some bytes came)
    TimedOut,  // the deadline passed first
    Closed,    // the peer closed or reset the connection, or it failed: the device is gone
};

struct NetRead {
    NetStatus status = NetStatus::TimedOut;
    std::size_t count = 0;
};

class TcpSocket {
public:
    TcpSocket() = default;
    ~TcpSocket() { Close(); }
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Tries each address `host` resolves to (through `resolve`) until one accepts, all before
    // `deadline`. On failure returns false and leaves why in `error` (the resolver's or the
    // system's text).
    bool Connect(const std::string& host, std::uint16_t port, const Deadline& deadline, std::string& error,
                 const HostResolver& resolve = SystemResolve);
    bool IsOpen() const { return descriptor_ >= 0; }
    void Close();

    // All of `bytes`, or Closed / TimedOut.
    NetStatus Send(const std::uint8_t* bytes, std::size_t count, const Deadline& deadline);
    // What is there, up to `capacity` bytes, waiting for the first of them until `deadline`.
    NetRead Receive(std::uint8_t* buffer, std::size_t capacity, const Deadline& deadline);
    // Drops whatever has arrived and not been read, without waiting; Closed when the peer is gone.
    NetStatus Discard();
    // Without waiting: whether the peer has closed or reset the connection.
    bool PeerGone();

private:
    bool ConnectOne(const SocketAddress& address, const Deadline& deadline, int& failure);

    int descriptor_ = -1;
};

}  // namespace kvb
