#pragma once
// A moment on the monotonic clock by which a blocking step must end, or no limit at all.
// Wall-clock jumps must not stretch or cut a serial time-out.
#include <algorithm>
#include <chrono>
#include <climits>

namespace kvb {

class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    static Deadline Never() { return Deadline(); }

    static Deadline At(Clock::time_point at) {
        Deadline deadline;
        deadline.limited_ = true;
        deadline.at_ = at;
        return deadline;
    }

    static Deadline After(Clock::duration span) { return At(Clock::now() + span); }

    static Deadline Earlier(const Deadline& a, const Deadline& b) {
        if (!a.limited_) return b;
        if (!b.limited_) return a;
        return a.at_ <= b.at_ ? a : b;
    }

    static Deadline Later(const Deadline& a, const Deadline& b) {
        if (!a.limited_) return a;
        if (!b.limited_) return b;
        return a.at_ >= b.at_ ? a : b;
    }

    bool Limited() const { return limited_; }
    bool Expired() const { return limited_ && Clock::now() >= at_; }

    // What is left as a poll() time-out: -1 without a limit; rounded up, so a wait never ends
    // before the deadline.
    int PollMilliseconds() const {
        if (!limited_) return -1;
        const auto left = at_ - Clock::now();
        if (left <= Clock::duration::zero()) return 0;
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        return static_cast<int>(std::min<decltype(milliseconds)>(milliseconds, INT_MAX));
    }

private:
    Deadline() = default;

    bool limited_ = false;
    Clock::time_point at_{};
};

}  // namespace kvb
