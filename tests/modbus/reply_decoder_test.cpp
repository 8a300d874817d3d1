/*
 * Tests DecodeReadReply, which turns the data of a function-3 read reply lying in the receive
 * buffer into display text chosen by the register type code. It also tests DecodeText, which maps
 * Windows-1250 bytes to UTF-16. WORD and INT come out as unsigned and signed decimal, and HEX with
 * a $ prefix and at least two digits. REAL and PREC come out as a single-precision value with a
 * decimal comma and 2 or 10 places, and TEXT runs up to a NUL or the byte count. Further tests
 * cover a byte count past the buffer, replies shorter than the header, odd byte counts, and
 * control bytes, which become U+FFFD.
 */
#include "modbus/reply_decoder.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/modbus/frame_bytes.h"
#include "regmap/register_model.h"
#include "serial/serial_link.h"

namespace kvb {
namespace {

using test::Bytes;

// The reply as it lies in the zeroed 128-byte reply buffer.
std::array<std::uint8_t, kSerialBufferSize> InBuffer(const Bytes& reply) {
    // The reply must be at most kSerialBufferSize bytes long. Every byte after it stays zero, so a
    // decoder that reads past the reply's data finds zeros.
    std::array<std::uint8_t, kSerialBufferSize> buffer{};
    std::copy(reply.begin(), reply.end(), buffer.begin());
    return buffer;
}

// typeCode is held as int and narrowed to uint8_t at the call, so the table can also carry a bare
// code such as 3; text is the expected UTF-16 result.
struct DecodeCase {
    const char* label;
    int typeCode;
    Bytes reply;
    std::u16string text;
};

// Names the case in test listings.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.label; }

class DecodeTable : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, GivesTheValueText) {
    const DecodeCase& c = GetParam();
    const auto buffer = InBuffer(c.reply);
    // The whole buffer is passed with no length, so the decoder must take the data length from the
    // reply's byte count at offset 2.
    EXPECT_EQ(DecodeReadReply(static_cast<std::uint8_t>(c.typeCode), buffer), c.text);
}

// REAL 00 00 3F C0 giving 1,50 shows the low register comes first, while text_not_swapped shows
// that TEXT bytes keep their order. text_to_nul stops at the NUL although the count says 4, and
// text_to_count stops after the 2 counted bytes although a third follows. kTypeNone and the raw
// code 3 both give an empty string.
INSTANTIATE_TEST_SUITE_P(
    AllTypes, DecodeTable,
    testing::Values(DecodeCase{"word", kTypeWord, {0x01, 0x03, 0x02, 0x00, 0x2A, 0x39, 0x9B}, u"42"},
                    DecodeCase{"word_high", kTypeWord, {0x01, 0x03, 0x02, 0xFF, 0xFE}, u"65534"},
                    DecodeCase{"int_negative", kTypeInt, {0x01, 0x03, 0x02, 0xFF, 0xFE}, u"-2"},
                    DecodeCase{"int_lowest", kTypeInt, {0x01, 0x03, 0x02, 0x80, 0x00}, u"-32768"},
                    DecodeCase{"hex", kTypeHex, {0x01, 0x03, 0x02, 0xFF, 0xFE}, u"$FFFE"},
                    DecodeCase{"hex_two_digits", kTypeHex, {0x01, 0x03, 0x02, 0x00, 0x2A}, u"$2A"},
                    DecodeCase{"hex_zero", kTypeHex, {0x01, 0x03, 0x02, 0x00, 0x00}, u"$00"},
                    DecodeCase{"real", kTypeReal, {0x01, 0x03, 0x04, 0x00, 0x00, 0x3F, 0xC0}, u"1,50"},
                    DecodeCase{"real_negative", kTypeReal, {0x01, 0x03, 0x04, 0x00, 0x00, 0xC0, 0x20}, u"-2,50"},
                    DecodeCase{"prec", kTypePrec, {0x01, 0x03, 0x04, 0x00, 0x00, 0x3F, 0xC0}, u"1,5000000000"},
                    DecodeCase{"text_to_nul", kTypeText, {0x01, 0x03, 0x04, 0x41, 0x42, 0x00, 0x43, 0x0F, 0xEA}, u"AB"},
                    DecodeCase{"text_to_count", kTypeText, {0x01, 0x03, 0x02, 0x41, 0x42, 0x43}, u"AB"},
                    DecodeCase{"text_windows_1250", kTypeText, {0x01, 0x03, 0x04, 0xB9, 0x9C, 0xA3, 0xBF}, u"\u0105\u015B\u0141\u017C"},
                    DecodeCase{"text_not_swapped", kTypeText, {0x01, 0x03, 0x02, 0x4B, 0x56}, u"KV"},
                    DecodeCase{"unknown_type", kTypeNone, {0x01, 0x03, 0x02, 0x00, 0x2A}, u""},
                    DecodeCase{"bit_type", 3, {0x01, 0x03, 0x02, 0x00, 0x2A}, u""}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.label); });

TEST(DecodeText, StopsAtTheEndOfTheBytesGiven) {
    const Bytes data = {0x41, 0x42, 0x43};
    // A limit of 200 past a 3-byte input still yields only the 3 bytes, so the limit can only
    // shorten the text.
    EXPECT_EQ(DecodeText(data, 200), u"ABC");
    EXPECT_EQ(DecodeText(data, 2), u"AB");
    EXPECT_EQ(DecodeText(data, 0), u"");
}

// A device's text must not forge log lines or columns, nor steer a terminal.
TEST(DecodeText, ControlCharactersShowAsReplacement) {
    struct Case {
        Bytes data;
        std::u16string text;
    };
    const Case cases[] = {
        {{'A', '\t', 'B'}, u"A\uFFFDB"},
        {{'1', '\n', '2', '\r'}, u"1\uFFFD2\uFFFD"},
        {{0x1B, '[', '2', 'J'}, u"\uFFFD[2J"},
        {{0x01, 0x1F, 0x7F}, u"\uFFFD\uFFFD\uFFFD"},
        // The bytes Windows-1250 leaves undefined decode to C1 controls (0x81 ...), 0x85 would be NEL.
        {{0x81, 0x83, 0x88, 0x90, 0x98}, std::u16string(5, u'\uFFFD')},
        // Printable neighbours stay: space, tilde, euro, no-break space.
        {{' ', '~', 0x80, 0xA0}, u" ~\u20AC\u00A0"},
    };
    // Each whole array is decoded, so every control byte in it reaches the mapping.
    for (const Case& c : cases) EXPECT_EQ(DecodeText(c.data, c.data.size()), c.text);
}

// Whatever the reply says about its length, only the reply buffer is read.
TEST(DecodeReadReply, ByteCountPastTheBufferStaysInside) {
    // A full 128-byte reply whose byte count 0xFF claims 255 data bytes, far past the buffer.
    Bytes reply(kSerialBufferSize, 0x41);
    reply[0] = 0x01;
    reply[1] = 0x03;
    reply[2] = 0xFF;
    const auto buffer = InBuffer(reply);
    // TEXT yields the 125 'A' bytes after the 3-byte header and stops at the buffer end, with no
    // NUL to end it sooner.
    EXPECT_EQ(DecodeReadReply(kTypeText, buffer), std::u16string(kSerialBufferSize - 3, u'A'));
    // WORD reads only the first register: 0x4141 is 16705.
    EXPECT_EQ(DecodeReadReply(kTypeWord, buffer), u"16705");
    EXPECT_EQ(DecodeReadReply(kTypePrec, buffer).substr(0, 3), u"12,");  // 0x41414141 is about 12.08
}

TEST(DecodeReadReply, ShortRepliesReadAsZeros) {
    // Sizes 0 to 4 cover no bytes, part of the header, and a header with half a register, passed
    // unpadded. The missing bytes read as zero, so WORD gives 0, TEXT gives nothing and REAL gives
    // 0,00.
    for (std::size_t size = 0; size <= 4; ++size) {
        const Bytes reply(size, 0);
        EXPECT_EQ(DecodeReadReply(kTypeWord, reply), u"0") << size;
        EXPECT_EQ(DecodeReadReply(kTypeText, reply), u"") << size;
        EXPECT_EQ(DecodeReadReply(kTypeReal, reply), u"0,00") << size;
    }
}

// An odd byte count leaves the last byte unswapped, as the word swap does.
TEST(DecodeReadReply, OddByteCountSwapsWholeWordsOnly) {
    // Count 3 holds one whole word, 12 34, which is swapped and reads as $1234; the third data
    // byte is left alone.
    const auto buffer = InBuffer({0x01, 0x03, 0x03, 0x12, 0x34, 0x56, 0x78});
    EXPECT_EQ(DecodeReadReply(kTypeHex, buffer), u"$1234");
    const auto single = InBuffer({0x01, 0x03, 0x01, 0x12, 0x34});
    // Count 1 holds no whole word, so 12 34 stay unswapped and come out as $3412.
    EXPECT_EQ(DecodeReadReply(kTypeHex, single), u"$3412");
}

}  // namespace
}  // namespace kvb
