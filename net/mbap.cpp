/*
 * Converts between RTU frames and MBAP ADUs by copying bytes into buffers the caller provides.
 * Header fields are big-endian words. MbapAduLength checks a header and gives the whole ADU's
 * length, and RtuFromMbap uses it to accept only a complete reply.
 */
#include "net/mbap.h"

#include <cstring>

#include "modbus/frame.h"

namespace kvb {
namespace {

constexpr std::size_t kCrcSize = 2;
// The length field counts the unit id and the PDU, which holds at least a function code.
constexpr std::size_t kMinLengthField = 2;
// The length field counts the bytes after the first six. 260 - 6 = 254: the unit id plus a PDU of
// at most 253 bytes.
constexpr std::size_t kMaxLengthField = kMbapMaxAduSize - 6;

// Big-endian: the high byte comes first.
std::uint16_t WordAt(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]); }

void PutWord(std::uint8_t* bytes, std::size_t value) {
    bytes[0] = static_cast<std::uint8_t>(value >> 8);
    bytes[1] = static_cast<std::uint8_t>(value);
}

}  // namespace

std::size_t MbapFromRtu(const std::uint8_t* rtu, std::size_t rtuLength, std::uint16_t transactionId,
                        std::uint8_t* adu, std::size_t capacity) {
    // An address, a function code and the CRC make at least 4 bytes.
    if (rtuLength < 1 + 1 + kCrcSize) return 0;
    // A read request of 8 bytes has a 5-byte PDU. That gives an ADU of 12 bytes with a length
    // field of 6.
    const std::size_t pdu = rtuLength - 1 - kCrcSize;
    const std::size_t total = kMbapHeaderSize + pdu;
    if (total > capacity || total > kMbapMaxAduSize) return 0;
    PutWord(adu, transactionId);
    PutWord(adu + 2, 0);
    PutWord(adu + 4, 1 + pdu);
    adu[6] = rtu[0];
    std::memcpy(adu + kMbapHeaderSize, rtu + 1, pdu);
    return total;
}

std::size_t MbapAduLength(const std::uint8_t* bytes, std::size_t count) {
    // Bytes 2 and 3 hold the protocol id, which must be 0.
    if (count < 6 || WordAt(bytes + 2) != 0) return 0;
    const std::size_t length = WordAt(bytes + 4);
    if (length < kMinLengthField || length > kMaxLengthField) return 0;
    return 6 + length;
}

std::uint16_t MbapTransactionId(const std::uint8_t* adu) { return WordAt(adu); }

std::size_t RtuFromMbap(const std::uint8_t* adu, std::size_t count, std::uint16_t transactionId,
                        std::uint8_t* rtu, std::size_t capacity) {
    // The length from the header must equal count exactly, so a partial ADU, or one followed by
    // more bytes, is refused.
    if (MbapAduLength(adu, count) != count || WordAt(adu) != transactionId) return 0;
    const std::size_t pdu = count - kMbapHeaderSize;
    const std::size_t total = 1 + pdu + kCrcSize;
    if (total > capacity) return 0;
    rtu[0] = adu[6];
    std::memcpy(rtu + 1, adu + kMbapHeaderSize, pdu);
    // The CRC covers the address and the PDU and is stored low byte first, as RTU frames carry it.
    const std::uint16_t crc = CrcModbus(rtu, static_cast<std::uint16_t>(1 + pdu));
    rtu[1 + pdu] = static_cast<std::uint8_t>(crc);
    rtu[2 + pdu] = static_cast<std::uint8_t>(crc >> 8);
    return total;
}

}  // namespace kvb
