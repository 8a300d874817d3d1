#pragma once
// How numbers are read from and written to texts. Integers: decimal, or hexadecimal after "$",
// "x", "X", "0x" or "0X". Real numbers: the decimal separator is ',' for the whole program.
#include <cstdint>
#include <string>
#include <string_view>

namespace kvb {

// Throws ConversionError("'<text>' is not a valid integer value").
std::int32_t ParseIntegerText(std::u16string_view text);

// Like ParseIntegerText, but reports failure instead of throwing.
bool TryParseIntegerText(std::u16string_view text, std::int32_t& value);

// Leading and trailing blanks allowed, optional sign, digits with an optional ',' fraction,
// optional exponent. Throws ConversionError("'<text>' is not a valid floating point value").
double ParseRealText(std::u16string_view text);

// Fixed notation with `decimals` digits after ',' and at least one integer digit ("0,00").
std::u16string FormatReal(double value, int decimals);

// "$" followed by upper-case hexadecimal digits, zero-padded to at least `minDigits`.
std::u16string HexValueText(std::uint32_t value, int minDigits);

std::u16string DecimalText(long long value);

// "%s" in `pattern` replaced by `text` (UTF-8 result).
std::string FormatMessage(std::string_view pattern, std::u16string_view text);

}  // namespace kvb
