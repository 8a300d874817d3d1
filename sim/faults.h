#pragma once
// Faults the simulator can be told to inject, so the tool's handling of a bad line can be tried.
#include <cstdint>
#include <set>

namespace kvb::sim {

struct FaultPlan {
    unsigned dropEvery = 0;     // every N-th request to this slave goes unanswered (0: never)
    unsigned corruptEvery = 0;  // every N-th reply carries a bad CRC (0: never)
    std::set<std::uint16_t> failingAddresses;  // reads and writes touching these get exception 04
    // A device that takes small blocks only: a request for more than maxBlock registers (0: any
    // number) gets exception blockRefusal, or no reply when that is 0.
    unsigned maxBlock = 0;
    std::uint8_t blockRefusal = 3;
};

// Counts requests and replies against the plan.
class FaultCounter {
public:
    explicit FaultCounter(const FaultPlan& plan) : plan_(plan) {}

    bool DropNextRequest() { return Every(plan_.dropEvery, requests_); }
    bool CorruptNextReply() { return Every(plan_.corruptEvery, replies_); }

private:
    static bool Every(unsigned period, unsigned& counter) {
        if (period == 0) return false;
        counter = counter % period + 1;
        return counter == period;
    }

    const FaultPlan& plan_;
    unsigned requests_ = 0;
    unsigned replies_ = 0;
};

}  // namespace kvb::sim
