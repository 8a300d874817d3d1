#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "serial/deadline.h"
#include "serial/line_timing.h"
#include "serial/port_wait.h"
#include "serial/quiet_line.h"
#include "serial/serial_link.h"

namespace kvb {
namespace {

using namespace std::chrono_literals;

// The write's time-outs, with room for the request's own time on the line: at 1200 baud a
// request of 35 bytes needs 320 ms.
Deadline WriteDeadline(const SerialLink& link, std::uint16_t length) {
    const SerialTimeouts& timeouts = link.Timeouts;
    const std::uint64_t total =
        std::uint64_t{timeouts.WriteTotalTimeoutMultiplier} * length + timeouts.WriteTotalTimeoutConstant;
    if (total == 0) return Deadline::Never();
    return Deadline::After(std::chrono::milliseconds(total) + WireTime(link.Dcb, length));
}

// The write counts as done once the request has left the output queue, so the read's time-outs
// start when the request is on the line, not while it is still being sent.
void WaitUntilSent(int fd, const LineSettings& settings, const Deadline& deadline) {
    for (;;) {
        int queued = 0;
        if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0 || deadline.Expired()) return;
        std::chrono::nanoseconds pause = std::max<std::chrono::nanoseconds>(WireTime(settings, static_cast<std::size_t>(queued)), 1ms);
        if (deadline.Limited()) pause = std::min<std::chrono::nanoseconds>(pause, 1ms * deadline.PollMilliseconds());
        std::this_thread::sleep_for(pause);
    }
}

}  // namespace

std::uint16_t ComWrite(const std::uint8_t* bytes, std::uint16_t length) {
    SerialLink& link = TheSerialLink();
    if (!link.Com.Opened) return 0;
    // No request is that long; refusing it keeps the fixed buffers intact.
    if (length > kSerialBufferSize) return 0;
    // A late reply to the last request must not be taken for the reply to this one.
    if (link.QuietNeeded) AwaitQuietLine(link);
    // Drops the late tail of an earlier reply, so the next read sees only the answer to this request.
    if (tcflush(link.Handle, TCIOFLUSH) != 0) {
        link.Com.Lost = true;
        return 0;
    }
    std::memset(link.Reply, 0, sizeof link.Reply);
    std::memset(link.TxBuffer, 0, sizeof link.TxBuffer);
    if (length > 0) std::memcpy(link.TxBuffer, bytes, length);

    const auto start = Deadline::Clock::now();
    const Deadline deadline = WriteDeadline(link, length);
    std::size_t written = 0;
    bool failed = false;
    while (written < length) {
        const ssize_t count = write(link.Handle, link.TxBuffer + written, length - written);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && errno != EAGAIN) {
            failed = true;
            break;
        }
        const PortWait wait = WaitForPort(link.Handle, POLLOUT, deadline);
        if (wait == PortWait::TimedOut) break;  // what went out so far counts, as on a time-out
        if (wait == PortWait::Gone) {
            failed = true;
            break;
        }
    }
    link.Com.BytesWritten = static_cast<std::uint32_t>(written);
    if (failed) {
        link.Com.Lost = true;
        return 0;
    }
    if (written > 0) WaitUntilSent(link.Handle, link.Dcb, deadline);
    // Pseudo-terminals and USB adapters report an empty output queue at once: the line's rate
    // says when the request is really out.
    link.LineFreeAt = std::max(Deadline::Clock::now(), start + WireTime(link.Dcb, written));
    return static_cast<std::uint16_t>(written);
}

}  // namespace kvb
