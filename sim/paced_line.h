#pragma once
// The simulator's end of a line with a wire rate. A pseudo-terminal moves bytes at once; this
// says when received bytes would really have crossed the line, and lets bytes out one character
// time apart, as a UART sends them. With baud 0 everything crosses at once.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "serial/line_settings.h"

namespace kvb::sim {

class PacedLine {
public:
    using Clock = std::chrono::steady_clock;

    explicit PacedLine(const LineSettings& line);

    // `count` bytes came in at `at`: when the last of them is over on the line.
    Clock::time_point Received(std::size_t count, Clock::time_point at);
    // `bytes` go out from `start`, or once the line is free of what was queued before.
    void Send(const std::vector<std::uint8_t>& bytes, Clock::time_point start);

    // When the next queued byte is due.
    std::optional<Clock::time_point> NextDue() const;
    // The queued bytes due by `now`, in order; a byte is due once it has crossed the line.
    std::vector<std::uint8_t> TakeDue(Clock::time_point now);

    std::chrono::nanoseconds CharacterTime() const { return character_; }

private:
    std::chrono::nanoseconds character_;
    Clock::time_point inFree_{};
    Clock::time_point outFree_{};
    std::deque<std::pair<Clock::time_point, std::uint8_t>> queued_;
};

}  // namespace kvb::sim
