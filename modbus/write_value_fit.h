#pragma once
// Whether a value typed for a write fits its register, checked before any request is built: a
// value that does not fit is refused (ConversionError with a Polish message), never cut down.
#include <cstdint>
#include <string_view>

namespace kvb {

// The integer of a write by function 6 (one register) or of an integer type by function 16.
// WORD 0..65535, INT -32768..32767, HEX 16 bits per register (two registers take any 32-bit
// number); a type without a range of its own, sent by function 6, takes what 16 bits hold
// either signed or unsigned.
std::int32_t FittingInteger(std::u16string_view value, int typeCode, int regCount);

// A TEXT write: every character in Windows-1250, and at most `byteCount` of them.
void CheckTextFits(std::u16string_view value, std::size_t byteCount);

}  // namespace kvb
