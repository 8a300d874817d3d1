/*
 * Models serial timing: each byte takes one character time, zero at baud 0. Received tracks when
 * incoming bytes end. Send queues outgoing bytes with their finishing times, which the caller
 * awaits with NextDue and collects with TakeDue.
 */
#include "sim/paced_line.h"

#include <algorithm>

#include "serial/line_timing.h"

namespace kvb::sim {

PacedLine::PacedLine(const LineSettings& line)
    : character_(line.baud == 0 ? std::chrono::nanoseconds::zero() : kvb::CharacterTime(line)) {}

PacedLine::Clock::time_point PacedLine::Received(std::size_t count, Clock::time_point at) {
    // Bytes arriving while earlier ones are still on the line follow them: with 1 ms characters
    // and the line idle, 8 bytes at t end at t+8 ms.
    inFree_ = std::max(at, inFree_) + character_ * static_cast<std::int64_t>(count);
    return inFree_;
}

void PacedLine::Send(const std::vector<std::uint8_t>& bytes, Clock::time_point start) {
    // A send starts no earlier than the previous one ends, so replies never overlap, and each byte
    // is due at the end of its character.
    Clock::time_point at = std::max(start, outFree_);
    for (std::uint8_t byte : bytes) {
        at += character_;
        queued_.emplace_back(at, byte);
    }
    outFree_ = at;
}

std::optional<PacedLine::Clock::time_point> PacedLine::NextDue() const {
    if (queued_.empty()) return std::nullopt;
    return queued_.front().first;
}

std::vector<std::uint8_t> PacedLine::TakeDue(Clock::time_point now) {
    std::vector<std::uint8_t> due;
    while (!queued_.empty() && queued_.front().first <= now) {
        due.push_back(queued_.front().second);
        queued_.pop_front();
    }
    return due;
}

}  // namespace kvb::sim
