#pragma once
// A TCP listening socket on 127.0.0.1 at a free port, for tests of the network links: it accepts
// when asked, or never, so a test can play a server that answers, keeps silent or hangs up.
#include <cstdint>
#include <string>
#include <vector>

namespace kvb::test {

class LoopbackListener {
public:
    // Throws std::system_error. `backlog` 0 lets the kernel hold one pending connection at most.
    explicit LoopbackListener(int backlog = 4);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    std::uint16_t Port() const { return port_; }
    int Descriptor() const { return descriptor_; }
    // The next connection's descriptor (blocking); the caller closes it.
    int Accept();

private:
    int descriptor_ = -1;
    std::uint16_t port_ = 0;
};

// A port on 127.0.0.1 that was free a moment ago, for a server started as another process.
std::uint16_t FreeLoopbackPort();

// Connections that fill the accept queue of a listener made with backlog 0, so that the kernel
// leaves further connection requests unanswered, as a host that is down would. Closed when it goes.
class FullAcceptQueue {
public:
    explicit FullAcceptQueue(std::uint16_t port);
    ~FullAcceptQueue();
    FullAcceptQueue(const FullAcceptQueue&) = delete;
    FullAcceptQueue& operator=(const FullAcceptQueue&) = delete;

private:
    std::vector<int> sockets_;
};

// Closes `descriptor` with a reset instead of an orderly end.
void CloseWithReset(int descriptor);

}  // namespace kvb::test
