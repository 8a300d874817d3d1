/*
 * Converts between UTF-16, UTF-8 and Windows-1250. The private helpers encode one code point to
 * UTF-8 or UTF-16 and decode one UTF-8 sequence. The public functions loop over their input with
 * them, differing only in how they treat surrogates and malformed bytes. A 128-entry table covers
 * the code page's upper half in both directions.
 */
#include "regmap/text_codec.h"

#include <array>

namespace kvb {
namespace {

// Windows-1250, bytes 0x80 to 0xFF. The five bytes the code page leaves undefined map to the
// C1 control of the same number, as the platform's converter does.
constexpr std::array<char16_t, 128> kCp1250High = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// For example, U+00E9 gives 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one sequence at `pos`; returns the number of bytes, or 0 when malformed.
std::size_t DecodeOne(std::string_view bytes, std::size_t pos, char32_t& cp) {
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    std::size_t length;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    // The length is checked before any continuation byte is read, so a sequence cut off at the end
    // is reported as malformed rather than read past the view.
    if (pos + length > bytes.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[pos + i]);
        if (!IsContinuation(next)) return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    // Four bytes can carry up to 21 bits, so values above the Unicode range are refused here.
    if (cp > 0x10FFFF) return 0;
    return length;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // For example, U+1F600 minus 0x10000 is 0xF600. Its top bits give 0xD83D and its low ten
        // bits give 0xDE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

}  // namespace

std::string Utf16ToUtf8Units(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    // Every unit is below 0x10000, so each one takes at most 3 bytes and the 4-byte branch is
    // never used.
    for (char16_t unit : text) AppendUtf8(out, unit);
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // Only a high surrogate directly followed by a low one is combined. A lone surrogate of
        // either kind is encoded as a 3-byte sequence.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

bool Utf8ToUtf16(std::string_view bytes, std::u16string& out) {
    out.clear();
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeOne(bytes, pos, cp);
        // `out` keeps the units decoded so far.
        if (length == 0) return false;
        AppendUtf16(out, cp);
        pos += length;
    }
    return true;
}

std::u16string Utf8ToUtf16Lenient(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeOne(bytes, pos, cp);
        // Only the lead byte is skipped, so each byte left behind gets its own replacement. A
        // truncated E2 82 at the end, for example, gives two U+FFFD.
        if (length == 0) {
            out += u'\uFFFD';
            ++pos;
        } else {
            AppendUtf16(out, cp);
            pos += length;
        }
    }
    return out;
}

char16_t Cp1250ToUtf16(std::uint8_t byte) {
    // Bytes 0x80 to 0xFF index the table at byte minus 0x80.
    return byte < 0x80 ? static_cast<char16_t>(byte) : kCp1250High[byte - 0x80];
}

std::u16string Cp1250ToUtf16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (char c : bytes) out += Cp1250ToUtf16(static_cast<std::uint8_t>(c));
    return out;
}

std::uint8_t Utf16ToCp1250(char16_t unit) {
    if (unit < 0x80) return static_cast<std::uint8_t>(unit);
    // This is a linear search that takes the first matching entry. The '?' result cannot be told
    // apart from a real question mark.
    for (std::size_t i = 0; i < kCp1250High.size(); ++i)
        if (kCp1250High[i] == unit) return static_cast<std::uint8_t>(0x80 + i);
    return '?';
}

}  // namespace kvb
