/*
 * Derives the reply length from a request and checks received bytes against it.
 * ExpectedReplyLength reads the function code and register count from the request. AnsweringLength
 * then accepts either an exception frame or a normal reply whose address, function, byte count or
 * echoed fields, and CRC all match.
 */
#include "modbus/reply_match.h"

#include <algorithm>

#include "modbus/function_codes.h"

namespace kvb {
namespace {

constexpr std::size_t kExceptionLength = 5;
constexpr std::size_t kEchoLength = 8;
// Address and function code, then the fields a write or diagnostics reply repeats.
constexpr std::size_t kHeader = 2;
constexpr std::size_t kEchoedFieldsEnd = 6;

unsigned RegistersAsked(const RequestFrame& request) {
    // The register count sits high byte first in bytes 4 and 5.
    return static_cast<unsigned>(request.Bytes[4] << 8 | request.Bytes[5]);
}

// The byte count of a read reply is one byte: a read of more than 127 registers cannot be answered.
constexpr unsigned kMostRegistersAnswered = 127;

}  // namespace

std::size_t ExpectedReplyLength(const RequestFrame& request) {
    // A frame too short for header and CRC, or slave 0 (broadcast), gets no reply.
    if (request.FrameLength < kEchoLength || request.Bytes[0] == 0) return 0;
    switch (request.Bytes[1]) {
        case kFunctionReadHoldingRegisters: {
            const unsigned registers = RegistersAsked(request);
            // Ten registers expect 5 + 20 = 25 bytes: address, function, byte count, data and CRC.
            return registers <= kMostRegistersAnswered ? 5 + 2 * static_cast<std::size_t>(registers) : 0;
        }
        case kFunctionWriteSingleRegister:
        case kFunctionDiagnostics:
        case kFunctionWriteMultipleRegisters:
            return kEchoLength;
        default:
            return 0;
    }
}

std::size_t AnsweringLength(const RequestFrame& request, std::span<const std::uint8_t> reply) {
    const std::size_t expected = ExpectedReplyLength(request);
    if (expected == 0 || reply.size() < kExceptionLength || reply[0] != request.Bytes[0]) return 0;
    const std::uint8_t function = request.Bytes[1];
    std::size_t length = 0;
    // An exception needs only 5 bytes, so it is taken before the reply is measured against the
    // expected length.
    if (reply[1] == (function | kExceptionBit)) {
        length = kExceptionLength;
    } else if (reply[1] != function || reply.size() < expected) {
        return 0;
    } else if (function == kFunctionReadHoldingRegisters) {
        // expected - 5 is twice the registers asked, the only byte count accepted.
        if (reply[2] != expected - 5) return 0;
        length = expected;
    } else {
        // Bytes 2 to 5, the address and the value or count, must repeat the request's.
        if (!std::equal(reply.begin() + kHeader, reply.begin() + kEchoedFieldsEnd, request.Bytes + kHeader)) return 0;
        length = expected;
    }
    return CheckCrc(reply.data(), static_cast<std::uint16_t>(length)) ? length : 0;
}

}  // namespace kvb
