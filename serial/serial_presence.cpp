#include <poll.h>

#include "serial/serial_link.h"

namespace kvb {

bool SerialLink::CheckLost() {
    if (handle_ < 0) return com_.Lost;
    // No events asked for: poll still reports a hang-up or an error, and never that data waits.
    pollfd watched{handle_, 0, 0};
    if (poll(&watched, 1, 0) > 0 && (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) com_.Lost = true;
    return com_.Lost;
}

}  // namespace kvb
