#include <poll.h>

#include "serial/serial_link.h"

namespace kvb {

bool ComCheckLost() {
    SerialLink& link = TheSerialLink();
    if (link.Handle < 0) return link.Com.Lost;
    // No events asked for: poll still reports a hang-up or an error, and never that data waits.
    pollfd watched{link.Handle, 0, 0};
    if (poll(&watched, 1, 0) > 0 && (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) link.Com.Lost = true;
    return link.Com.Lost;
}

}  // namespace kvb
