#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "serial/deadline.h"
#include "serial/port_wait.h"
#include "serial/serial_link.h"

namespace kvb {
namespace {

using namespace std::chrono_literals;

Deadline WriteDeadline(const SerialTimeouts& timeouts, std::uint16_t length) {
    const std::uint64_t total =
        std::uint64_t{timeouts.WriteTotalTimeoutMultiplier} * length + timeouts.WriteTotalTimeoutConstant;
    if (total == 0) return Deadline::Never();
    return Deadline::After(std::chrono::milliseconds(total));
}

// The line time of one character: start bit, data bits, parity bit, stop bits.
std::chrono::microseconds CharacterTime(const LineSettings& settings) {
    const std::uint32_t bits = 1u + settings.dataBits + (settings.parity == Parity::None ? 0u : 1u) +
                               (settings.stopBits == StopBits::One ? 1u : 2u);
    return std::chrono::microseconds(1000000ull * bits / std::max<std::uint32_t>(settings.baud, 1));
}

// The write counts as done once the request has left the output queue, so the read's time-outs
// start when the request is on the line, not while it is still being sent.
void WaitUntilSent(int fd, const LineSettings& settings, const Deadline& deadline) {
    const auto perCharacter = CharacterTime(settings);
    for (;;) {
        int queued = 0;
        if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0 || deadline.Expired()) return;
        std::chrono::microseconds pause = std::max<std::chrono::microseconds>(perCharacter * queued, 1ms);
        if (deadline.Limited()) pause = std::min<std::chrono::microseconds>(pause, 1ms * deadline.PollMilliseconds());
        std::this_thread::sleep_for(pause);
    }
}

}  // namespace

std::uint16_t ComWrite(const std::uint8_t* bytes, std::uint16_t length) {
    SerialLink& link = TheSerialLink();
    if (!link.Com.Opened) return 0;
    // No request is that long; refusing it keeps the fixed buffers intact.
    if (length > kSerialBufferSize) return 0;
    // Drops the late tail of an earlier reply, so the next read sees only the answer to this request.
    if (tcflush(link.Handle, TCIOFLUSH) != 0) {
        link.Com.Lost = true;
        return 0;
    }
    std::memset(link.Reply, 0, sizeof link.Reply);
    std::memset(link.TxBuffer, 0, sizeof link.TxBuffer);
    if (length > 0) std::memcpy(link.TxBuffer, bytes, length);

    const Deadline deadline = WriteDeadline(link.Timeouts, length);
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
    return static_cast<std::uint16_t>(written);
}

}  // namespace kvb
