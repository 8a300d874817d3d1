#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "serial/deadline.h"
#include "serial/line_timing.h"
#include "serial/port_wait.h"
#include "serial/serial_link.h"

namespace kvb {
namespace {

// The total time-out from `from`, with room for `expected` reply bytes on the line.
Deadline ReadDeadline(const SerialTimeouts& timeouts, const LineSettings& line, std::size_t expected,
                      Deadline::Clock::time_point from) {
    const auto total = ReadTotalTimeout(timeouts);
    if (total.count() == 0) return Deadline::Never();
    return Deadline::At(from + total + WireTime(line, expected));
}

}  // namespace

// A device that went away gives no reply, whatever part of one had come before.
bool SerialLink::LoseReply() {
    std::memset(reply_, 0, sizeof reply_);
    com_.BytesRead = 0;
    com_.Lost = true;
    return false;
}

bool SerialLink::Read(ReadWatch* watch) {
    com_.BytesRead = 0;
    // Without a port there is nothing to wait for; with all time-outs zero this would never end.
    if (handle_ < 0) return false;

    const std::size_t expected = watch != nullptr ? watch->ExpectedLength() : 0;
    // The reply cannot begin before the request has left the line.
    Deadline total = ReadDeadline(timeouts_, line_, expected, std::max(Deadline::Clock::now(), lineFreeAt_));
    const auto interval = std::chrono::milliseconds(timeouts_.ReadIntervalTimeout);
    Deadline gap = Deadline::Never();  // the interval counts only from the first byte on
    std::size_t received = 0;
    while (received < kSerialBufferSize) {
        const PortWait wait = WaitForPort(handle_, POLLIN, Deadline::Earlier(total, gap));
        if (wait == PortWait::TimedOut) break;
        if (wait == PortWait::Gone) return LoseReply();

        const ssize_t count = read(handle_, reply_ + received, kSerialBufferSize - received);
        if (count > 0) {
            received += static_cast<std::size_t>(count);
            com_.BytesRead = static_cast<std::uint32_t>(received);
            const ReadWatch::Step step = watch != nullptr ? watch->Look(reply_, received) : ReadWatch::Step::More;
            if (step == ReadWatch::Step::Whole) break;
            if (step == ReadWatch::Step::EchoEnded) {
                // The reply's time-outs count from the end of the echo.
                total = ReadDeadline(timeouts_, line_, expected, Deadline::Clock::now());
                gap = Deadline::Never();
            } else if (interval.count() > 0) {
                gap = Deadline::After(interval);
            }
            continue;
        }
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return LoseReply();  // end of file is a hang-up; any other failure, a lost device
    }
    return true;
}

}  // namespace kvb
