#pragma once
// A register's value text turned into the 16-bit registers the device holds, the inverse of how
// the tool decodes a read reply.
#include <cstdint>
#include <string_view>
#include <vector>

namespace kvb::sim {

// Exactly `count` registers. WORD, INT and HEX: the low 16 bits of the integer. REAL and PREC:
// IEEE single precision, low 16 bits in the first register. TEXT: Windows-1250 bytes, first
// character in the high byte, NUL-terminated when shorter than the registers, cut when longer.
// A text that does not convert, and any other type, gives zeros.
std::vector<std::uint16_t> EncodeValue(int dataTypeCode, std::u16string_view value, std::size_t count);

}  // namespace kvb::sim
