/*
 * Turns a register's value text into a Reading according to its data type. An empty text means the
 * read failed. WORD, INT, REAL and PREC go through ParseRealText, HEX through HexNumber, and any
 * text that does not convert is kept as text.
 */
#include "record/reading_of_register.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "regmap/errors.h"
#include "regmap/number_text.h"
#include "regmap/text_codec.h"

namespace kvb {

namespace {

// "$" and up to 16 hexadecimal digits, unsigned: a HEX register spans up to four words.
std::optional<double> HexNumber(const std::string& text) {
    if (text.size() < 2 || text.front() != '$') return std::nullopt;
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    // Base 16 accepts both letter cases and no sign, so "$1F" gives 31 while "$-1", trailing
    // characters, or more than 64 bits give nothing.
    const auto result = std::from_chars(text.data() + 1, end, value, 16);
    if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
    // Values above 2^53 are rounded by the conversion to double.
    return static_cast<double>(value);
}

std::optional<double> DecimalNumber(std::u16string_view text) {
    try {
        return ParseRealText(text);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

}  // namespace

Reading ReadingOfRegister(const RegisterDescriptor& desc) { return ReadingOfValue(desc, desc.Value); }

Reading ReadingOfValue(const RegisterDescriptor& desc, const std::u16string& value) {
    if (value.empty()) return std::monostate{};
    std::string text = Utf16ToUtf8(value);
    std::optional<double> number;
    switch (DataTypeCodeOf(desc.DataType)) {
        case kTypeWord:
        case kTypeInt:
        case kTypeReal:
        case kTypePrec:
            // Decimal types are parsed from the UTF-16 value, and HEX from its UTF-8 copy.
            number = DecimalNumber(value);
            break;
        case kTypeHex:
            number = HexNumber(text);
            break;
        default:
            break;
    }
    if (number) return *number;
    return text;
}

RecordedRegister RecordedRegisterOf(const RegisterDescriptor& desc) {
    return {Utf16ToUtf8(desc.Name), Utf16ToUtf8(desc.Address)};
}

}  // namespace kvb
