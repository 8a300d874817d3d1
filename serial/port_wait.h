#pragma once
// Waiting for the open port to become readable or writable within a deadline.
#include "serial/deadline.h"

namespace kvb {

enum class PortWait { Ready, TimedOut, Gone };

// `events` is POLLIN or POLLOUT. Gone: the device hung up or failed (adapter pulled, the far end
// of a pseudo-terminal closed). A signal does not end the wait early; an interrupt of this
// thread's waits (wait_interrupt.h) ends it as TimedOut.
PortWait WaitForPort(int fd, short events, const Deadline& deadline);

}  // namespace kvb
