#pragma once
// Turns the data of a read reply (function 3) into the value text shown for the register.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kvb {

// `reply` is the reply buffer from its first byte (slave address); its byte count sits at offset 2
// and the data follows. Bytes past the buffer are never read, so any reply is safe to decode.
// WORD and INT in decimal, HEX as "$" and at least two digits, REAL with two and PREC with ten
// decimals after ',', TEXT as Windows-1250 characters; any other type code gives the empty text.
std::u16string DecodeReadReply(std::uint8_t typeCode, std::span<const std::uint8_t> reply);

// One character per Windows-1250 byte, up to the first NUL, `count` bytes or the end of `data`.
// Control characters (tab, line breaks, escape ...) show as U+FFFD.
std::u16string DecodeText(std::span<const std::uint8_t> data, std::size_t count);

}  // namespace kvb
