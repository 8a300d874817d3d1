#pragma once
// A host's TCP addresses within a deadline. The system resolver cannot be interrupted and, when a
// name server does not answer, waits far longer than a connect may take: a name is looked up on a
// thread of its own, which the caller leaves behind at the deadline or when its waits are
// interrupted (serial/wait_interrupt.h). That thread's resolver gives up soon after the deadline,
// so it ends by itself shortly after and its answer is dropped. A numeric address is read at
// once, with no lookup and no thread.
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

// The name of the thread a lookup runs on (as /proc shows it).
inline constexpr const char* kLookupThreadName = "kvb name lookup";

// `host` at `port`: a numeric address at once, a name through `resolve` until `deadline` or until
// this thread's waits are interrupted ("Name lookup timed out" either way). Only copies of
// `resolve` and of the arguments outlive the call.
HostAddresses LookUpHost(const std::string& host, std::uint16_t port, const Deadline& deadline,
                         const HostResolver& resolve = SystemResolve);

}  // namespace kvb
