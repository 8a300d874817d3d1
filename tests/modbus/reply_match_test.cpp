// Which received frames answer the request just sent: only those end a read early or are decoded.
#include "modbus/reply_match.h"

#include <gtest/gtest.h>

#include "tests/modbus/frame_bytes.h"

namespace kvb {
namespace {

using test::Bytes;
using test::RequestOf;
using test::WithCrc;

// Slave 1: read 1 register at 4, read 2 at 0x0300, write 1234 to 10, write 2 registers at 16,
// Reset; and a broadcast write.
const Bytes kReadOne = WithCrc({0x01, 0x03, 0x00, 0x04, 0x00, 0x01});
// Register address 0x0300 puts 0x03 in the byte after the function code, where a read reply keeps
// its byte count; 2 registers make the reply 5 + 4 = 9 bytes.
const Bytes kReadTwo = WithCrc({0x01, 0x03, 0x03, 0x00, 0x00, 0x02});
// Writes 0x04D2 (1234) to register 10; the matching reply is these same 8 bytes.
const Bytes kSingleWrite = WithCrc({0x01, 0x06, 0x00, 0x0A, 0x04, 0xD2});
// Writes two registers at 16 with 4 data bytes; its reply repeats only slave, function, address
// and count, which is 8 bytes with the CRC.
const Bytes kMultipleWrite = WithCrc({0x01, 0x10, 0x00, 0x10, 0x00, 0x02, 0x04, 0x00, 0x00, 0x3F, 0xC0});
// Diagnostics function 8, sub-function 1, data 0xFF00, with its CRC written out; its answer is an
// identical frame.
const Bytes kReset = {0x01, 0x08, 0x00, 0x01, 0xFF, 0x00, 0xF0, 0x3B};
// Slave 0 is the Modbus broadcast address, to which no slave replies.
const Bytes kBroadcastWrite = WithCrc({0x00, 0x06, 0x00, 0x0A, 0x04, 0xD2});

// Returns a copy with one byte appended after the frame.
Bytes With(Bytes bytes, std::uint8_t extra) {
    bytes.push_back(extra);
    return bytes;
}

// Returns a copy with the last tail bytes dropped; tail must not exceed the size.
Bytes Without(Bytes bytes, std::size_t tail) {
    bytes.resize(bytes.size() - tail);
    return bytes;
}

// answeringLength counts the leading reply bytes that form the answer; bytes after it are not part
// of it, as read_with_a_stray_byte_after shows with 7.
struct MatchCase {
    const char* label;
    Bytes request;
    Bytes reply;
    std::size_t answeringLength;  // 0: does not answer
};

// Names the case in test listings.
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.label; }

class AnsweringLengthTable : public testing::TestWithParam<MatchCase> {};

TEST_P(AnsweringLengthTable, OnlyTheRequestsOwnReplyAnswers) {
    const MatchCase& c = GetParam();
    // RequestOf makes the RequestFrame from the request bytes; the reply is passed with its full
    // size.
    EXPECT_EQ(AnsweringLength(RequestOf(c.request), c.reply), c.answeringLength);
}

// Every row with a non-zero length comes from the request's slave and passes the CRC. Each carries
// the request's function, or that function plus 0x80 as a 5-byte exception. For a read the byte
// count is exactly twice the register count, so 02 answers one register and 04 answers two. Write
// echoes must repeat address and value or count unchanged. The 0x0300 read's own copy fails
// because its byte count 3 is not 4.
INSTANTIATE_TEST_SUITE_P(
    Frames, AnsweringLengthTable,
    testing::Values(
        MatchCase{"read", kReadOne, WithCrc({0x01, 0x03, 0x02, 0x00, 0x2A}), 7},
        MatchCase{"read_with_a_stray_byte_after", kReadOne, With(WithCrc({0x01, 0x03, 0x02, 0x00, 0x2A}), 0x00), 7},
        MatchCase{"read_of_two", kReadTwo, WithCrc({0x01, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02}), 9},
        MatchCase{"read_cut", kReadOne, Without(WithCrc({0x01, 0x03, 0x02, 0x00, 0x2A}), 1), 0},
        MatchCase{"read_bad_crc", kReadOne, {0x01, 0x03, 0x02, 0x00, 0x2A, 0x39, 0x9C}, 0},
        MatchCase{"read_from_another_slave", kReadOne, WithCrc({0x07, 0x03, 0x02, 0x00, 0x2A}), 0},
        MatchCase{"read_with_another_function", kReadOne, WithCrc({0x01, 0x04, 0x02, 0x00, 0x2A}), 0},
        MatchCase{"byte_count_shorter_than_asked", kReadTwo, WithCrc({0x01, 0x03, 0x02, 0x00, 0x2A}), 0},
        MatchCase{"byte_count_longer_than_asked", kReadOne, WithCrc({0x01, 0x03, 0x04, 0x00, 0x2A, 0x00, 0x01}), 0},
        MatchCase{"byte_count_past_the_frame", kReadOne, WithCrc({0x01, 0x03, 0x02}), 0},
        MatchCase{"echo_of_a_read_of_0x0300", kReadTwo, kReadTwo, 0},
        MatchCase{"exception", kReadOne, {0x01, 0x83, 0x02, 0xC0, 0xF1}, 5},
        MatchCase{"exception_to_another_function", kReadOne, WithCrc({0x01, 0x86, 0x02}), 0},
        MatchCase{"exception_from_another_slave", kReadOne, WithCrc({0x02, 0x83, 0x02}), 0},
        MatchCase{"exception_cut", kReadOne, {0x01, 0x83, 0x02, 0xC0}, 0},
        MatchCase{"single_write_echo", kSingleWrite, kSingleWrite, 8},
        MatchCase{"single_write_other_value", kSingleWrite, WithCrc({0x01, 0x06, 0x00, 0x0A, 0x04, 0xD3}), 0},
        MatchCase{"single_write_other_address", kSingleWrite, WithCrc({0x01, 0x06, 0x00, 0x0B, 0x04, 0xD2}), 0},
        MatchCase{"single_write_refused", kSingleWrite, WithCrc({0x01, 0x86, 0x04}), 5},
        MatchCase{"read_reply_to_a_write", kSingleWrite, WithCrc({0x01, 0x03, 0x02, 0x00, 0x2A}), 0},
        MatchCase{"multiple_write", kMultipleWrite, WithCrc({0x01, 0x10, 0x00, 0x10, 0x00, 0x02}), 8},
        MatchCase{"multiple_write_other_count", kMultipleWrite, WithCrc({0x01, 0x10, 0x00, 0x10, 0x00, 0x01}), 0},
        MatchCase{"multiple_write_other_address", kMultipleWrite, WithCrc({0x01, 0x10, 0x00, 0x11, 0x00, 0x02}), 0},
        MatchCase{"reset", kReset, kReset, 8},
        MatchCase{"reset_other_sub_function", kReset, WithCrc({0x01, 0x08, 0x00, 0x00, 0xFF, 0x00}), 0},
        MatchCase{"broadcast_gets_no_answer", kBroadcastWrite, kBroadcastWrite, 0},
        MatchCase{"nothing", kReadOne, {}, 0},
        MatchCase{"noise", kReadOne, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0}),
    [](const testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.label); });

// A read expects 5 + 2 × count bytes: 1 register gives 7, 2 give 9, and 0x7D (125) give 255.
// Single write, multiple write and diagnostics expect an 8-byte frame.
TEST(ExpectedReplyLength, ComesFromTheRequest) {
    EXPECT_EQ(ExpectedReplyLength(RequestOf(kReadOne)), 7U);
    EXPECT_EQ(ExpectedReplyLength(RequestOf(kReadTwo)), 9U);
    // 125 registers is the largest count whose reply length, 255, still fits one byte count of
    // 250.
    EXPECT_EQ(ExpectedReplyLength(RequestOf(WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x7D}))), 255U);
    EXPECT_EQ(ExpectedReplyLength(RequestOf(kSingleWrite)), 8U);
    EXPECT_EQ(ExpectedReplyLength(RequestOf(kMultipleWrite)), 8U);
    EXPECT_EQ(ExpectedReplyLength(RequestOf(kReset)), 8U);
    EXPECT_EQ(ExpectedReplyLength(RequestOf(kBroadcastWrite)), 0U) << "a broadcast expects no reply";
    // A byte count cannot say 2 x 200: no reply can answer that read.
    EXPECT_EQ(ExpectedReplyLength(RequestOf(WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0xC8}))), 0U);
}

}  // namespace
}  // namespace kvb
