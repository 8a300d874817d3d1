#pragma once
// The wait between a recording's ticks, ended by Ctrl-C (SIGINT), SIGTERM or SIGHUP. While the
// object lives those signals are blocked, so one that comes during an exchange lets it finish and
// is taken at the next wait: the recording ends with every row it read written.
#include <signal.h>

#include <chrono>

namespace kvb::cli {

class StopSignalWait {
public:
    StopSignalWait();
    ~StopSignalWait();
    StopSignalWait(const StopSignalWait&) = delete;
    StopSignalWait& operator=(const StopSignalWait&) = delete;

    // Waits until `deadline` (not at all when it has passed); false when a stop signal came,
    // during the wait or before it.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);

private:
    sigset_t stopSignals_;
    sigset_t previousMask_;
};

}  // namespace kvb::cli
