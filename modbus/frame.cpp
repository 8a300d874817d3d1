/*
 * Computes the CRC-16 of Modbus RTU bit by bit, appends it low byte first to a request frame,
 * checks the CRC that ends a received frame, formats bytes as "$"-prefixed hex text, and swaps the
 * bytes of 16-bit words.
 */
#include "modbus/frame.h"

#include <utility>

namespace kvb {

// Starts at 0xFFFF and shifts right, folding in 0xA001 whenever the shifted-out bit was set; a
// length of 0 returns 0xFFFF.
std::uint16_t CrcModbus(const std::uint8_t* bytes, std::uint16_t length) {
    std::uint16_t crc = 0xFFFF;
    for (std::uint16_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        // Bit by bit on purpose: frames are at most 128 bytes, a table buys nothing.
        for (int bit = 0; bit < 8; ++bit) {
            const bool lowBit = (crc & 1U) != 0;
            crc = static_cast<std::uint16_t>(crc >> 1);
            if (lowBit) crc ^= 0xA001;
        }
    }
    return crc;
}

// FrameLength plus 2 must stay within Bytes' 36; a second call would cover the first CRC too.
void AppendCrc(RequestFrame& frame) {
    const std::uint16_t crc = CrcModbus(frame.Bytes, frame.FrameLength);
    frame.Bytes[frame.FrameLength] = static_cast<std::uint8_t>(crc & 0xFF);
    frame.Bytes[frame.FrameLength + 1] = static_cast<std::uint8_t>(crc >> 8);
    frame.FrameLength = static_cast<std::uint8_t>(frame.FrameLength + 2);
}

bool CheckCrc(const std::uint8_t* bytes, std::uint16_t count) {
    if (count < 2) return false;
    // The CRC travels low byte first.
    const std::uint16_t received = static_cast<std::uint16_t>(bytes[count - 2] | (bytes[count - 1] << 8));
    return received == CrcModbus(bytes, static_cast<std::uint16_t>(count - 2));
}

// Example: bytes 01 AB give "$01AB"; length 0 gives "$".
std::string HexText(const std::uint8_t* bytes, std::uint16_t length) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(1 + 2 * static_cast<std::size_t>(length));
    text += '$';
    for (std::uint16_t i = 0; i < length; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

void SwapByteOrder(std::uint8_t* field) { std::swap(field[0], field[1]); }

// An odd length leaves the last byte alone: length 5 swaps two pairs.
void SwapWordBytes(std::uint8_t* bytes, std::uint16_t length) {
    for (std::uint16_t k = 0; k < length / 2; ++k) SwapByteOrder(bytes + 2 * k);
}

}  // namespace kvb
