#include "serial/port_wait.h"

#include <poll.h>

#include <cerrno>

#include "serial/wait_interrupt.h"

namespace kvb {

PortWait WaitForPort(int fd, short events, const Deadline& deadline) {
    for (;;) {
        pollfd watched{fd, events, 0};
        bool interrupted = false;
        const int ready = PollInterruptibly(watched, deadline.PollMilliseconds(), interrupted);
        if (interrupted) return PortWait::TimedOut;
        if (ready < 0) {
            if (errno == EINTR) continue;  // the time left is taken afresh from the deadline
            return PortWait::Gone;
        }
        if (ready == 0) {
            // poll may wake a little early; the deadline, not poll, decides.
            if (deadline.Expired()) return PortWait::TimedOut;
            continue;
        }
        if (watched.revents & POLLNVAL) return PortWait::Gone;
        // Data that came before a hang-up is still there to take; the read itself reports the loss.
        if (watched.revents & events) return PortWait::Ready;
        return PortWait::Gone;
    }
}

}  // namespace kvb
