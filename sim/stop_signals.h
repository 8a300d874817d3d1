#pragma once
// SIGINT, SIGTERM and SIGHUP end the simulator. They are blocked except while it waits for the
// line, so a stop is noticed between requests and the published port is always withdrawn.
#include <signal.h>

namespace kvb::sim {

// Blocks the stop signals and installs their handler; SIGPIPE is ignored.
void InstallStopSignals();
bool StopRequested();
// The signal mask to wait with (ppoll): the stop signals unblocked.
const sigset_t& WaitMask();

}  // namespace kvb::sim
