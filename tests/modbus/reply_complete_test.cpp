/*
 * Tests ReplyComplete, which looks at received bytes and their count and says whether they form a
 * whole reply frame with a good CRC. In the table, read, exception and echo frames count as
 * complete, and so does a reply from another slave. Cut frames, a trailing extra byte, a changed
 * CRC byte, an unlisted function code and buffers of zero to two bytes do not. A separate test
 * shows that a frame announcing more bytes than the length passed never completes.
 */
#include "modbus/reply_complete.h"

#include <gtest/gtest.h>

#include "tests/modbus/frame_bytes.h"

namespace kvb {
namespace {

using test::Bytes;
using test::WithCrc;

// One table row: a label that also names the generated test, the received bytes, and the answer
// ReplyComplete must give for them.
struct CompleteCase {
    const char* label;
    Bytes bytes;
    bool complete;
};

// Names the case in test listings.
void PrintTo(const CompleteCase& c, std::ostream* os) { *os << c.label; }

class ReplyCompleteTable : public testing::TestWithParam<CompleteCase> {};

TEST_P(ReplyCompleteTable, EndsTheReadOnlyOnAWholeCheckedFrame) {
    const CompleteCase& c = GetParam();
    // The vector's own size is passed, so the length is exactly the bytes received so far and
    // nothing past them.
    EXPECT_EQ(ReplyComplete(c.bytes.data(), c.bytes.size()), c.complete);
}

// Returns a copy with the last tail bytes dropped; tail must not exceed the size. For example,
// Without(kRead, 4) leaves only 01 03 02.
Bytes Without(Bytes bytes, std::size_t tail) {
    bytes.resize(bytes.size() - tail);
    return bytes;
}

// Returns a copy with one byte appended, making a frame longer than its byte count says.
Bytes With(Bytes bytes, std::uint8_t extra) {
    bytes.push_back(extra);
    return bytes;
}

// Read reply from slave 1: function 3, byte count 2, register value 0x002A, then the two CRC
// bytes, 3 + 2 + 2 = 7 bytes.
const Bytes kRead = {0x01, 0x03, 0x02, 0x00, 0x2A, 0x39, 0x9B};

// read_bad_crc differs from kRead only in its last byte. unknown_function has a correct CRC but
// function 0x04, and is still not complete.
INSTANTIATE_TEST_SUITE_P(
    Frames, ReplyCompleteTable,
    testing::Values(CompleteCase{"read", kRead, true},
                    CompleteCase{"read_cut", Without(kRead, 1), false},
                    CompleteCase{"read_header_only", Without(kRead, 4), false},
                    CompleteCase{"read_with_extra_byte", With(kRead, 0x00), false},
                    CompleteCase{"read_bad_crc", Bytes{0x01, 0x03, 0x02, 0x00, 0x2A, 0x39, 0x9C}, false},
                    CompleteCase{"exception", Bytes{0x01, 0x83, 0x02, 0xC0, 0xF1}, true},
                    CompleteCase{"exception_cut", Bytes{0x01, 0x83, 0x02, 0xC0}, false},
                    CompleteCase{"single_write_echo", Bytes{0x01, 0x06, 0x00, 0x0A, 0x04, 0xD2, 0x2B, 0x55}, true},
                    CompleteCase{"diagnostics_echo", Bytes{0x01, 0x08, 0x00, 0x01, 0xFF, 0x00, 0xF0, 0x3B}, true},
                    CompleteCase{"multiple_write_echo", WithCrc({0x01, 0x10, 0x00, 0x10, 0x00, 0x02}), true},
                    CompleteCase{"other_slave", WithCrc({0x07, 0x03, 0x02, 0x12, 0x34}), true},
                    CompleteCase{"unknown_function", WithCrc({0x01, 0x04, 0x02, 0x12, 0x34}), false},
                    CompleteCase{"nothing", Bytes{}, false},
                    CompleteCase{"one_byte", Bytes{0x01}, false},
                    CompleteCase{"two_bytes", Bytes{0xFF, 0xFF}, false}),
    [](const testing::TestParamInfo<CompleteCase>& info) { return std::string(info.param.label); });

// A read of 62 registers announces 129 bytes: the buffer cannot hold it, so never complete.
TEST(ReplyComplete, FrameLongerThanTheBufferNeverCompletes) {
    // Byte count 124 gives 3 + 124 + 2 = 129 bytes; only 128 are passed, so the answer must come
    // from the announced length and not from bytes past the limit.
    Bytes reply = {0x01, 0x03, 124};
    reply.resize(3 + 124, 0x11);
    reply = WithCrc(reply);
    ASSERT_EQ(reply.size(), 129U);
    EXPECT_FALSE(ReplyComplete(reply.data(), 128));

    // Byte count 122 gives 127 bytes, which fit, so the same construction is complete.
    Bytes fits = {0x01, 0x03, 122};
    fits.resize(3 + 122, 0x11);
    fits = WithCrc(fits);
    EXPECT_TRUE(ReplyComplete(fits.data(), fits.size()));
}

}  // namespace
}  // namespace kvb
