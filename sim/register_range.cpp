/*
 * Reads a request's register span from its function code at byte 1: the address at bytes 2-3 and
 * the count at bytes 4-5; other codes give count 0.
 */
#include "sim/register_range.h"

#include "modbus/function_codes.h"

namespace kvb::sim {

RegisterRange RangeOf(const std::vector<std::uint8_t>& request) {
    switch (request[1]) {
    case kFunctionReadHoldingRegisters:
    case kFunctionWriteMultipleRegisters:
        return {WordAt(request, 2), WordAt(request, 4)};
    case kFunctionWriteSingleRegister:
        return {WordAt(request, 2), 1};
    default:
        return {};
    }
}

}  // namespace kvb::sim
