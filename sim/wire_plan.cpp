/*
 * Adds to the turnaround the lateness FirstIn finds for the request's register range, or zero when
 * it finds none.
 */
#include "sim/wire_plan.h"

#include "sim/register_range.h"

namespace kvb::sim {

std::chrono::milliseconds ReplyDelay(const WirePlan& wire, const std::vector<std::uint8_t>& request) {
    const auto late = FirstIn(wire.late, RangeOf(request));
    return wire.turnaround + (late == wire.late.end() ? std::chrono::milliseconds(0) : late->second);
}

}  // namespace kvb::sim
