#pragma once
// Byte frames for tests: a reply is written as its bytes and gets its CRC appended here.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "modbus/frame.h"

namespace kvb::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes WithCrc(Bytes bytes) {
    const std::uint16_t crc = CrcModbus(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
    bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
    return bytes;
}

// A request frame holding `bytes` (CRC included), as a builder leaves it.
inline RequestFrame RequestOf(const Bytes& bytes) {
    RequestFrame frame;
    std::copy(bytes.begin(), bytes.end(), frame.Bytes);
    frame.FrameLength = static_cast<std::uint8_t>(bytes.size());
    return frame;
}

}  // namespace kvb::test
