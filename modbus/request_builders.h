#pragma once
// The four requests the tool sends, built from a register node and the slave address text into
// the request frame, CRC included. Texts that do not convert throw ConversionError; a request
// the frame cannot carry throws RequestError. In both cases nothing is to be sent.
#include <cstdint>
#include <string_view>

#include "modbus/frame.h"
#include "regmap/register_model.h"

namespace kvb {

// The slave address text as the builders take it: ParseIntegerText, low 8 bits.
std::uint8_t SlaveAddressOf(std::u16string_view slaveText);

void BuildReadRequest(RequestFrame& frame, const RegisterNode& node, std::u16string_view slaveText);
// A read of `words` registers from `address`: a block of registers that follow one another.
void BuildBlockRead(RequestFrame& frame, std::uint8_t slave, std::uint16_t address, std::uint16_t words);
void BuildSingleWrite(RequestFrame& frame, const RegisterNode& node, std::u16string_view slaveText);
void BuildMultipleWrite(RequestFrame& frame, const RegisterNode& node, std::u16string_view slaveText);
// False, and nothing built past the slave address, when the slave address is 0 (broadcast).
bool BuildDiagnostics(RequestFrame& frame, std::u16string_view slaveText, std::u16string_view subFunction,
                      std::u16string_view data);

}  // namespace kvb
