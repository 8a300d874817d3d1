#include "modbus/reply_complete.h"

#include "modbus/frame.h"
#include "modbus/function_codes.h"
#include "serial/serial_link.h"

namespace kvb {

namespace {

// The length the reply's header announces, or 0 while it cannot be told yet (or never).
std::size_t AnnouncedLength(const std::uint8_t* bytes, std::size_t count) {
    if (count < 2) return 0;
    const std::uint8_t function = bytes[1];
    if (function & kExceptionBit) return 5;
    switch (function) {
        case kFunctionReadHoldingRegisters:
            return count < 3 ? 0 : 5 + static_cast<std::size_t>(bytes[2]);
        case kFunctionWriteSingleRegister:
        case kFunctionDiagnostics:
        case kFunctionWriteMultipleRegisters:
            return 8;
        default:
            return 0;
    }
}

}  // namespace

bool ReplyComplete(const std::uint8_t* bytes, std::size_t count) {
    const std::size_t length = AnnouncedLength(bytes, count);
    // A frame the buffer cannot hold arrives cut: only the time-outs end that read.
    if (length == 0 || length != count || length > kSerialBufferSize) return false;
    return CheckCrc(bytes, static_cast<std::uint16_t>(count));
}

}  // namespace kvb
