// Modbus TCP framing: requests out, replies back in RTU form, foreign ADUs refused.
#include "net/mbap.h"

#include <gtest/gtest.h>

#include <vector>

#include "modbus/frame.h"

namespace kvb {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The CRC goes low byte first, then high byte, as RTU frames carry it.
Bytes WithCrc(Bytes frame) {
    const std::uint16_t crc = CrcModbus(frame.data(), static_cast<std::uint16_t>(frame.size()));
    frame.push_back(static_cast<std::uint8_t>(crc));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

// The vector is cut to the length MbapFromRtu reports, so a refusal (length 0) shows as an empty
// vector.
Bytes ToAdu(const Bytes& rtu, std::uint16_t transactionId, std::size_t capacity = kMbapMaxAduSize) {
    Bytes adu(capacity);
    adu.resize(MbapFromRtu(rtu.data(), rtu.size(), transactionId, adu.data(), capacity));
    return adu;
}

// The transaction id is the one the reply must carry; a refusal again leaves the vector empty.
Bytes ToRtu(const Bytes& adu, std::uint16_t transactionId, std::size_t capacity = 256) {
    Bytes rtu(capacity);
    rtu.resize(RtuFromMbap(adu.data(), adu.size(), transactionId, rtu.data(), capacity));
    return rtu;
}

// An expected ADU is the big-endian transaction id, protocol id 0, and a length counting unit id
// plus PDU, followed by the RTU address as unit id and the PDU without its CRC. For example, "read
// holding" has 6 bytes before its CRC, giving length 0x0006 and a 12-byte ADU.
TEST(MbapRequest, CarriesTheAddressAsUnitIdAndDropsTheCrc) {
    const struct {
        const char* what;
        Bytes rtu;
        std::uint16_t transactionId;
        Bytes adu;
    } cases[] = {
        {"read holding", WithCrc({0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}), 0x0001,
         {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}},
        {"write multiple, high transaction id", WithCrc({0x01, 0x10, 0x00, 0x01, 0x00, 0x01, 0x02, 0xAB, 0xCD}), 0xFFFE,
         {0xFF, 0xFE, 0x00, 0x00, 0x00, 0x09, 0x01, 0x10, 0x00, 0x01, 0x00, 0x01, 0x02, 0xAB, 0xCD}},
        {"broadcast", WithCrc({0x00, 0x06, 0x00, 0x05, 0x12, 0x34}), 0x1234,
         {0x12, 0x34, 0x00, 0x00, 0x00, 0x06, 0x00, 0x06, 0x00, 0x05, 0x12, 0x34}},
    };
    for (const auto& c : cases) EXPECT_EQ(ToAdu(c.rtu, c.transactionId), c.adu) << c.what;
}

TEST(MbapRequest, RefusesWhatCannotBeAFrameOrDoesNotFit) {
    // Three bytes leave only the address once the two CRC bytes are set aside, so there is no
    // function code.
    EXPECT_TRUE(ToAdu({0x01, 0x03, 0x00}, 1).empty()) << "no function code beside the CRC";
    const Bytes rtu = WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x01});
    // The ADU needs 6 header bytes plus the 6 frame bytes without CRC, i.e. 12. Capacity 11 is
    // refused outright, not truncated.
    EXPECT_TRUE(ToAdu(rtu, 1, 11).empty()) << "one byte short";
    EXPECT_EQ(ToAdu(rtu, 1, 12).size(), 12u);
}

// The unit id becomes the RTU address unchanged, even 255, and the PDU is copied. A CRC is
// computed afresh and must check.
TEST(MbapReply, BecomesTheRtuReplyWithAFreshCrc) {
    const struct {
        const char* what;
        Bytes adu;
        Bytes rtu;
    } cases[] = {
        {"read reply", {0x00, 0x07, 0x00, 0x00, 0x00, 0x05, 0x11, 0x03, 0x02, 0x12, 0x34},
         WithCrc({0x11, 0x03, 0x02, 0x12, 0x34})},
        {"exception", {0x00, 0x07, 0x00, 0x00, 0x00, 0x03, 0x01, 0x83, 0x02}, WithCrc({0x01, 0x83, 0x02})},
        {"unit id 255 kept as it came", {0x00, 0x07, 0x00, 0x00, 0x00, 0x03, 0xFF, 0x83, 0x0B},
         WithCrc({0xFF, 0x83, 0x0B})},
    };
    for (const auto& c : cases) {
        const Bytes rtu = ToRtu(c.adu, 7);
        EXPECT_EQ(rtu, c.rtu) << c.what;
        EXPECT_TRUE(CheckCrc(rtu.data(), static_cast<std::uint16_t>(rtu.size()))) << c.what;
    }
}

// To count as the reply, the transaction id must match as sent, big-endian (0x0700 is 7 swapped),
// and the protocol id must be 0. The length field must equal exactly the bytes after it (5 here:
// unit id plus 4) and cover at least a unit id and a function code.
TEST(MbapReply, WhatDoesNotAnswerTheRequestIsNoReply) {
    const Bytes good{0x00, 0x07, 0x00, 0x00, 0x00, 0x05, 0x11, 0x03, 0x02, 0x12, 0x34};
    ASSERT_FALSE(ToRtu(good, 7).empty());
    const struct {
        const char* what;
        Bytes adu;
        std::uint16_t transactionId;
    } cases[] = {
        {"another transaction id", good, 8},
        {"transaction id bytes swapped", good, 0x0700},
        {"protocol id 1", {0x00, 0x07, 0x00, 0x01, 0x00, 0x05, 0x11, 0x03, 0x02, 0x12, 0x34}, 7},
        {"length one too many", {0x00, 0x07, 0x00, 0x00, 0x00, 0x06, 0x11, 0x03, 0x02, 0x12, 0x34}, 7},
        {"length one too few", {0x00, 0x07, 0x00, 0x00, 0x00, 0x04, 0x11, 0x03, 0x02, 0x12, 0x34}, 7},
        {"length without a function code", {0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 0x11}, 7},
        {"header only", {0x00, 0x07, 0x00, 0x00, 0x00, 0x05}, 7},
    };
    for (const auto& c : cases) EXPECT_TRUE(ToRtu(c.adu, c.transactionId).empty()) << c.what;
    // The RTU reply is 5 bytes plus a 2-byte CRC; capacity 6 cannot hold it, so the conversion is
    // refused.
    EXPECT_TRUE(ToRtu(good, 7, 6).empty()) << "no room for the CRC";
}

// The length is 0 until the six-byte header is there or when the header cannot be Modbus TCP;
// otherwise it is 6 plus the length field. 0xFE gives 6 + 254 = 260, the largest accepted; 0xFF, a
// set high byte, or a nonzero protocol id give 0.
TEST(MbapLength, KnownFromTheHeaderAlone) {
    const struct {
        const char* what;
        Bytes bytes;
        std::size_t length;
    } cases[] = {
        {"five bytes: not yet", {0x00, 0x01, 0x00, 0x00, 0x00}, 0},
        {"six bytes", {0x00, 0x01, 0x00, 0x00, 0x00, 0x05}, 11},
        {"largest", {0x00, 0x01, 0x00, 0x00, 0x00, 0xFE}, 260},
        {"too long for Modbus", {0x00, 0x01, 0x00, 0x00, 0x00, 0xFF}, 0},
        {"length 0x0105: high byte counts", {0x00, 0x01, 0x00, 0x00, 0x01, 0x05}, 0},
        {"not Modbus", {0x00, 0x01, 0x12, 0x34, 0x00, 0x05}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(MbapAduLength(c.bytes.data(), c.bytes.size()), c.length) << c.what;
}

// The ADU's first two bytes carry the transaction id. Converting back with the same id must
// rebuild the RTU frame byte for byte, so the fresh CRC must equal the original.
TEST(MbapRoundTrip, EveryRequestComesBackAsItWent) {
    const Bytes requests[] = {
        WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x7D}),
        WithCrc({0xF7, 0x08, 0x00, 0x00, 0x12, 0x34}),
        WithCrc({0x05, 0x10, 0x00, 0x10, 0x00, 0x02, 0x04, 0x01, 0x02, 0x03, 0x04}),
    };
    for (const Bytes& rtu : requests) {
        const Bytes adu = ToAdu(rtu, 0xBEEF);
        EXPECT_EQ(MbapTransactionId(adu.data()), 0xBEEF);
        EXPECT_EQ(ToRtu(adu, 0xBEEF), rtu);
    }
}

}  // namespace
}  // namespace kvb
