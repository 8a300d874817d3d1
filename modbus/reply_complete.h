#pragma once
// Whether the bytes received so far are one whole reply, so that a read can end at once instead
// of waiting out the silence that otherwise marks the end of a frame.
#include <cstddef>
#include <cstdint>

namespace kvb {

// True when `bytes` hold exactly the frame their own header announces (5 bytes for an exception
// reply, 5 + byte count for a read, 8 for a write or diagnostics echo) and its CRC checks.
// Anything else leaves the read to the time-outs. Allocates nothing.
bool ReplyComplete(const std::uint8_t* bytes, std::size_t count);

}  // namespace kvb
