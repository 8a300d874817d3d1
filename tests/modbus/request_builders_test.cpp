/*
 * Tests the builders that fill a RequestFrame from a slave text and a register node's texts: read
 * (function 3), single write (6), multiple write (16) and diagnostics (8), plus SlaveAddressOf.
 * Integers may be decimal or hex with $ or 0x, and reals use a decimal comma. Each test starts
 * from the fixture's 0xAA pattern, builds a frame, and compares its bytes, FrameLength, RegCount
 * and TypeCode, checking the CRC through CheckCrc. Texts that do not parse throw ConversionError
 * quoting the text. Values outside their register's range, and multiple writes over 13 registers,
 * are refused before any byte of the frame changes.
 */
#include "modbus/request_builders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "regmap/errors.h"
#include "regmap/text_codec.h"

namespace kvb {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Copies only the first FrameLength bytes, so pattern bytes past the frame are not compared.
Bytes FrameBytes(const RequestFrame& frame) { return Bytes(frame.Bytes, frame.Bytes + frame.FrameLength); }

// For a function-16 frame: the data follows slave, function, address, count and byte count at
// offset 7, and Bytes[6] gives its length.
Bytes DataArea(const RequestFrame& frame) {
    return Bytes(frame.Bytes + 7, frame.Bytes + 7 + frame.Bytes[6]);
}

// Builds a node from the descriptor texts, with access RW and name R unless a name is given; the
// builders convert these texts themselves.
std::unique_ptr<RegisterNode> MakeRegister(std::u16string address, std::u16string dataType, std::u16string count,
                                           std::u16string value, std::u16string name = u"R") {
    auto node = std::make_unique<RegisterNode>();
    node->descriptor.Name = std::move(name);
    node->descriptor.Address = std::move(address);
    node->descriptor.DataType = std::move(dataType);
    node->descriptor.Count = std::move(count);
    node->descriptor.Access = u"RW";
    node->descriptor.Value = std::move(value);
    return node;
}

// The frame starts filled with a pattern so that untouched bytes show.
class RequestBuilders : public ::testing::Test {
protected:
    // FrameLength, RegCount and TypeCode get 0xAA too, so a builder that leaves one of them unset
    // is caught.
    void SetUp() override {
        std::memset(frame.Bytes, 0xAA, sizeof frame.Bytes);
        frame.FrameLength = 0xAA;
        frame.RegCount = 0xAA;
        frame.TypeCode = 0xAA;
    }

    RequestFrame frame;
};

// Selects which of the three node builders Build calls, so one table can mix them.
enum class Builder { Read, Single, Multiple };

// name labels the trace; the texts feed MakeRegister and the slave argument; expected is the whole
// frame including CRC.
struct BuildCase {
    const char* name;
    Builder builder;
    std::u16string slave, address, dataType, count, value;
    Bytes expected;
};

// Each enumerator has its own case, so every Builder value reaches one builder.
void Build(Builder builder, RequestFrame& frame, const RegisterNode& node, std::u16string_view slave) {
    switch (builder) {
        case Builder::Read: BuildReadRequest(frame, node, slave); break;
        case Builder::Single: BuildSingleWrite(frame, node, slave); break;
        case Builder::Multiple: BuildMultipleWrite(frame, node, slave); break;
    }
}

// The documented examples, then frames that pymodbus 3.0 builds for the same requests
// (see tests/modbus/reference_frames.py; the same table checks the CRC in frame_test.cpp).
std::vector<BuildCase> WholeFrameCases() {
    // Characters 1 to 13, each twice: 26 characters that fill the 26 data bytes of 13 registers as
    // 01 01 02 02 … 0D 0D.
    std::u16string thirteenRegisters;
    for (char16_t c = 1; c <= 13; ++c) thirteenRegisters += std::u16string(2, c);
    // Read and single write give 8-byte frames. Multiple write gives 9 + 2 × count, so 2 registers
    // give 13 bytes, 3 give 15 and 13 give 35. In the Łódź row the four letters take one
    // Windows-1250 byte each, and two zero bytes fill the third register.
    return {
        {"read example", Builder::Read, u"1", u"100", u"WORD", u"1", u"", {0x01, 0x03, 0x00, 0x64, 0x00, 0x01, 0xC5, 0xD5}},
        {"single write example", Builder::Single, u"1", u"10", u"WORD", u"1", u"1234", {0x01, 0x06, 0x00, 0x0A, 0x04, 0xD2, 0x2B, 0x55}},
        {"multiple write example", Builder::Multiple, u"1", u"16", u"REAL", u"2", u"1,5",
         {0x01, 0x10, 0x00, 0x10, 0x00, 0x02, 0x04, 0x00, 0x00, 0x3F, 0xC0, 0xE3, 0x03}},
        {"read 61 at $FFFF, slave 247", Builder::Read, u"247", u"$FFFF", u"INT", u"61", u"", {0xF7, 0x03, 0xFF, 0xFF, 0x00, 0x3D, 0x90, 0xA9}},
        {"read 2 at $1234, slave 0x11", Builder::Read, u"0x11", u"$1234", u"REAL", u"2", u"", {0x11, 0x03, 0x12, 0x34, 0x00, 0x02, 0x82, 0x2D}},
        {"single write -2, slave 255", Builder::Single, u"255", u"$0200", u"INT", u"1", u"-2", {0xFF, 0x06, 0x02, 0x00, 0xFF, 0xFE, 0x5D, 0xDC}},
        {"single write HEX $00FF, slave 0", Builder::Single, u"0", u"7", u"HEX", u"1", u"$00FF", {0x00, 0x06, 0x00, 0x07, 0x00, 0xFF, 0x79, 0x9A}},
        {"PREC -273,15, slave 5", Builder::Multiple, u"5", u"300", u"PREC", u"2", u"-273,15",
         {0x05, 0x10, 0x01, 0x2C, 0x00, 0x02, 0x04, 0x93, 0x33, 0xC3, 0x88, 0x64, 0x9F}},
        {"INT -1 in two registers", Builder::Multiple, u"1", u"40", u"INT", u"2", u"-1",
         {0x01, 0x10, 0x00, 0x28, 0x00, 0x02, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0xF1, 0x85}},
        {"TEXT AB in two registers", Builder::Multiple, u"1", u"$20", u"TEXT", u"2", u"AB",
         {0x01, 0x10, 0x00, 0x20, 0x00, 0x02, 0x04, 0x41, 0x42, 0x00, 0x00, 0x45, 0x9F}},
        {"TEXT with Polish letters", Builder::Multiple, u"1", u"$30", u"TEXT", u"3", u"Łódź",
         {0x01, 0x10, 0x00, 0x30, 0x00, 0x03, 0x06, 0xA3, 0xF3, 0x64, 0x9F, 0x00, 0x00, 0xD5, 0xE7}},
        {"13 registers fill the frame", Builder::Multiple, u"2", u"1000", u"TEXT", u"13", thirteenRegisters,
         {0x02, 0x10, 0x03, 0xE8, 0x00, 0x0D, 0x1A, 0x01, 0x01, 0x02, 0x02, 0x03, 0x03, 0x04, 0x04, 0x05, 0x05, 0x06,
          0x06, 0x07, 0x07, 0x08, 0x08, 0x09, 0x09, 0x0A, 0x0A, 0x0B, 0x0B, 0x0C, 0x0C, 0x0D, 0x0D, 0x4C, 0x04}},
    };
}

TEST_F(RequestBuilders, WholeFrames) {
    for (const BuildCase& c : WholeFrameCases()) {
        SCOPED_TRACE(c.name);
        // SetUp is rerun by hand so each row starts from the pattern and not from the previous
        // row's frame.
        SetUp();
        const auto node = MakeRegister(c.address, c.dataType, c.count, c.value);
        Build(c.builder, frame, *node, c.slave);
        EXPECT_THAT(FrameBytes(frame), ElementsAreArray(c.expected));
        // TypeCode follows the data type text, whichever function the frame uses.
        EXPECT_EQ(frame.TypeCode, DataTypeCodeOf(c.dataType));
    }
}

TEST_F(RequestBuilders, ReadTakesLow8BitsOfCountAndLow16OfAddress) {
    struct Case {
        std::u16string address, count;
        std::uint8_t addressHigh, addressLow, regCount;
    };
    // 300 is 0x12C, giving count 0x2C = 44; 65537 gives address 1; -1 gives FFFF; 256 gives count
    // 0; $1FF gives 0xFF.
    const Case cases[] = {
        {u"100", u"300", 0x00, 0x64, 44},
        {u"65537", u"65535", 0x00, 0x01, 0xFF},
        {u"-1", u"256", 0xFF, 0xFF, 0},
        {u"$ABCD", u"$1FF", 0xAB, 0xCD, 0xFF},
    };
    for (const Case& c : cases) {
        SetUp();
        // The lower-case type text still maps to kTypeWord.
        const auto node = MakeRegister(c.address, u"word", c.count, u"");
        BuildReadRequest(frame, *node, u"1");
        EXPECT_EQ(frame.Bytes[2], c.addressHigh);
        EXPECT_EQ(frame.Bytes[3], c.addressLow);
        EXPECT_EQ(frame.Bytes[4], 0) << "the count's high byte is always 0";
        EXPECT_EQ(frame.Bytes[5], c.regCount);
        EXPECT_EQ(frame.RegCount, c.regCount);
        EXPECT_EQ(frame.FrameLength, 8);
        EXPECT_EQ(frame.TypeCode, kTypeWord);
        EXPECT_TRUE(CheckCrc(frame.Bytes, frame.FrameLength));
    }
}

// Slave texts use the same integer parsing and keep only the low byte: 257 gives 1, 256 gives 0,
// -1 gives 255.
TEST(SlaveAddressOf, Low8BitsOfAnIntegerText) {
    EXPECT_EQ(SlaveAddressOf(u"1"), 1);
    EXPECT_EQ(SlaveAddressOf(u"0x11"), 17);
    EXPECT_EQ(SlaveAddressOf(u"$F7"), 247);
    EXPECT_EQ(SlaveAddressOf(u"257"), 1);
    EXPECT_EQ(SlaveAddressOf(u"256"), 0);
    EXPECT_EQ(SlaveAddressOf(u"-1"), 255);
}

TEST_F(RequestBuilders, UnconvertibleTextsNameThemselves) {
    struct Case {
        const char* name;
        Builder builder;
        std::u16string slave, address, dataType, count, value;
        std::string message;
    };
    // Each row breaks one text: slave, address, count or value. REAL and PREC values parse as
    // floating point, refusing a decimal point, an empty text and magnitudes beyond single
    // precision. Messages quote the text as UTF-8.
    const Case cases[] = {
        {"slave", Builder::Read, u"abc", u"1", u"WORD", u"1", u"", "'abc' is not a valid integer value"},
        {"empty slave", Builder::Single, u"", u"1", u"WORD", u"1", u"5", "'' is not a valid integer value"},
        {"address", Builder::Read, u"1", u"1O", u"WORD", u"1", u"", "'1O' is not a valid integer value"},
        {"count", Builder::Multiple, u"1", u"1", u"WORD", u"two", u"5", "'two' is not a valid integer value"},
        {"integer value", Builder::Multiple, u"1", u"1", u"HEX", u"2", u"FF", "'FF' is not a valid integer value"},
        {"real with a point", Builder::Multiple, u"1", u"1", u"REAL", u"2", u"1.5", "'1.5' is not a valid floating point value"},
        {"prec empty", Builder::Multiple, u"1", u"1", u"PREC", u"2", u"", "'' is not a valid floating point value"},
        {"real beyond single precision", Builder::Multiple, u"1", u"1", u"REAL", u"2", u"1e39",
         "'1e39' is not a valid floating point value"},
        {"negative real beyond single precision", Builder::Multiple, u"1", u"1", u"REAL", u"2", u"-3,5e38",
         "'-3,5e38' is not a valid floating point value"},
        // One register goes by function 6, which converts every value as an integer.
        {"real by single write", Builder::Single, u"1", u"1", u"REAL", u"1", u"1,5", "'1,5' is not a valid integer value"},
        {"Polish letters in the message", Builder::Single, u"1", u"1", u"WORD", u"1", u"żółw", "'żółw' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto node = MakeRegister(c.address, c.dataType, c.count, c.value);
        // Only ConversionError is caught; any other exception escapes and fails the test.
        try {
            Build(c.builder, frame, *node, c.slave);
            ADD_FAILURE() << "no error";
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST_F(RequestBuilders, SingleWriteSendsTheValueAsOneRegister) {
    struct Case {
        std::u16string dataType, value;
        std::uint8_t high, low;
    };
    // Function 6 carries one 16-bit register in bytes 4 and 5, high byte first: -2 becomes FF FE
    // and -32768 becomes 80 00.
    const Case cases[] = {{u"HEX", u"$00FF", 0x00, 0xFF}, {u"HEX", u"$FFFF", 0xFF, 0xFF}, {u"INT", u"-2", 0xFF, 0xFE},
                          {u"WORD", u"65535", 0xFF, 0xFF}, {u"INT", u"-32768", 0x80, 0x00},
                          // A type without a range of its own takes any 16-bit number, signed or not.
                          {u"REAL", u"-1", 0xFF, 0xFF}, {u"TEXT", u"65535", 0xFF, 0xFF}};
    for (const Case& c : cases) {
        const auto node = MakeRegister(u"1", c.dataType, u"1", c.value);
        BuildSingleWrite(frame, *node, u"1");
        EXPECT_EQ(frame.Bytes[4], c.high);
        EXPECT_EQ(frame.Bytes[5], c.low);
        EXPECT_EQ(frame.FrameLength, 8);
        EXPECT_EQ(frame.TypeCode, DataTypeCodeOf(c.dataType));
    }
}

// A value its register cannot hold is refused whole, before the frame is touched; it was once cut
// to its low bits (WORD 70000 went out as 4464) or its first characters.
TEST_F(RequestBuilders, ValuesThatDoNotFitAreRefused) {
    struct Case {
        Builder builder;
        std::u16string dataType, count, value;
        std::string message;
    };
    // Expected message tails in Polish, one per range: WORD 0 to 65535, INT -32768 to 32767, HEX
    // $0000 to $FFFF, and -32768 to 65535 for types without a range of their own.
    const std::string word = " nie mieści się w rejestrze WORD; dozwolone od 0 do 65535";
    const std::string integer = " nie mieści się w rejestrze INT; dozwolone od -32768 do 32767";
    const std::string hex = " nie mieści się w rejestrze HEX; dozwolone od $0000 do $FFFF";
    const std::string anyRegister = " nie mieści się w 16-bitowym rejestrze; dozwolone od -32768 do 65535";
    // HEX refuses -2, which INT would take. Multiple write with one register still checks the
    // 16-bit range, as $1FFFF shows. TEXT allows two characters per register, so 8 registers allow
    // 16 and 2 allow 4. Characters outside Windows-1250, U+FFFD among them, are refused by name.
    const Case cases[] = {
        {Builder::Single, u"WORD", u"1", u"70000", "Wartość '70000'" + word},
        {Builder::Single, u"WORD", u"1", u"-1", "Wartość '-1'" + word},
        {Builder::Multiple, u"WORD", u"2", u"65536", "Wartość '65536'" + word},
        {Builder::Single, u"INT", u"1", u"32768", "Wartość '32768'" + integer},
        {Builder::Multiple, u"INT", u"2", u"-32769", "Wartość '-32769'" + integer},
        {Builder::Single, u"HEX", u"1", u"$10000", "Wartość '$10000'" + hex},
        {Builder::Single, u"HEX", u"1", u"-2", "Wartość '-2'" + hex},
        {Builder::Multiple, u"hex", u"1", u"$1FFFF", "Wartość '$1FFFF'" + hex},
        {Builder::Single, u"REAL", u"1", u"65536", "Wartość '65536'" + anyRegister},
        {Builder::Single, u"", u"1", u"-32769", "Wartość '-32769'" + anyRegister},
        {Builder::Multiple, u"TEXT", u"8", std::u16string(17, u'x'),
         "Tekst '" + std::string(17, 'x') + "' jest za długi; limit znaków rejestru: 16"},
        {Builder::Multiple, u"TEXT", u"2", u"ABCDE", "Tekst 'ABCDE' jest za długi; limit znaków rejestru: 4"},
        {Builder::Multiple, u"TEXT", u"3", u"Żółw Ж", "Znak 'Ж' tekstu 'Żółw Ж' nie istnieje w kodowaniu Windows-1250"},
        {Builder::Multiple, u"TEXT", u"3", u"a😀", "Znak '😀' tekstu 'a😀' nie istnieje w kodowaniu Windows-1250"},
        {Builder::Multiple, u"TEXT", u"3", u"\uFFFD", "Znak '\uFFFD' tekstu '\uFFFD' nie istnieje w kodowaniu Windows-1250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A read frame is built first, so the refused build has real content that must survive
        // unchanged.
        const auto previous = MakeRegister(u"100", u"WORD", u"1", u"");
        BuildReadRequest(frame, *previous, u"1");
        const RequestFrame before = frame;
        const auto node = MakeRegister(u"7", c.dataType, c.count, c.value);
        try {
            Build(c.builder, frame, *node, u"1");
            ADD_FAILURE() << "not refused";
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
        // memcmp over the whole struct compares the bytes and every field after them.
        EXPECT_EQ(std::memcmp(&before, &frame, sizeof before), 0) << "frame changed";
    }
}

TEST_F(RequestBuilders, ValuesAtTheEdgesOfTheirRangeAreSent) {
    struct Case {
        std::u16string dataType, count, value;
        Bytes data;
    };
    // Values at the edges of their range still go out. Two HEX registers hold 32 bits, so
    // $7FFFFFFF and -1 fit where one register would refuse them. € is the single byte 0x80, so ?€
    // fits one register.
    const Case cases[] = {
        {u"WORD", u"1", u"0", {0x00, 0x00}},
        {u"WORD", u"2", u"65535", {0xFF, 0xFF, 0x00, 0x00}},
        {u"INT", u"1", u"32767", {0x7F, 0xFF}},
        {u"HEX", u"1", u"$FFFF", {0xFF, 0xFF}},
        // Two registers carry 32 bits, low 16 first.
        {u"HEX", u"2", u"$7FFFFFFF", {0xFF, 0xFF, 0x7F, 0xFF}},
        {u"HEX", u"2", u"-1", {0xFF, 0xFF, 0xFF, 0xFF}},
        {u"TEXT", u"2", u"ABCD", {0x41, 0x42, 0x43, 0x44}},
        {u"TEXT", u"1", u"?€", {0x3F, 0x80}},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE takes narrow text, so the value is converted to UTF-8 first.
        SCOPED_TRACE(Utf16ToUtf8(c.value));
        const auto node = MakeRegister(u"5", c.dataType, c.count, c.value);
        BuildMultipleWrite(frame, *node, u"1");
        EXPECT_THAT(DataArea(frame), ElementsAreArray(c.data));
    }
}

TEST_F(RequestBuilders, MultipleWriteDataArea) {
    struct Case {
        const char* name;
        std::u16string dataType, count, value;
        Bytes data;
    };
    // A number fills at most two registers as 32 bits, low word first and sign-extended, so INT -2
    // gives FF FE FF FF and a third register is zero. REAL in one register keeps only the low word
    // of the float. PREC 0,1 becomes the nearest single-precision value. TEXT is zero-padded, BIT
    // sends zeros, and count 0 sends no data.
    const Case cases[] = {
        {"one register", u"WORD", u"1", u"$5678", {0x56, 0x78}},
        {"two registers, low 16 bits first", u"HEX", u"2", u"$12345678", {0x56, 0x78, 0x12, 0x34}},
        {"words past the number are zero", u"INT", u"3", u"-2", {0xFF, 0xFE, 0xFF, 0xFF, 0x00, 0x00}},
        {"REAL in one register", u"REAL", u"1", u"1,5", {0x00, 0x00}},
        {"REAL with exponent and sign", u"real", u"2", u"+15E-1", {0x00, 0x00, 0x3F, 0xC0}},
        {"PREC rounds to single precision", u"PREC", u"2", u"0,1", {0xCC, 0xCD, 0x3D, 0xCC}},
        {"TEXT exactly the byte count, no NUL", u"TEXT", u"1", u"AB", {0x41, 0x42}},
        {"TEXT with odd length", u"TEXT", u"2", u"ABC", {0x41, 0x42, 0x43, 0x00}},
        {"TEXT NUL then zeros", u"TEXT", u"3", u"A", {0x41, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"empty TEXT", u"TEXT", u"2", u"", {0x00, 0x00, 0x00, 0x00}},
        {"type without payload", u"BIT", u"2", u"77", {0x00, 0x00, 0x00, 0x00}},
        {"no registers", u"WORD", u"0", u"5", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const auto node = MakeRegister(u"5", c.dataType, c.count, c.value);
        BuildMultipleWrite(frame, *node, u"1");
        EXPECT_THAT(DataArea(frame), ElementsAreArray(c.data));
        EXPECT_EQ(frame.Bytes[4], 0);
        // Bytes 4 and 5 carry the register count, which equals half the data length.
        EXPECT_EQ(frame.Bytes[5], c.data.size() / 2);
        EXPECT_EQ(frame.RegCount, c.data.size() / 2);
        // 9 fixed bytes: 7 before the data and 2 of CRC, so 2 data bytes give 11.
        EXPECT_EQ(frame.FrameLength, 9 + c.data.size());
        EXPECT_EQ(frame.TypeCode, DataTypeCodeOf(c.dataType));
        EXPECT_TRUE(CheckCrc(frame.Bytes, frame.FrameLength));
    }
}

// The tool reads TEXT replies as Windows-1250, so a text must be written in that code page to read
// back the same.
TEST_F(RequestBuilders, TextIsWrittenInWindows1250) {
    // 26 characters, each one byte in Windows-1250, exactly fill the 26 data bytes of 13
    // registers.
    const std::u16string text = u"zażółć gęślą jaźń ĄĘŁŃÓŚŹŻ";
    const auto node = MakeRegister(u"1", u"TEXT", u"13", text);
    BuildMultipleWrite(frame, *node, u"1");
    const Bytes data = DataArea(frame);
    ASSERT_EQ(data.size(), 26U);
    const Bytes expected = {'z', 'a', 0xBF, 0xF3, 0xB3, 0xE6, ' ', 'g', 0xEA, 0x9C, 'l', 0xB9, ' ',
                            'j', 'a', 0x9F, 0xF1, ' ', 0xA5, 0xCA, 0xA3, 0xD1, 0xD3, 0x8C, 0x8F, 0xAF};
    EXPECT_THAT(data, ElementsAreArray(expected));
    // Decoding the data back must return the whole text unchanged.
    EXPECT_EQ(Cp1250ToUtf16(std::string(data.begin(), data.end())), text.substr(0, 26));
}

// The count is checked against 13 as written, so 300, -1 and 270 are refused even though their low
// bytes would be 44, 255 and 14.
TEST_F(RequestBuilders, MoreThanThirteenRegistersAreRefusedUntouched) {
    struct Case {
        const char* name;
        std::u16string dataType, count, value;
        std::string countText;
    };
    const Case cases[] = {
        {"14 WORD registers", u"WORD", u"14", u"1", "(14)"},
        {"long TEXT", u"TEXT", u"20", std::u16string(40, u'x'), "(20)"},
        {"300 is 44 in the frame", u"INT", u"300", u"1", "(300)"},
        {"-1 is 255 in the frame", u"REAL", u"-1", u"1,5", "(-1)"},
        {"270 is 14 in the frame", u"HEX", u"270", u"$1", "(270)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame on the heap, exactly its size: ASan reports any write past it. The fields after
        // Bytes and the previous request are the guard inside it.
        auto heapFrame = std::make_unique<RequestFrame>();
        const auto previous = MakeRegister(u"100", u"WORD", u"1", u"");
        BuildReadRequest(*heapFrame, *previous, u"1");
        const RequestFrame before = *heapFrame;

        // A name with Polish letters checks the message keeps it intact.
        const auto node = MakeRegister(u"7", c.dataType, c.count, c.value, u"Nastawa ciśnienia");
        try {
            BuildMultipleWrite(*heapFrame, *node, u"1");
            ADD_FAILURE() << "not refused";
        } catch (const RequestError& error) {
            EXPECT_THAT(error.what(), HasSubstr("'Nastawa ciśnienia'"));
            EXPECT_THAT(error.what(), HasSubstr(c.countText));
            EXPECT_THAT(error.what(), HasSubstr("najwyżej 13"));
        }
        EXPECT_EQ(std::memcmp(&before, heapFrame.get(), sizeof before), 0) << "frame changed";
    }
}

TEST_F(RequestBuilders, DiagnosticsResetRequest) {
    // BuildDiagnostics takes slave, sub-function and data texts and returns true when it has built
    // a frame; TypeCode is set to HEX.
    EXPECT_TRUE(BuildDiagnostics(frame, u"1", u"$0001", u"$FF00"));
    EXPECT_THAT(FrameBytes(frame), ElementsAreArray(Bytes{0x01, 0x08, 0x00, 0x01, 0xFF, 0x00, 0xF0, 0x3B}));
    EXPECT_EQ(frame.TypeCode, kTypeHex);

    // Decimal 65280 is 0xFF00, so this is the same reset sent to slave 0x7F, with its own CRC.
    EXPECT_TRUE(BuildDiagnostics(frame, u"0x7F", u"1", u"65280"));
    EXPECT_THAT(FrameBytes(frame), ElementsAreArray(Bytes{0x7F, 0x08, 0x00, 0x01, 0xFF, 0x00, 0xFA, 0x25}));

    // Low 16 bits of both texts.
    EXPECT_TRUE(BuildDiagnostics(frame, u"1", u"$10001", u"-256"));
    EXPECT_EQ(frame.Bytes[2], 0x00);
    EXPECT_EQ(frame.Bytes[3], 0x01);
    EXPECT_EQ(frame.Bytes[4], 0xFF);
    EXPECT_EQ(frame.Bytes[5], 0x00);
}

TEST_F(RequestBuilders, DiagnosticsToBroadcastBuildsNothing) {
    // Slave 0, and 256 whose low byte is 0, are broadcast: false is returned, only the slave byte
    // and TypeCode are written, and the rest keeps the pattern.
    for (const std::u16string slave : {u"0", u"256"}) {
        SetUp();
        // The other texts are not even looked at.
        EXPECT_FALSE(BuildDiagnostics(frame, slave, u"abc", u"$FF00"));
        EXPECT_EQ(frame.Bytes[0], 0);
        EXPECT_EQ(frame.TypeCode, kTypeHex);
        for (std::size_t i = 1; i < kRequestFrameSize; ++i) EXPECT_EQ(frame.Bytes[i], 0xAA) << i;
        EXPECT_EQ(frame.FrameLength, 0xAA);
    }
}

TEST_F(RequestBuilders, DiagnosticsTextsThatDoNotConvert) {
    // The slave text is converted before the broadcast check, so a bad slave throws rather than
    // returning false.
    EXPECT_THROW(BuildDiagnostics(frame, u"x", u"$0001", u"$FF00"), ConversionError);
    try {
        // The message quotes the whole data text, $FG00.
        BuildDiagnostics(frame, u"1", u"$0001", u"$FG00");
        ADD_FAILURE() << "no error";
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(), "'$FG00' is not a valid integer value");
    }
}

}  // namespace
}  // namespace kvb
