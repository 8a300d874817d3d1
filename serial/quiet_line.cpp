#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "serial/line_timing.h"
#include "serial/port_wait.h"
#include "serial/serial_link.h"

namespace kvb {

void SerialLink::RequireQuiet(std::size_t expectedReplyLength) {
    if (handle_ < 0) return;
    quietNeeded_ = true;
    quietBound_ = Deadline::After(ReadTotalTimeout(timeouts_) + WireTime(line_, expectedReplyLength));
}

// Drops what arrives until the line has been silent for a frame gap after the last byte; when
// nothing arrives, until quietBound_ (at least one frame gap). Never past that point however
// long bytes keep coming. Marks the link lost when the device has gone.
void SerialLink::AwaitQuietLine() {
    quietNeeded_ = false;
    const auto gap = FrameGap(line_);
    const Deadline last = Deadline::Later(quietBound_, Deadline::After(gap));
    Deadline end = last;
    std::uint8_t dropped[kSerialBufferSize];
    for (;;) {
        const PortWait wait = WaitForPort(handle_, POLLIN, end);
        if (wait == PortWait::TimedOut) return;
        if (wait == PortWait::Gone) {
            com_.Lost = true;
            return;
        }
        const ssize_t count = read(handle_, dropped, sizeof dropped);
        if (count > 0) {
            // A late reply is coming in: the line is quiet once a frame gap passes after it.
            end = Deadline::Earlier(last, Deadline::After(gap));
            continue;
        }
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        com_.Lost = true;
        return;
    }
}

}  // namespace kvb
