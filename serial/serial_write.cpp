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
#include "serial/serial_link.h"

namespace kvb {
namespace {

using namespace std::chrono_literals;

// The write's time-outs, with room for the request's own time on the line: at 1200 baud a
// request of 35 bytes needs 320 ms.
Deadline WriteDeadline(const SerialTimeouts& timeouts, const LineSettings& line, std::uint16_t length) {
    const std::uint64_t total =
        std::uint64_t{timeouts.WriteTotalTimeoutMultiplier} * length + timeouts.WriteTotalTimeoutConstant;
    if (total == 0) return Deadline::Never();
    return Deadline::After(std::chrono::milliseconds(total) + WireTime(line, length));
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

std::uint16_t SerialLink::Write(const std::uint8_t* bytes, std::uint16_t length) {
    if (!com_.Opened) return 0;
    // No request is that long; refusing it keeps the fixed buffers intact.
    if (length > kSerialBufferSize) return 0;
    // A late reply to the last request must not be taken for the reply to this one.
    if (quietNeeded_) AwaitQuietLine();
    // Drops the late tail of an earlier reply, so the next read sees only the answer to this request.
    if (tcflush(handle_, TCIOFLUSH) != 0) {
        com_.Lost = true;
        return 0;
    }
    std::memset(reply_, 0, sizeof reply_);
    std::memset(txBuffer_, 0, sizeof txBuffer_);
    if (length > 0) std::memcpy(txBuffer_, bytes, length);

    const auto start = Deadline::Clock::now();
    const Deadline deadline = WriteDeadline(timeouts_, line_, length);
    std::size_t written = 0;
    bool failed = false;
    while (written < length) {
        const ssize_t count = write(handle_, txBuffer_ + written, length - written);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && errno != EAGAIN) {
            failed = true;
            break;
        }
        const PortWait wait = WaitForPort(handle_, POLLOUT, deadline);
        if (wait == PortWait::TimedOut) break;  // what went out so far counts, as on a time-out
        if (wait == PortWait::Gone) {
            failed = true;
            break;
        }
    }
    com_.BytesWritten = static_cast<std::uint32_t>(written);
    if (failed) {
        com_.Lost = true;
        return 0;
    }
    if (written > 0) WaitUntilSent(handle_, line_, deadline);
    // Pseudo-terminals and USB adapters report an empty output queue at once: the line's rate
    // says when the request is really out.
    lineFreeAt_ = std::max(Deadline::Clock::now(), start + WireTime(line_, written));
    return static_cast<std::uint16_t>(written);
}

}  // namespace kvb
