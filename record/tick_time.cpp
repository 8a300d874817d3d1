/*
 * Gives each tick two times: the wall clock read fresh each time and seconds measured on the
 * steady clock from the recording's start. It also turns a wall time in milliseconds into local
 * calendar fields and ISO text.
 */
#include "record/tick_time.h"

#include <cstdio>

namespace kvb {

namespace {

std::int64_t WallMillisecondsNow() {
    using namespace std::chrono;
    // Milliseconds since the Unix epoch, as system_clock counts them.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Floor division, so times before the epoch keep their milliseconds positive.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

RecordingClock::RecordingClock() : startSteady_(std::chrono::steady_clock::now()), startWall_(WallMillisecondsNow()) {}

TickTime RecordingClock::Now() const {
    // Only the steady clock is used here, so changing the system time during a run leaves these
    // seconds unchanged.
    const std::chrono::duration<double> since = std::chrono::steady_clock::now() - startSteady_;
    return {WallMillisecondsNow(), since.count()};
}

std::tm LocalTimeOf(std::int64_t wallMilliseconds) {
    const std::time_t seconds = static_cast<std::time_t>(FloorDiv(wallMilliseconds, 1000));
    std::tm local{};
    // localtime_r fills the caller's struct instead of a shared static one.
    localtime_r(&seconds, &local);
    return local;
}

std::string IsoLocalTimeText(std::int64_t wallMilliseconds) {
    const std::tm t = LocalTimeOf(wallMilliseconds);
    // With FloorDiv, -1500 ms gives second -2 and 500 ms, never a negative millisecond.
    const long long milliseconds = wallMilliseconds - FloorDiv(wallMilliseconds, 1000) * 1000;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lld", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, milliseconds);
    return text;
}

}  // namespace kvb
