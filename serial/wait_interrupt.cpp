/*
 * Each WaitInterrupt owns an eventfd. An InterruptibleWaits scope makes that eventfd the thread's
 * current interrupt and puts the previous one back when it ends, so scopes nest. PollInterruptibly
 * polls the current interrupt beside the watched descriptor.
 */
#include "serial/wait_interrupt.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace kvb {

namespace {

// The interrupt that ends this thread's waits, or -1.
thread_local int currentInterrupt = -1;

}  // namespace

WaitInterrupt::WaitInterrupt() : descriptor_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WaitInterrupt::~WaitInterrupt() {
    if (descriptor_ >= 0) close(descriptor_);
}

void WaitInterrupt::Raise() {
    const std::uint64_t one = 1;
    // Nothing reads the counter back, so the eventfd stays readable after the first write.
    if (descriptor_ >= 0) [[maybe_unused]] const ssize_t written = write(descriptor_, &one, sizeof one);
}

InterruptibleWaits::InterruptibleWaits(const WaitInterrupt& interrupt) : previous_(currentInterrupt) {
    currentInterrupt = interrupt.Descriptor();
}

InterruptibleWaits::~InterruptibleWaits() { currentInterrupt = previous_; }

int PollInterruptibly(pollfd& watched, int timeoutMs, bool& interrupted) {
    interrupted = false;
    if (currentInterrupt < 0) return poll(&watched, 1, timeoutMs);
    pollfd both[2] = {watched, {currentInterrupt, POLLIN, 0}};
    const int ready = poll(both, 2, timeoutMs);
    if (ready > 0 && (both[1].revents & POLLIN) != 0) {
        interrupted = true;
        // When the interrupt fired in the same poll, the watched descriptor's own events are
        // dropped.
        watched.revents = 0;
        return 0;
    }
    watched.revents = both[0].revents;
    return ready;
}

}  // namespace kvb
