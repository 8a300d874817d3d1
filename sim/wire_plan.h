#pragma once
// How the simulated device meets the line: the rate its bytes go out at, its thinking time, an
// adapter that echoes, and replies that come late for chosen registers.
#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

#include "serial/line_settings.h"

namespace kvb::sim {

struct WirePlan {
    // Baud 0: bytes go out at once, as a pseudo-terminal moves them. Otherwise one character
    // time apart at this rate and character frame (8 data bits).
    LineSettings line{0, Parity::Even, 8, StopBits::One};
    // From the end of a request on the line to the start of its reply.
    std::chrono::milliseconds turnaround{0};
    // Every byte the master sends comes back to it first, as from an echoing RS-485 adapter.
    bool echo = false;
    // Requests touching one of these registers are answered this much later still.
    std::map<std::uint16_t, std::chrono::milliseconds> late;
};

// From the end of `request` (a whole one) to the start of its reply: the turnaround, and the
// lateness of the first chosen register it touches.
std::chrono::milliseconds ReplyDelay(const WirePlan& wire, const std::vector<std::uint8_t>& request);

}  // namespace kvb::sim
