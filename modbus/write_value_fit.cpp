#include "modbus/write_value_fit.h"

#include <string>

#include "regmap/errors.h"
#include "regmap/number_text.h"
#include "regmap/register_model.h"
#include "regmap/text_codec.h"

namespace kvb {
namespace {

struct IntegerRange {
    std::int64_t low;
    std::int64_t high;
    const char* where;  // the register as the message names it
    bool hex;           // whether the ends are shown as HEX values
};

constexpr IntegerRange kWordRange{0, 0xFFFF, "rejestrze WORD", false};
constexpr IntegerRange kIntRange{-0x8000, 0x7FFF, "rejestrze INT", false};
constexpr IntegerRange kHexRange{0, 0xFFFF, "rejestrze HEX", true};
constexpr IntegerRange kRegisterRange{-0x8000, 0xFFFF, "16-bitowym rejestrze", false};

// None: the value goes out whole (32 bits in two registers, or a type with a payload of its own).
const IntegerRange* RangeOf(int typeCode, int regCount) {
    switch (typeCode) {
        case kTypeWord:
            return &kWordRange;
        case kTypeInt:
            return &kIntRange;
        case kTypeHex:
            return regCount >= 2 ? nullptr : &kHexRange;
        default:
            return regCount == 1 ? &kRegisterRange : nullptr;
    }
}

std::string EndText(const IntegerRange& range, std::int64_t end) {
    return Utf16ToUtf8(range.hex ? HexValueText(static_cast<std::uint32_t>(end), 4) : DecimalText(end));
}

// The character at `i`, a surrogate pair whole.
std::u16string_view CharacterAt(std::u16string_view text, std::size_t i) {
    const bool pair = text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                      text[i + 1] < 0xE000;
    return text.substr(i, pair ? 2 : 1);
}

}  // namespace

std::int32_t FittingInteger(std::u16string_view value, int typeCode, int regCount) {
    const std::int32_t number = ParseIntegerText(value);
    const IntegerRange* range = RangeOf(typeCode, regCount);
    if (range != nullptr && (number < range->low || number > range->high))
        throw ConversionError(FormatMessage("Wartość '%s' nie mieści się w ", value) + range->where +
                              "; dozwolone od " + EndText(*range, range->low) + " do " + EndText(*range, range->high));
    return number;
}

void CheckTextFits(std::u16string_view value, std::size_t byteCount) {
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (Utf16ToCp1250(value[i]) == '?' && value[i] != u'?')
            throw ConversionError(FormatMessage("Znak '%s' ", CharacterAt(value, i)) +
                                  FormatMessage("tekstu '%s' nie istnieje w kodowaniu Windows-1250", value));
    }
    // One byte per character in Windows-1250.
    if (value.size() > byteCount)
        throw ConversionError(FormatMessage("Tekst '%s' jest za długi; limit znaków rejestru: ", value) +
                              std::to_string(byteCount));
}

}  // namespace kvb
