#pragma once
// Whether received bytes answer the request just sent. Only such a frame ends a read early and
// only such a frame is ever decoded; anything else is a failed exchange.
#include <cstddef>
#include <cstdint>
#include <span>

#include "modbus/frame.h"

namespace kvb {

// The length of the reply to `request`, taken from the request as libmodbus takes it: 5 + 2 x
// the registers asked for a read (3), 8 for a single write (6), diagnostics (8) and a multiple
// write (16). 0 when no reply is expected: a broadcast (slave 0) or another function.
std::size_t ExpectedReplyLength(const RequestFrame& request);

// The length of the frame at the start of `reply` that answers `request`, or 0 when none does.
// It answers with the request's slave address and either the request's function code with, for
// 3, a byte count of exactly 2 x the registers asked and, for 6, 8 and 16, the request's echoed
// fields; or that code + 0x80 in 5 bytes (an exception). Its CRC must check. Bytes after the
// frame are not looked at. Allocates nothing.
std::size_t AnsweringLength(const RequestFrame& request, std::span<const std::uint8_t> reply);

}  // namespace kvb
