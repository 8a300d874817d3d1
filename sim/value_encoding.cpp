/*
 * Turns a value's text into exactly `count` zeroed registers and lets the data-type code pick an
 * encoder. Integers fill one register, reals two, and text two bytes per register. Each encoder
 * writes only the registers that exist. A text that fails to parse leaves the zeros, so the caller
 * always gets the requested length.
 */
#include "sim/value_encoding.h"

#include <bit>

#include "regmap/errors.h"
#include "regmap/number_text.h"
#include "regmap/register_model.h"
#include "regmap/text_codec.h"

namespace kvb::sim {
namespace {

void EncodeInteger(std::u16string_view value, std::vector<std::uint16_t>& registers) {
    std::int32_t number = 0;
    // The parsed 32-bit number is cut to its low 16 bits: 70000 (0x11170) stores 0x1170, and -1
    // stores 0xFFFF; with count 0 nothing is written.
    if (!registers.empty() && TryParseIntegerText(value, number))
        registers[0] = static_cast<std::uint16_t>(number);
}

void EncodeReal(std::u16string_view value, std::vector<std::uint16_t>& registers) {
    float number = 0;
    try {
        number = static_cast<float>(ParseRealText(value));
    } catch (const ConversionError&) {
        return;
    }
    // The float's raw bits: 1.0f is 0x3F800000, so the first register gets 0x0000 and the second
    // 0x3F80.
    const auto bits = std::bit_cast<std::uint32_t>(number);
    if (registers.size() > 0) registers[0] = static_cast<std::uint16_t>(bits);
    if (registers.size() > 1) registers[1] = static_cast<std::uint16_t>(bits >> 16);
}

void EncodeText(std::u16string_view value, std::vector<std::uint16_t>& registers) {
    // A shorter text ends with NUL; one that fills the registers exactly needs none, since a
    // reader stops at the byte count anyway, so no character is given up for it.
    const std::size_t room = registers.size() * 2;
    for (std::size_t i = 0; i < value.size() && i < room; ++i) {
        const std::uint8_t byte = Utf16ToCp1250(value[i]);
        // A zero byte from the conversion stops the copy early; the zeros already in the registers
        // then end the text.
        if (byte == 0) break;
        // Bytes b0 and b1 become (b0 << 8) | b1 in one register; the OR depends on the registers
        // starting at zero.
        registers[i / 2] |= static_cast<std::uint16_t>(i % 2 == 0 ? byte << 8 : byte);
    }
}

}  // namespace

std::vector<std::uint16_t> EncodeValue(int dataTypeCode, std::u16string_view value, std::size_t count) {
    std::vector<std::uint16_t> registers(count, 0);
    switch (dataTypeCode) {
    case kTypeWord:
    case kTypeInt:
    case kTypeHex:
        EncodeInteger(value, registers);
        break;
    case kTypeReal:
    case kTypePrec:
        EncodeReal(value, registers);
        break;
    case kTypeText:
        EncodeText(value, registers);
        break;
    default:
        break;
    }
    return registers;
}

}  // namespace kvb::sim
