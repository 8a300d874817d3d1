/*
 * The stop signals are blocked and a handler sets a flag; waits that use WaitMask unblock them, so
 * the flag is set while the caller sleeps.
 */
#include "sim/stop_signals.h"

#include <atomic>
#include <cerrno>
#include <system_error>

namespace kvb::sim {
namespace {

// Read by the network servers' threads too: sig_atomic_t is safe only within one thread.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
sigset_t waitMask;

void OnStopSignal(int) { stopRequested.store(true); }

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void InstallStopSignals() {
    sigset_t stops;
    sigemptyset(&stops);
    for (int s : kStopSignals) sigaddset(&stops, s);
    // waitMask receives the mask from before blocking, minus the stop signals, so other signals
    // stay as they were.
    if (sigprocmask(SIG_BLOCK, &stops, &waitMask) != 0) throw std::system_error(errno, std::generic_category(), "sigprocmask");
    for (int s : kStopSignals) sigdelset(&waitMask, s);

    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int s : kStopSignals) sigaction(s, &action, nullptr);
    // Writes to a closed peer then fail with EPIPE instead of ending the process.
    signal(SIGPIPE, SIG_IGN);
}

bool StopRequested() { return stopRequested.load(); }

const sigset_t& WaitMask() { return waitMask; }

}  // namespace kvb::sim
