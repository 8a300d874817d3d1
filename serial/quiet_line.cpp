#include "serial/quiet_line.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "serial/line_timing.h"
#include "serial/port_wait.h"

namespace kvb {

void ComRequireQuiet(std::size_t expectedReplyLength) {
    SerialLink& link = TheSerialLink();
    if (link.Handle < 0) return;
    link.QuietNeeded = true;
    link.QuietBound = Deadline::After(ReadTotalTimeout(link.Timeouts) + WireTime(link.Dcb, expectedReplyLength));
}

void AwaitQuietLine(SerialLink& link) {
    link.QuietNeeded = false;
    const auto gap = FrameGap(link.Dcb);
    const Deadline last = Deadline::Later(link.QuietBound, Deadline::After(gap));
    Deadline end = last;
    std::uint8_t dropped[kSerialBufferSize];
    for (;;) {
        const PortWait wait = WaitForPort(link.Handle, POLLIN, end);
        if (wait == PortWait::TimedOut) return;
        if (wait == PortWait::Gone) {
            link.Com.Lost = true;
            return;
        }
        const ssize_t count = read(link.Handle, dropped, sizeof dropped);
        if (count > 0) {
            // A late reply is coming in: the line is quiet once a frame gap passes after it.
            end = Deadline::Earlier(last, Deadline::After(gap));
            continue;
        }
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        link.Com.Lost = true;
        return;
    }
}

}  // namespace kvb
