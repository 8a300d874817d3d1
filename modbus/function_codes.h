#pragma once
// The Modbus function codes the tool sends, and the mark of an exception reply.
#include <cstdint>

namespace kvb {

constexpr std::uint8_t kFunctionReadHoldingRegisters = 3;
constexpr std::uint8_t kFunctionWriteSingleRegister = 6;
constexpr std::uint8_t kFunctionDiagnostics = 8;
constexpr std::uint8_t kFunctionWriteMultipleRegisters = 16;
// Set in the function code of a reply that reports an exception.
constexpr std::uint8_t kExceptionBit = 0x80;

}  // namespace kvb
