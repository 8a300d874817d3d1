#pragma once
// A host's TCP addresses within a deadline. The system resolver cannot be interrupted and, when a
// name server does not answer, waits far longer than a connect may take: a name is looked up on a
// thread of its own, which the caller leaves behind at the deadline (it ends by itself and its
// answer is dropped). A numeric address is read at once, with no lookup and no thread.
#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "serial/deadline.h"

namespace kvb {

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

struct HostAddresses {
    std::vector<SocketAddress> addresses;  // in the resolver's order of preference
    std::string error;                     // why there are none, in the resolver's words
};

// A lookup that may block for as long as it likes.
using HostResolver = std::function<HostAddresses(const std::string& host, std::uint16_t port)>;

// The system resolver (getaddrinfo).
HostAddresses SystemResolve(const std::string& host, std::uint16_t port);

// `host` at `port`: a numeric address at once, a name through `resolve` until `deadline`. Only
// copies of `resolve` and of the arguments outlive the call.
HostAddresses LookUpHost(const std::string& host, std::uint16_t port, const Deadline& deadline,
                         const HostResolver& resolve = SystemResolve);

}  // namespace kvb
