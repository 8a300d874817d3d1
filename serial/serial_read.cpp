#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "serial/deadline.h"
#include "serial/port_wait.h"
#include "serial/serial_link.h"

namespace kvb {
namespace {

Deadline ReadDeadline(const SerialTimeouts& timeouts) {
    const std::uint64_t total = std::uint64_t{timeouts.ReadTotalTimeoutMultiplier} * kSerialBufferSize +
                                timeouts.ReadTotalTimeoutConstant;
    if (total == 0) return Deadline::Never();
    return Deadline::After(std::chrono::milliseconds(total));
}

// A device that went away gives no reply, whatever part of one had come before.
bool LoseReply(SerialLink& link) {
    std::memset(link.Reply, 0, sizeof link.Reply);
    link.Com.BytesRead = 0;
    link.Com.Lost = true;
    return false;
}

}  // namespace

bool ComRead(ReplyCompleteTest complete) {
    SerialLink& link = TheSerialLink();
    link.Com.BytesRead = 0;
    // Without a port there is nothing to wait for; with all time-outs zero this would never end.
    if (link.Handle < 0) return false;

    const Deadline total = ReadDeadline(link.Timeouts);
    const auto interval = std::chrono::milliseconds(link.Timeouts.ReadIntervalTimeout);
    Deadline gap = Deadline::Never();  // the interval counts only from the first byte on
    std::size_t received = 0;
    while (received < kSerialBufferSize) {
        const PortWait wait = WaitForPort(link.Handle, POLLIN, Deadline::Earlier(total, gap));
        if (wait == PortWait::TimedOut) break;
        if (wait == PortWait::Gone) return LoseReply(link);

        const ssize_t count = read(link.Handle, link.Reply + received, kSerialBufferSize - received);
        if (count > 0) {
            received += static_cast<std::size_t>(count);
            link.Com.BytesRead = static_cast<std::uint32_t>(received);
            if (complete != nullptr && complete(link.Reply, received)) break;
            if (interval.count() > 0) gap = Deadline::After(interval);
            continue;
        }
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return LoseReply(link);  // end of file is a hang-up; any other failure, a lost device
    }
    return true;
}

}  // namespace kvb
