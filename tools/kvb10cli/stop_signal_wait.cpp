/*
 * Blocks SIGINT, SIGTERM and SIGHUP in the calling thread's mask for the object's lifetime, and
 * restores the old mask on destruction. WaitUntil takes a pending or arriving stop signal with
 * sigtimedwait, up to a deadline.
 */
#include "tools/kvb10cli/stop_signal_wait.h"

#include <cerrno>
#include <ctime>

namespace kvb::cli {

StopSignalWait::StopSignalWait() {
    sigemptyset(&stopSignals_);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopSignals_, signal);
    pthread_sigmask(SIG_BLOCK, &stopSignals_, &previousMask_);
}

StopSignalWait::~StopSignalWait() { pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr); }

bool StopSignalWait::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    for (;;) {
        // A passed deadline gives a zero timeout, which polls once, so a signal that was already
        // pending still ends the wait.
        const nanoseconds left = std::max(nanoseconds::zero(), deadline - steady_clock::now());
        const seconds whole = duration_cast<seconds>(left);
        const timespec timeout{static_cast<time_t>(whole.count()), static_cast<long>((left - whole).count())};
        if (sigtimedwait(&stopSignals_, nullptr, &timeout) >= 0) return false;
        // EAGAIN: the time is up; EINTR: another signal's handler ran, so wait on.
        if (errno != EINTR) return true;
    }
}

}  // namespace kvb::cli
