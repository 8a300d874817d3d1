#pragma once
// The readings of one recording in memory: a tick per row, a reading per recorded register.
// Kept in fixed blocks of ticks, 8 bytes per reading and 16 per tick, so a day at 100 ms stays
// bounded and appending never copies what is already stored.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "record/reading.h"
#include "record/tick_time.h"

namespace kvb {

struct RecordedRegister {
    std::string name;     // UTF-8
    std::string address;  // as the map gives it
    bool operator==(const RecordedRegister&) const = default;
};

class TrendStore {
public:
    explicit TrendStore(std::vector<RecordedRegister> registers);

    // One tick with one reading per register, in the order of Registers(); a shorter list leaves
    // the rest empty, extra readings are ignored. A time earlier than the last tick's is taken as
    // the last tick's, so the times never go back.
    void Append(const TickTime& time, std::span<const Reading> readings);

    const std::vector<RecordedRegister>& Registers() const { return registers_; }
    std::size_t RegisterCount() const { return registers_.size(); }
    std::size_t TickCount() const { return tickCount_; }

    TickTime TimeAt(std::size_t tick) const;
    double SecondsAt(std::size_t tick) const { return Block(tick).seconds[Slot(tick)]; }
    // NaN when the reading is no number: a failed read or a text.
    double NumberAt(std::size_t tick, std::size_t reg) const;
    Reading ReadingAt(std::size_t tick, std::size_t reg) const;
    // NumberAt for every register of a tick at once, into `numbers` (RegisterCount() long).
    void NumbersAt(std::size_t tick, std::span<double> numbers) const;

    // The first tick whose time is at or after `seconds`; TickCount() when there is none.
    std::size_t FirstTickAtOrAfter(double seconds) const;

    // Heap bytes held for the readings, times and texts.
    std::size_t MemoryBytes() const;

    static constexpr std::size_t kTicksPerBlock = 4096;

private:
    struct TickBlock {
        std::unique_ptr<double[]> seconds;
        std::unique_ptr<std::int64_t[]> wallMilliseconds;
        std::unique_ptr<std::uint64_t[]> cells;  // kTicksPerBlock rows of RegisterCount() readings
    };

    const TickBlock& Block(std::size_t tick) const { return blocks_[tick / kTicksPerBlock]; }
    static std::size_t Slot(std::size_t tick) { return tick % kTicksPerBlock; }
    std::uint64_t CellOf(const Reading& reading);
    std::uint64_t CellAt(std::size_t tick, std::size_t reg) const {
        return Block(tick).cells[Slot(tick) * registers_.size() + reg];
    }

    std::vector<RecordedRegister> registers_;
    std::vector<TickBlock> blocks_;
    std::size_t tickCount_ = 0;
    // Texts are kept once each: a text register repeats its few values tick after tick.
    std::vector<std::string> texts_;
    std::unordered_map<std::string, std::uint32_t> textIndex_;
};

}  // namespace kvb
