/*
 * Checks the text codecs: a byte-by-byte mapping between code page 1250 and UTF-16 in both
 * directions, UTF-16 to UTF-8 in two forms, and strict and lenient UTF-8 decoding. Utf16ToUtf8
 * joins a proper surrogate pair into one four-byte sequence, while Utf16ToUtf8Units writes every
 * unit alone as three bytes. On bad input the strict decoder returns false and leaves only what it
 * decoded before the bad byte. The lenient decoder instead puts U+FFFD in place of each byte it
 * rejects and goes on.
 */
#include "regmap/text_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace kvb {
namespace {

// One byte and the UTF-16 unit it must map to; both directions are tested.
struct Cp1250Pair {
    std::uint8_t byte;
    char16_t unit;
};

// Taken from /usr/bin/python3's cp1250 codec: the Polish letters and a spread of the rest.
const Cp1250Pair kCp1250Samples[] = {
    {0xA5, u'\u0104'}, {0xC6, u'\u0106'}, {0xCA, u'\u0118'}, {0xA3, u'\u0141'}, {0xD1, u'\u0143'},
    {0xD3, u'\u00D3'}, {0x8C, u'\u015A'}, {0x8F, u'\u0179'}, {0xAF, u'\u017B'}, {0xB9, u'\u0105'},
    {0xE6, u'\u0107'}, {0xEA, u'\u0119'}, {0xB3, u'\u0142'}, {0xF1, u'\u0144'}, {0xF3, u'\u00F3'},
    {0x9C, u'\u015B'}, {0x9F, u'\u017A'}, {0xBF, u'\u017C'}, {0x80, u'\u20AC'}, {0x82, u'\u201A'},
    {0x84, u'\u201E'}, {0x85, u'\u2026'}, {0x89, u'\u2030'}, {0x8A, u'\u0160'}, {0x99, u'\u2122'},
    {0xA0, u'\u00A0'}, {0xA1, u'\u02C7'}, {0xA2, u'\u02D8'}, {0xA6, u'\u00A6'}, {0xAD, u'\u00AD'},
    {0xB5, u'\u00B5'}, {0xDF, u'\u00DF'}, {0xE1, u'\u00E1'}, {0xF7, u'\u00F7'}, {0xFF, u'\u02D9'},
    {0x41, u'A'},      {0x00, u'\0'},     {0x7F, u'\u007F'},
};

// Each pair must decode to its unit and encode back to its byte.
TEST(Cp1250, AgreesWithPythonsCodec) {
    for (const Cp1250Pair& pair : kCp1250Samples) {
        EXPECT_EQ(Cp1250ToUtf16(pair.byte), pair.unit) << std::hex << int(pair.byte);
        EXPECT_EQ(Utf16ToCp1250(pair.unit), pair.byte) << std::hex << int(pair.unit);
    }
}

// Bytes with no assigned character map to the unit of the same number and back, so every byte
// keeps a distinct unit.
TEST(Cp1250, UndefinedBytesBecomeTheirC1Controls) {
    for (std::uint8_t byte : {0x81, 0x83, 0x88, 0x90, 0x98}) {
        EXPECT_EQ(Cp1250ToUtf16(byte), char16_t(byte));
        EXPECT_EQ(Utf16ToCp1250(char16_t(byte)), byte);
    }
}

// All 256 bytes must survive a decode and encode, including 0.
TEST(Cp1250, EveryByteRoundTrips) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        EXPECT_EQ(Utf16ToCp1250(Cp1250ToUtf16(static_cast<std::uint8_t>(byte))), byte);
        all += static_cast<char>(byte);
    }
    // Decoding the whole string gives one unit per byte, with an embedded NUL kept and matching
    // the single-byte results.
    const std::u16string decoded = Cp1250ToUtf16(all);
    ASSERT_EQ(decoded.size(), 256U);
    for (int byte = 0; byte < 256; ++byte) EXPECT_EQ(decoded[byte], Cp1250ToUtf16(static_cast<std::uint8_t>(byte)));
}

// A unit with no byte in the code page becomes '?': U+0080 is among them because byte 0x80 maps to
// another unit, and so are lone surrogate halves.
TEST(Cp1250, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    for (char16_t unit : {u'Ж', u'ñ', u'\u0080', u'\uFFFD', u'\xD83D', u'\xDE00'})
        EXPECT_EQ(Utf16ToCp1250(unit), '?') << std::hex << int(unit);
}

TEST(Utf8, FromUtf16) {
    EXPECT_EQ(Utf16ToUtf8(u""), "");
    EXPECT_EQ(Utf16ToUtf8(u"zażółć"), "za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87");
    EXPECT_EQ(Utf16ToUtf8(u"€"), "\xE2\x82\xAC");
    EXPECT_EQ(Utf16ToUtf8(u"😀"), "\xF0\x9F\x98\x80");
    // The length is passed explicitly so the NUL stays in both strings.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(u"\0", 1)), std::string("\0", 1));
    // Lone surrogates (and a pair in the wrong order) go unit by unit.
    EXPECT_EQ(Utf16ToUtf8(u"\xD83D"), "\xED\xA0\xBD");
    // A low surrogate followed by a high one is not a pair, so each becomes its own three-byte
    // sequence.
    EXPECT_EQ(Utf16ToUtf8(u"\xDE00\xD83D"), "\xED\xB8\x80\xED\xA0\xBD");
    EXPECT_EQ(Utf16ToUtf8(u"a\xD83D" u"b"), "a\xED\xA0\xBD" "b");
}

TEST(Utf8, UnitByUnitForMapFiles) {
    EXPECT_EQ(Utf16ToUtf8Units(u"Łódź"), Utf16ToUtf8(u"Łódź"));
    // The emoji's two surrogates are written apart as six bytes, not the four-byte form, and
    // Utf8ToUtf16 reads them back as the same two units, a lone surrogate included.
    EXPECT_EQ(Utf16ToUtf8Units(u"😀"), "\xED\xA0\xBD\xED\xB8\x80");
    std::u16string back;
    ASSERT_TRUE(Utf8ToUtf16(Utf16ToUtf8Units(u"a😀\xD83D"), back));
    EXPECT_EQ(back, u"a😀\xD83D");
}

TEST(Utf8, ToUtf16) {
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87", u"zażółć"},
        {"\xE2\x82\xAC", u"€"},
        {"\xF0\x9F\x98\x80", u"😀"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        // Prefilled to show that a successful decode replaces out rather than appending to it.
        std::u16string out = u"left over";
        EXPECT_TRUE(Utf8ToUtf16(c.bytes, out)) << c.bytes;
        EXPECT_EQ(out, c.text) << c.bytes;
        EXPECT_EQ(Utf8ToUtf16Lenient(c.bytes), c.text) << c.bytes;
    }
}

TEST(Utf8, MalformedInput) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string decodedBefore;  // what the strict decoder leaves in `out`
        std::u16string lenient;
    };
    // Lenient output has one U+FFFD per rejected byte: the five-byte lead yields five, the cut
    // "\xE2\x82" two, and a byte that merely breaks a sequence, such as '(', is kept as itself.
    const Case cases[] = {
        {"lone continuation byte", "a\x80" "b", u"a", u"a\uFFFD" "b"},
        {"invalid lead byte", "\xFF", u"", u"\uFFFD"},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", u"", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"sequence cut at the end", "ab\xC3", u"ab", u"ab\uFFFD"},
        {"three-byte sequence cut", "\xE2\x82", u"", u"\uFFFD\uFFFD"},
        {"wrong continuation", "\xC3(", u"", u"\uFFFD("},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"good text after a bad byte", "\xC5\xBC\xFE\xC5\x82", u"ż", u"ż\uFFFDł"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string out;
        EXPECT_FALSE(Utf8ToUtf16(c.bytes, out));
        EXPECT_EQ(out, c.decodedBefore);
        EXPECT_EQ(Utf8ToUtf16Lenient(c.bytes), c.lenient);
    }
}

}  // namespace
}  // namespace kvb
