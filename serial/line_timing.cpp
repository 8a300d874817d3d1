/*
 * Derives a character's time on the wire from the line's rate and frame, and from it the
 * inter-frame gap and the serial time-outs; CharacterTime is WireTime for one character, and
 * FrameGap and TimeoutsForLine build on it.
 */
#include "serial/line_timing.h"

#include <algorithm>

namespace kvb {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kIntervalFloorMs = 30;
constexpr std::uint32_t kWriteConstantMs = 30;
constexpr int kIntervalCharacters = 3;

// In half bits, so that 1.5 stop bits count exactly.
std::uint64_t HalfBitsPerCharacter(const LineSettings& line) {
    // 8 data bits, even parity and one stop bit give 2 * (1 + 8 + 1) + 2 = 22 half bits, which is
    // 11 bits; at 19200 baud one character takes about 573 µs.
    const std::uint64_t framing = 1u + line.dataBits + (line.parity == Parity::None ? 0u : 1u);
    const std::uint64_t stop = line.stopBits == StopBits::One ? 2 : line.stopBits == StopBits::OneAndHalf ? 3 : 4;
    return 2 * framing + stop;
}

std::uint32_t CeilMilliseconds(std::chrono::nanoseconds span) {
    return static_cast<std::uint32_t>(std::chrono::ceil<std::chrono::milliseconds>(span).count());
}

}  // namespace

std::chrono::nanoseconds CharacterTime(const LineSettings& line) { return WireTime(line, 1); }

std::chrono::nanoseconds WireTime(const LineSettings& line, std::size_t characters) {
    // A rate of 0 is raised to 1 so that the division is defined.
    const std::uint64_t baud = std::max<std::uint32_t>(line.baud, 1);
    return std::chrono::nanoseconds(1'000'000'000ull * HalfBitsPerCharacter(line) * characters / (2 * baud));
}

std::chrono::nanoseconds FrameGap(const LineSettings& line) {
    // At 19200 baud, 3.5 characters take about 2.005 ms, just over the 2 ms floor; at 9600 baud
    // they take about 4.01 ms.
    return std::max<std::chrono::nanoseconds>(CharacterTime(line) * 7 / 2, 2ms);
}

std::chrono::milliseconds ReadTotalTimeout(const SerialTimeouts& timeouts) {
    return std::chrono::milliseconds(std::uint64_t{timeouts.ReadTotalTimeoutMultiplier} * kSerialBufferSize +
                                     timeouts.ReadTotalTimeoutConstant);
}

std::uint16_t ReplyTimeoutWithin(long long ms) {
    // 5 becomes 40, and 20000 becomes 10000.
    return static_cast<std::uint16_t>(std::clamp<long long>(ms, kMinReplyTimeoutMs, kMaxReplyTimeoutMs));
}

SerialTimeouts TimeoutsForLine(const LineSettings& line, std::uint16_t replyTimeoutMs) {
    SerialTimeouts timeouts;
    // At 19200 baud, three characters take about 1.72 ms, which rounds up to 2 ms, so the 30 ms
    // floor wins.
    timeouts.ReadIntervalTimeout = std::max(kIntervalFloorMs, CeilMilliseconds(CharacterTime(line) * kIntervalCharacters));
    timeouts.ReadTotalTimeoutConstant = ReplyTimeoutWithin(replyTimeoutMs);
    timeouts.WriteTotalTimeoutConstant = kWriteConstantMs;
    return timeouts;
}

}  // namespace kvb
