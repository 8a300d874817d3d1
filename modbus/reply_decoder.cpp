#include "modbus/reply_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "modbus/frame.h"
#include "regmap/number_text.h"
#include "regmap/register_model.h"
#include "regmap/text_codec.h"

namespace kvb {

namespace {

constexpr std::size_t kDataOffset = 3;
constexpr std::size_t kMaxReply = 256;  // a byte count is 8 bits; the copy below never runs short

// The data registers in host order. The swap covers the byte count but never passes the end of
// the received buffer; what lies beyond stays zero, as it does in the zeroed reply buffer.
struct HostRegisters {
    std::uint8_t bytes[kMaxReply] = {};

    explicit HostRegisters(std::span<const std::uint8_t> reply) {
        if (reply.size() <= kDataOffset) return;
        const std::size_t available = std::min(reply.size() - kDataOffset, sizeof bytes);
        std::memcpy(bytes, reply.data() + kDataOffset, available);
        const std::size_t byteCount = reply[2];
        SwapWordBytes(bytes, static_cast<std::uint16_t>(std::min(byteCount, available)));
    }

    std::uint16_t Word(std::size_t index) const {
        return static_cast<std::uint16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
    }

    // Two registers as one single-precision number, the first holding the low 16 bits.
    float Real() const { return std::bit_cast<float>(static_cast<std::uint32_t>(Word(0) | (Word(1) << 16))); }
};

}  // namespace

namespace {

// C0, DEL and C1 (the code page's undefined bytes): a device's text must not break or add lines
// in the log pane, the saved log or a terminal.
bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::u16string DecodeText(std::span<const std::uint8_t> data, std::size_t count) {
    const std::size_t limit = std::min(count, data.size());
    std::u16string text;
    for (std::size_t i = 0; i < limit && data[i] != 0; ++i) {
        const char16_t c = Cp1250ToUtf16(data[i]);
        text += IsControl(c) ? u'\uFFFD' : c;
    }
    return text;
}

std::u16string DecodeReadReply(std::uint8_t typeCode, std::span<const std::uint8_t> reply) {
    if (typeCode == kTypeText) {
        if (reply.size() <= kDataOffset) return {};
        return DecodeText(reply.subspan(kDataOffset), reply[2]);
    }
    const HostRegisters data(reply);
    switch (typeCode) {
        case kTypeWord:
            return DecimalText(data.Word(0));
        case kTypeInt:
            return DecimalText(static_cast<std::int16_t>(data.Word(0)));
        case kTypeHex:
            return HexValueText(data.Word(0), 2);
        case kTypeReal:
            return FormatReal(data.Real(), 2);
        case kTypePrec:
            return FormatReal(data.Real(), 10);
        default:
            return {};
    }
}

}  // namespace kvb
