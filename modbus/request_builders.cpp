#include "modbus/request_builders.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "modbus/function_codes.h"
#include "modbus/write_value_fit.h"
#include "regmap/errors.h"
#include "regmap/number_text.h"
#include "regmap/text_codec.h"

namespace kvb {
namespace {

// A multiple write takes 9 bytes besides its data: slave, function, address, count, byte count, CRC.
constexpr std::size_t kMultipleWriteOverhead = 9;
constexpr std::size_t kMaxWriteRegisters = (kRequestFrameSize - kMultipleWriteOverhead) / 2;  // 13
constexpr std::size_t kMaxWriteDataBytes = 2 * kMaxWriteRegisters;
constexpr std::size_t kWriteDataOffset = 7;

std::uint16_t Low16(std::int32_t value) { return static_cast<std::uint16_t>(value & 0xFFFF); }
std::uint8_t Low8(std::int32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

// Stored in host order (low byte first), then swapped into the wire's high-byte-first order.
void PutWireWord(std::uint8_t* field, std::uint16_t value) {
    field[0] = static_cast<std::uint8_t>(value & 0xFF);
    field[1] = static_cast<std::uint8_t>(value >> 8);
    SwapByteOrder(field);
}

// Bytes 0 to 5, shared by every request: slave, function code and two 16-bit fields.
void PutHeader(RequestFrame& frame, std::uint8_t slave, std::uint8_t function, std::uint16_t first,
               std::uint16_t second) {
    frame.Bytes[0] = slave;
    frame.Bytes[1] = function;
    PutWireWord(frame.Bytes + 2, first);
    PutWireWord(frame.Bytes + 4, second);
}

// Functions 3, 6 and 8: the header alone, closed by the CRC (8 bytes).
void PutShortRequest(RequestFrame& frame, std::uint8_t slave, std::uint8_t function, std::uint16_t first,
                     std::uint16_t second, int typeCode) {
    PutHeader(frame, slave, function, first, second);
    frame.FrameLength = 6;
    AppendCrc(frame);
    frame.TypeCode = static_cast<std::uint8_t>(typeCode);
}

// Where a register request goes: the slave and the register address, as the frame carries them.
struct RegisterTarget {
    std::uint8_t slave;
    std::uint16_t address;
};

RegisterTarget TargetOf(const RegisterDescriptor& descriptor, std::u16string_view slaveText) {
    return {SlaveAddressOf(slaveText), Low16(ParseIntegerText(descriptor.Address))};
}

using WriteData = std::array<std::uint8_t, kMaxWriteDataBytes>;

void PutLittleEndian32(WriteData& data, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t SinglePrecisionBits(std::u16string_view text) {
    const double value = ParseRealText(text);
    // Beyond the single-precision range the value would go out as infinity (or the cast be undefined).
    if (std::fabs(value) > FLT_MAX)
        throw ConversionError(FormatMessage("'%s' is not a valid floating point value", text));
    const float single = static_cast<float>(value);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &single, sizeof bits);
    return bits;
}

// The data area of a multiple write of `regCount` registers as it goes on the wire; bytes the
// payload leaves free stay zero.
WriteData WritePayload(int typeCode, std::u16string_view value, std::uint8_t regCount) {
    WriteData data{};
    switch (typeCode) {
        case kTypeWord:
        case kTypeInt:
        case kTypeHex:
            PutLittleEndian32(data, static_cast<std::uint32_t>(FittingInteger(value, typeCode, regCount)));
            break;
        case kTypeReal:
        case kTypePrec:
            PutLittleEndian32(data, SinglePrecisionBits(value));
            break;
        case kTypeText: {
            CheckTextFits(value, 2U * regCount);
            // Windows-1250, the code page replies are decoded with, so a written text reads back alike.
            for (std::size_t i = 0; i < value.size(); ++i) data[i] = Utf16ToCp1250(value[i]);
            // The NUL that ends a short text is already there: the rest of the area is zero.
            return data;
        }
        default:
            return data;
    }
    // The 32-bit number goes out as two registers, the low 16 bits first, each high byte first.
    SwapWordBytes(data.data(), 4);
    return data;
}

}  // namespace

std::uint8_t SlaveAddressOf(std::u16string_view slaveText) { return Low8(ParseIntegerText(slaveText)); }

void BuildReadRequest(RequestFrame& frame, const RegisterNode& node, std::u16string_view slaveText) {
    const RegisterDescriptor& descriptor = node.descriptor;
    const RegisterTarget target = TargetOf(descriptor, slaveText);
    const std::uint8_t regCount = Low8(ParseIntegerText(descriptor.Count));

    PutShortRequest(frame, target.slave, kFunctionReadHoldingRegisters, target.address, regCount,
                    DataTypeCodeOf(descriptor.DataType));
    frame.RegCount = regCount;
}

void BuildBlockRead(RequestFrame& frame, std::uint8_t slave, std::uint16_t address, std::uint16_t words) {
    // Many registers of mixed types: the type is each register's own once the reply is split.
    PutShortRequest(frame, slave, kFunctionReadHoldingRegisters, address, words, kTypeNone);
    frame.RegCount = static_cast<std::uint8_t>(words);
}

void BuildSingleWrite(RequestFrame& frame, const RegisterNode& node, std::u16string_view slaveText) {
    const RegisterDescriptor& descriptor = node.descriptor;
    const RegisterTarget target = TargetOf(descriptor, slaveText);
    // Converted as an integer whatever the data type; one register.
    const std::uint16_t value = Low16(FittingInteger(descriptor.Value, DataTypeCodeOf(descriptor.DataType), 1));

    PutShortRequest(frame, target.slave, kFunctionWriteSingleRegister, target.address, value,
                    DataTypeCodeOf(descriptor.DataType));
}

void BuildMultipleWrite(RequestFrame& frame, const RegisterNode& node, std::u16string_view slaveText) {
    const RegisterDescriptor& descriptor = node.descriptor;
    // Everything is converted and checked before the frame is touched, so a refused request
    // leaves the previous one intact.
    const RegisterTarget target = TargetOf(descriptor, slaveText);
    const int typeCode = DataTypeCodeOf(descriptor.DataType);
    const std::int32_t count = ParseIntegerText(descriptor.Count);
    const std::uint8_t regCount = Low8(count);
    if (regCount > kMaxWriteRegisters) {
        throw RequestError(FormatMessage("Rejestr '%s' ma za dużo słów (", descriptor.Name) +
                           std::to_string(count) + ") do zapisu w jednej ramce; najwyżej " +
                           std::to_string(kMaxWriteRegisters) + ".");
    }
    const WriteData data = WritePayload(typeCode, descriptor.Value, regCount);
    const std::size_t byteCount = 2U * regCount;

    PutHeader(frame, target.slave, kFunctionWriteMultipleRegisters, target.address, regCount);
    frame.RegCount = regCount;
    frame.Bytes[6] = static_cast<std::uint8_t>(byteCount);
    std::memcpy(frame.Bytes + kWriteDataOffset, data.data(), byteCount);
    frame.FrameLength = static_cast<std::uint8_t>(kWriteDataOffset + byteCount);
    AppendCrc(frame);
    frame.TypeCode = static_cast<std::uint8_t>(typeCode);
}

bool BuildDiagnostics(RequestFrame& frame, std::u16string_view slaveText, std::u16string_view subFunction,
                      std::u16string_view data) {
    const std::uint8_t slave = SlaveAddressOf(slaveText);
    // Broadcast: no slave would answer, so no diagnostics request is built.
    if (slave == 0) {
        frame.Bytes[0] = slave;
        frame.TypeCode = kTypeHex;
        return false;
    }
    const std::uint16_t subFunctionCode = Low16(ParseIntegerText(subFunction));
    const std::uint16_t dataWord = Low16(ParseIntegerText(data));

    PutShortRequest(frame, slave, kFunctionDiagnostics, subFunctionCode, dataWord, kTypeHex);
    return true;
}

}  // namespace kvb
