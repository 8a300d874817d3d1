/*
 * Reads and writes the tagged texts of the map format. ReadTaggedText dispatches on the tag byte
 * and decodes with the text codec. AppendTaggedText measures the per-unit UTF-8 form once and uses
 * that length to pick the tag.
 */
#include "regmap/tagged_text.h"

#include "regmap/text_codec.h"

namespace kvb {
namespace {

enum TextTag : std::uint8_t {
    kTagShortAnsi = 6,
    kTagLongAnsi = 12,
    kTagUtf16 = 18,
    kTagUtf8 = 20,
};

std::string_view Chars(const unsigned char* bytes, std::size_t count) {
    return {reinterpret_cast<const char*>(bytes), count};
}

}  // namespace

std::u16string ReadTaggedText(ByteReader& in) {
    switch (in.U8()) {
        case kTagShortAnsi: {
            const std::uint8_t count = in.U8();
            // A count of at most 255 bytes; ASCII bytes decode to themselves.
            return Cp1250ToUtf16(Chars(in.Take(count), count));
        }
        case kTagLongAnsi: {
            const std::uint32_t count = in.U32();
            return Cp1250ToUtf16(Chars(in.Take(count), count));
        }
        case kTagUtf16: {
            const std::uint32_t units = in.U32();
            const unsigned char* bytes = in.Take(2ULL * units);
            std::u16string text(units, u'\0');
            for (std::size_t i = 0; i < units; ++i)
                text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
            return text;
        }
        case kTagUtf8: {
            const std::uint32_t count = in.U32();
            std::u16string text;
            // A decoding failure clears any partial result, so the reader still moves past all
            // `count` bytes.
            if (!Utf8ToUtf16(Chars(in.Take(count), count), text)) text.clear();
            return text;
        }
        default:
            throw MapLoadError("Invalid property value");
    }
}

void AppendTaggedText(std::string& out, std::u16string_view text) {
    const std::size_t units = text.size();
    // Each UTF-16 unit on its own, so a length in bytes never depends on surrogate pairing.
    const std::string utf8 = Utf16ToUtf8Units(text);
    // UTF-16 wins ties. For "é" both forms take 2 bytes, so tag 18 is written; "aé" takes 3 UTF-8
    // bytes against 4 UTF-16 bytes, so it gets tag 20.
    if (utf8.size() >= 2 * units) {
        AppendU8(out, kTagUtf16);
        AppendU32(out, static_cast<std::uint32_t>(units));
        AppendUnits(out, text);
    } else if (utf8.size() != units) {
        AppendU8(out, kTagUtf8);
        AppendU32(out, static_cast<std::uint32_t>(utf8.size()));
        out += utf8;
    } else if (units <= 255) {
        // Every unit is below U+0080: its UTF-8 form is the ASCII text itself.
        AppendU8(out, kTagShortAnsi);
        AppendU8(out, static_cast<std::uint8_t>(units));
        out += utf8;
    } else {
        AppendU8(out, kTagLongAnsi);
        AppendU32(out, static_cast<std::uint32_t>(units));
        out += utf8;
    }
}

}  // namespace kvb
