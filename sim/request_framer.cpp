#include "sim/request_framer.h"

#include <modbus.h>

#include "modbus/frame.h"
#include "modbus/function_codes.h"
#include "sim/function_codes.h"

namespace kvb::sim {
namespace {

constexpr std::size_t kUnknownLength = 0;
constexpr std::size_t kNeedMoreBytes = 1;

// The request length the first bytes promise, kUnknownLength for a function not served, or
// kNeedMoreBytes until the bytes that tell it have arrived.
std::size_t ExpectedLength(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 2) return kNeedMoreBytes;
    switch (bytes[1]) {
    case MODBUS_FC_READ_HOLDING_REGISTERS:
    case MODBUS_FC_WRITE_SINGLE_REGISTER:
    case kFunctionDiagnostics:
        return 8;
    case MODBUS_FC_WRITE_MULTIPLE_REGISTERS:
        return bytes.size() < 7 ? kNeedMoreBytes : 9 + static_cast<std::size_t>(bytes[6]);
    default:
        return kUnknownLength;
    }
}

}  // namespace

void RequestFramer::Append(const std::uint8_t* bytes, std::size_t count) {
    pending_.insert(pending_.end(), bytes, bytes + count);
}

std::optional<std::vector<std::uint8_t>> RequestFramer::NextRequest() {
    while (!pending_.empty()) {
        const std::size_t length = ExpectedLength(pending_);
        const bool cut = length == kNeedMoreBytes || (length != kUnknownLength && pending_.size() < length);
        if (cut && !silent_) return std::nullopt;
        if (!cut && length != kUnknownLength) {
            if (CheckCrc(pending_.data(), static_cast<std::uint16_t>(length))) {
                std::vector<std::uint8_t> request(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(length));
                pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(length));
                return request;
            }
        }
        // Not a request starting here: try from the next byte.
        pending_.erase(pending_.begin());
    }
    silent_ = false;
    return std::nullopt;
}

}  // namespace kvb::sim
