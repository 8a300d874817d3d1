#pragma once
// Modbus TCP framing as plain functions: an RTU frame becomes an MBAP ADU and back, so the
// engine builds, matches and decodes RTU frames whatever carries them. No allocation.
#include <cstddef>
#include <cstdint>

namespace kvb {

// Transaction id, protocol id, length, unit id.
constexpr std::size_t kMbapHeaderSize = 7;
// The header and the largest PDU (253 bytes).
constexpr std::size_t kMbapMaxAduSize = 260;

// The RTU frame `rtu` (address, PDU, CRC) as an ADU with `transactionId`; the address becomes the
// unit id and the CRC is left off. Returns the ADU's length, 0 when the frame is too short or
// the ADU does not fit in `capacity`.
std::size_t MbapFromRtu(const std::uint8_t* rtu, std::size_t rtuLength, std::uint16_t transactionId,
                        std::uint8_t* adu, std::size_t capacity);

// The length the whole ADU starting at `bytes` will have, from its header; 0 while the header is
// incomplete or its protocol id or length field cannot belong to a Modbus ADU.
std::size_t MbapAduLength(const std::uint8_t* bytes, std::size_t count);

std::uint16_t MbapTransactionId(const std::uint8_t* adu);

// The whole ADU `adu` (count bytes) in RTU form: unit id as the address, the PDU, a fresh CRC.
// Returns the RTU length, or 0 when the ADU is not the reply to `transactionId` (another
// transaction id, a protocol id other than 0, a length field that disagrees with `count`) or
// does not fit in `capacity`.
std::size_t RtuFromMbap(const std::uint8_t* adu, std::size_t count, std::uint16_t transactionId,
                        std::uint8_t* rtu, std::size_t capacity);

}  // namespace kvb
