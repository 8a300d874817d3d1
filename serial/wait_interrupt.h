#pragma once
// Lets one thread end another's waits on the line early (a window closing while its worker waits
// for a slow device): while an InterruptibleWaits scope lives on a thread, every port and socket
// wait made there also ends once its WaitInterrupt is raised, as if its time had run out.
#include <poll.h>

namespace kvb {

class WaitInterrupt {
public:
    WaitInterrupt();
    ~WaitInterrupt();
    WaitInterrupt(const WaitInterrupt&) = delete;
    WaitInterrupt& operator=(const WaitInterrupt&) = delete;

    // From any thread; stays raised.
    void Raise();
    int Descriptor() const { return descriptor_; }

private:
    int descriptor_;
};

class InterruptibleWaits {
public:
    explicit InterruptibleWaits(const WaitInterrupt& interrupt);
    ~InterruptibleWaits();
    InterruptibleWaits(const InterruptibleWaits&) = delete;
    InterruptibleWaits& operator=(const InterruptibleWaits&) = delete;

private:
    int previous_;
};

// poll() on `watched` for up to `timeoutMs` (-1: no limit) that also ends when this thread's
// waits are interrupted: then it returns 0 (no event) and sets `interrupted`.
int PollInterruptibly(pollfd& watched, int timeoutMs, bool& interrupted);

}  // namespace kvb
