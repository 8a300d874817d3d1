#pragma once
// The request frame, the CRC-16 of Modbus RTU and the byte helpers. No allocation but HexText.
#include <cstdint>
#include <string>

namespace kvb {

constexpr std::size_t kRequestFrameSize = 36;

struct RequestFrame {
    std::uint8_t Bytes[kRequestFrameSize] = {};
    std::uint8_t FrameLength = 0;  // valid bytes in Bytes, CRC included once AppendCrc ran
    std::uint8_t RegCount = 0;
    std::uint8_t TypeCode = 0;     // DataTypeCode of the register the request concerns
};

std::uint16_t CrcModbus(const std::uint8_t* bytes, std::uint16_t length);
void AppendCrc(RequestFrame& frame);
bool CheckCrc(const std::uint8_t* bytes, std::uint16_t count);
// "$" followed by two upper-case hexadecimal digits per byte.
std::string HexText(const std::uint8_t* bytes, std::uint16_t length);
void SwapByteOrder(std::uint8_t* field);
void SwapWordBytes(std::uint8_t* bytes, std::uint16_t length);

}  // namespace kvb
