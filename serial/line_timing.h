#pragma once
// How long characters take on the line at its rate, and the time-outs that fit the line: one
// place for the window and the command-line tool alike.
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "serial/line_settings.h"
#include "serial/serial_link.h"

namespace kvb {

// The reply time-out: how long a device may take to begin its reply once the request has left
// the line. 40 ms is the floor and the default; users raise it for slow devices.
constexpr std::uint16_t kDefaultReplyTimeoutMs = 40;
constexpr std::uint16_t kMinReplyTimeoutMs = 40;
constexpr std::uint16_t kMaxReplyTimeoutMs = 10000;

// Start bit, data bits, parity bit and stop bits of one character, at the line's rate.
std::chrono::nanoseconds CharacterTime(const LineSettings& line);
std::chrono::nanoseconds WireTime(const LineSettings& line, std::size_t characters);
// The silence that separates frames: 3.5 characters, and never less than 2 ms.
std::chrono::nanoseconds FrameGap(const LineSettings& line);

// The read total time-out the five values give: the multiplier for each byte the reply buffer
// holds, plus the constant. Zero means no limit.
std::chrono::milliseconds ReadTotalTimeout(const SerialTimeouts& timeouts);

// `ms` brought within kMinReplyTimeoutMs..kMaxReplyTimeoutMs.
std::uint16_t ReplyTimeoutWithin(long long ms);

// The five time-outs for a line: the interval at least 30 ms and 3 characters, the read total
// constant the reply time-out, the write total constant 30 ms. The exchange adds the wire time of
// the request and of the expected reply to the totals (SerialLink::Write, SerialLink::Read).
// SerialLink::SetReplyTimeout applies them.
SerialTimeouts TimeoutsForLine(const LineSettings& line, std::uint16_t replyTimeoutMs);

}  // namespace kvb
