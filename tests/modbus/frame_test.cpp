/*
 * Checks the Modbus frame helpers against fixed values. They compute a CRC-16 over a given byte
 * count, append it low byte first to a request frame, and check a frame whose last two bytes are
 * its CRC. They also turn bytes into hex text and swap bytes within a field or within words. The
 * reference table then ties CrcModbus, CheckCrc and AppendCrc together on frames from an
 * independent implementation, so a change to one helper that breaks agreement with the others
 * shows up there. The small Crc and Check wrappers let each case be written as a vector literal.
 */
#include "modbus/frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kvb {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Passes the vector's data and size. The size is cast to uint16, so every input here must stay
// well below 65536 bytes.
std::uint16_t Crc(const Bytes& bytes) { return CrcModbus(bytes.data(), static_cast<std::uint16_t>(bytes.size())); }
bool Check(const Bytes& bytes) { return CheckCrc(bytes.data(), static_cast<std::uint16_t>(bytes.size())); }

TEST(CrcModbus, KnownValues) {
    // With no bytes processed, the CRC stays at its start value 0xFFFF.
    EXPECT_EQ(Crc({}), 0xFFFF);
    const char* digits = "123456789";
    // The nine ASCII digits give 0x4B37, the well-known check value of CRC-16/MODBUS.
    EXPECT_EQ(CrcModbus(reinterpret_cast<const std::uint8_t*>(digits), 9), 0x4B37);
    EXPECT_EQ(Crc({0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}), 0xCDC5);
    // Only `length` bytes count, whatever follows them.
    const Bytes longer = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0x55, 0xAA};
    EXPECT_EQ(CrcModbus(longer.data(), 6), 0xCDC5);
}

TEST(CrcModbus, ReplyBufferSizedInput) {
    // A full 128-byte reply buffer; the CRC is pymodbus's computeCRC, which returns it byte-swapped (0x6FB1).
    Bytes buffer(128);
    // Each byte holds i*7+3 cut to 8 bits. Since 7 is odd, no value repeats within the 128 bytes.
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i * 7 + 3);
    EXPECT_EQ(Crc(buffer), 0xB16F);
}

TEST(AppendCrc, ClosesASixByteRequest) {
    RequestFrame frame;
    const std::uint8_t body[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A};
    std::memcpy(frame.Bytes, body, sizeof body);
    frame.Bytes[8] = 0x77;  // beyond the CRC: untouched
    frame.FrameLength = 6;
    // The body's CRC is 0xCDC5, so AppendCrc writes 0xC5 (low byte) at index 6 and 0xCD at index
    // 7, and raises the length from 6 to 8.
    AppendCrc(frame);
    EXPECT_EQ(frame.FrameLength, 8);
    EXPECT_EQ(frame.Bytes[6], 0xC5);
    EXPECT_EQ(frame.Bytes[7], 0xCD);
    EXPECT_EQ(frame.Bytes[8], 0x77);
    // The text is a "$" followed by two upper-case hex digits per byte, with no separators.
    EXPECT_EQ(HexText(frame.Bytes, frame.FrameLength), "$01030000000AC5CD");
}

TEST(AppendCrc, FillsTheLastTwoBytesOfAFullFrame) {
    RequestFrame frame;
    for (std::size_t i = 0; i < kRequestFrameSize - 2; ++i) frame.Bytes[i] = static_cast<std::uint8_t>(i);
    // Starting two bytes short of kRequestFrameSize puts the CRC in the frame's final two slots.
    // AppendCrc must fill them without running past the array.
    frame.FrameLength = kRequestFrameSize - 2;
    AppendCrc(frame);
    EXPECT_EQ(frame.FrameLength, kRequestFrameSize);
    EXPECT_TRUE(CheckCrc(frame.Bytes, frame.FrameLength));
}

TEST(CheckCrc, PassesTheReplyAndFailsOnAnyChangedByte) {
    const Bytes reply = {0x01, 0x03, 0x02, 0x00, 0x2A, 0x39, 0x9B};
    EXPECT_TRUE(Check(reply));
    for (std::size_t i = 0; i < reply.size(); ++i) {
        // Each byte in turn gets its lowest bit, its highest bit and all eight bits flipped. A
        // CRC-16 detects every error confined to 16 consecutive bits, so every changed copy must
        // fail.
        for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            Bytes changed = reply;
            changed[i] ^= flip;
            EXPECT_FALSE(Check(changed)) << "byte " << i << " xor " << int(flip);
        }
    }
}

TEST(CheckCrc, ShortInputs) {
    // Fewer than two bytes cannot hold a CRC, so zero bytes fail even with a null pointer, and so
    // does one byte.
    EXPECT_FALSE(CheckCrc(nullptr, 0));
    EXPECT_FALSE(Check({0xFF}));
    // Two bytes are an empty body plus its CRC. The empty body's CRC is 0xFFFF, so only FF FF
    // passes, and any other pair, such as 00 00, fails.
    EXPECT_TRUE(Check({0xFF, 0xFF}));
    EXPECT_FALSE(Check({0xFF, 0xFE}));
    EXPECT_FALSE(Check({0xFE, 0xFF}));
    EXPECT_FALSE(Check({0x00, 0x00}));
}

TEST(CheckCrc, LooksOnlyAtTheCountGiven) {
    Bytes buffer = {0x01, 0x03, 0x02, 0x00, 0x2A, 0x39, 0x9B};
    buffer.resize(128, 0x55);
    // The first seven bytes are the reply with its CRC. Counting an eighth byte, a 0x55 pad, moves
    // the checked CRC position onto bytes that are not the CRC.
    EXPECT_TRUE(CheckCrc(buffer.data(), 7));
    EXPECT_FALSE(CheckCrc(buffer.data(), 8));
    EXPECT_FALSE(CheckCrc(buffer.data(), 128));
}

TEST(HexText, UpperCaseTwoDigitsNoSeparators) {
    const Bytes bytes = {0x01, 0x0A, 0xFF};
    EXPECT_EQ(HexText(bytes.data(), 3), "$010AFF");
    EXPECT_EQ(HexText(bytes.data(), 0), "$");
    // Zero bytes give just the "$" prefix, and the pointer is then never read.
    EXPECT_EQ(HexText(nullptr, 0), "$");
    const Bytes zeros(128, 0);
    // 128 bytes give 257 characters: the prefix plus two digits per byte.
    EXPECT_EQ(HexText(zeros.data(), 128), "$" + std::string(256, '0'));
}

TEST(SwapByteOrder, ExchangesOneField) {
    std::uint8_t bytes[] = {0x12, 0x34, 0x56};
    // Only the first two bytes are exchanged; the unchanged third byte shows nothing past the
    // field is touched.
    SwapByteOrder(bytes);
    EXPECT_EQ(bytes[0], 0x34);
    EXPECT_EQ(bytes[1], 0x12);
    EXPECT_EQ(bytes[2], 0x56);
}

TEST(SwapWordBytes, PairsSwappedOddByteLeftAlone) {
    struct Case {
        Bytes input;
        Bytes expected;
    };
    // An odd last byte has no partner and stays put. Empty and one-byte inputs must come back
    // unchanged.
    const Case cases[] = {
        {{0x01, 0x02, 0x03, 0x04, 0x05}, {0x02, 0x01, 0x04, 0x03, 0x05}},
        {{0x01, 0x02, 0x03, 0x04}, {0x02, 0x01, 0x04, 0x03}},
        {{0x01}, {0x01}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        Bytes bytes = c.input;
        // The buffer is exactly as long as `length`: ASan catches a touch past it.
        std::uint8_t* data = bytes.empty() ? nullptr : bytes.data();
        // With length zero, the null pointer must be neither read nor written.
        SwapWordBytes(data, static_cast<std::uint16_t>(bytes.size()));
        EXPECT_EQ(bytes, c.expected);
    }
}

// Frames built by pymodbus 3.0 (Debian python3-pymodbus), an implementation independent of this
// one: the output of tests/modbus/reference_frames.py, run with /usr/bin/python3.
struct ReferenceFrame {
    // Used as the SCOPED_TRACE label, so a failure names the frame.
    const char* name;
    Bytes bytes;
};

// Requests and replies alike end in their CRC, low byte first, so every entry serves both CheckCrc
// and the recomputed-CRC comparison below.
const ReferenceFrame kReferenceFrames[] = {
    {"read 1 register at 100", {0x01, 0x03, 0x00, 0x64, 0x00, 0x01, 0xC5, 0xD5}},
    {"read 10 registers at 0", {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD}},
    {"read 61 registers at 0xFFFF, slave 247", {0xF7, 0x03, 0xFF, 0xFF, 0x00, 0x3D, 0x90, 0xA9}},
    {"read 2 registers at 0x1234, slave 0x11", {0x11, 0x03, 0x12, 0x34, 0x00, 0x02, 0x82, 0x2D}},
    {"write 1234 to 10", {0x01, 0x06, 0x00, 0x0A, 0x04, 0xD2, 0x2B, 0x55}},
    {"write 0xFFFE to 0x0200, slave 255", {0xFF, 0x06, 0x02, 0x00, 0xFF, 0xFE, 0x5D, 0xDC}},
    {"write 0x00FF to 7, slave 0", {0x00, 0x06, 0x00, 0x07, 0x00, 0xFF, 0x79, 0x9A}},
    {"write real 1.5 to 16", {0x01, 0x10, 0x00, 0x10, 0x00, 0x02, 0x04, 0x00, 0x00, 0x3F, 0xC0, 0xE3, 0x03}},
    {"write real -273.15 to 300, slave 5", {0x05, 0x10, 0x01, 0x2C, 0x00, 0x02, 0x04, 0x93, 0x33, 0xC3, 0x88, 0x64, 0x9F}},
    {"write -1 as two registers to 40", {0x01, 0x10, 0x00, 0x28, 0x00, 0x02, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0xF1, 0x85}},
    {"write text AB to 0x20", {0x01, 0x10, 0x00, 0x20, 0x00, 0x02, 0x04, 0x41, 0x42, 0x00, 0x00, 0x45, 0x9F}},
    {"write 13 registers to 1000", {0x02, 0x10, 0x03, 0xE8, 0x00, 0x0D, 0x1A, 0x01, 0x01, 0x02, 0x02, 0x03, 0x03, 0x04, 0x04, 0x05, 0x05, 0x06, 0x06, 0x07, 0x07, 0x08, 0x08, 0x09, 0x09, 0x0A, 0x0A, 0x0B, 0x0B, 0x0C, 0x0C, 0x0D, 0x0D, 0x4C, 0x04}},
    {"write text Łódź in Windows-1250 to 0x30", {0x01, 0x10, 0x00, 0x30, 0x00, 0x03, 0x06, 0xA3, 0xF3, 0x64, 0x9F, 0x00, 0x00, 0xD5, 0xE7}},
    {"restart communications, clear log", {0x01, 0x08, 0x00, 0x01, 0xFF, 0x00, 0xF0, 0x3B}},
    {"restart communications, slave 0x7F", {0x7F, 0x08, 0x00, 0x01, 0xFF, 0x00, 0xFA, 0x25}},
    {"reply: one register 42", {0x01, 0x03, 0x02, 0x00, 0x2A, 0x39, 0x9B}},
    {"reply: two registers of real 1.5", {0x01, 0x03, 0x04, 0x00, 0x00, 0x3F, 0xC0, 0xEB, 0x93}},
    {"reply: text AB", {0x01, 0x03, 0x04, 0x41, 0x42, 0x00, 0x43, 0x0F, 0xEA}},
    {"reply: write single echo", {0x01, 0x06, 0x00, 0x0A, 0x04, 0xD2, 0x2B, 0x55}},
    {"reply: write multiple", {0x01, 0x10, 0x00, 0x10, 0x00, 0x02, 0x40, 0x0D}},
    {"reply: restart echo", {0x01, 0x08, 0x00, 0x01, 0xFF, 0x00, 0xF0, 0x3B}},
    {"reply: exception 2 to function 3", {0x01, 0x83, 0x02, 0xC0, 0xF1}},
    {"reply: exception 4 to function 16, slave 9", {0x09, 0x90, 0x04, 0xCC, 0x01}},
};

TEST(ReferenceFrames, CrcAgreesWithAnIndependentImplementation) {
    for (const ReferenceFrame& reference : kReferenceFrames) {
        SCOPED_TRACE(reference.name);
        const Bytes& bytes = reference.bytes;
        // Any entry longer than the 128-byte reply buffer stops this case before its bytes are
        // checked.
        ASSERT_LE(bytes.size(), 128U);
        EXPECT_TRUE(Check(bytes));

        // The body drops the two CRC bytes. Its recomputed CRC must then match the second-last
        // byte (low) and the last byte (high).
        const Bytes body(bytes.begin(), bytes.end() - 2);
        const std::uint16_t crc = Crc(body);
        EXPECT_EQ(crc & 0xFF, bytes[bytes.size() - 2]);
        EXPECT_EQ(crc >> 8, bytes[bytes.size() - 1]);
    }
}

TEST(ReferenceFrames, AppendCrcRebuildsEveryRequest) {
    for (const ReferenceFrame& reference : kReferenceFrames) {
        // Entries longer than a request frame can hold are skipped, since the memcpy into
        // frame.Bytes would overrun it. Replies that fit are rebuilt too.
        if (reference.bytes.size() > kRequestFrameSize) continue;
        SCOPED_TRACE(reference.name);
        RequestFrame frame;
        std::memcpy(frame.Bytes, reference.bytes.data(), reference.bytes.size() - 2);
        frame.FrameLength = static_cast<std::uint8_t>(reference.bytes.size() - 2);
        AppendCrc(frame);
        // The whole frame is compared, so a wrong length or a swapped CRC byte order fails.
        EXPECT_EQ(Bytes(frame.Bytes, frame.Bytes + frame.FrameLength), reference.bytes);
    }
}

}  // namespace
}  // namespace kvb
