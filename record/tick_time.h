#pragma once
// When a tick was read: the wall clock for people, the seconds since the start for plotting. The
// two are taken separately so a clock set during a run moves neither the plot nor the elapsed time.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

namespace kvb {

struct TickTime {
    std::int64_t wallMilliseconds = 0;  // since the Unix epoch
    double seconds = 0.0;               // since the recording began, from a monotonic clock
    bool operator==(const TickTime&) const = default;
};

// Hands out the time of each tick of one recording.
class RecordingClock {
public:
    RecordingClock();
    TickTime Now() const;
    std::int64_t StartWallMilliseconds() const { return startWall_; }

private:
    std::chrono::steady_clock::time_point startSteady_;
    std::int64_t startWall_;
};

// Local time, broken down, of a wall-clock time in milliseconds.
std::tm LocalTimeOf(std::int64_t wallMilliseconds);

// "2024-03-05T14:05:09.123": local time, ISO 8601 with milliseconds.
std::string IsoLocalTimeText(std::int64_t wallMilliseconds);

}  // namespace kvb
