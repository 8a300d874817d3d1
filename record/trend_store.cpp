/*
 * Stores a recording as blocks of 4096 ticks. Each block holds its tick times and one 64-bit cell
 * per register per tick. A cell is either a double's bits or a marked NaN that stands for a failed
 * read or for an index into the shared texts. Append fills cells through CellOf, adding a block
 * only when the last one is full. The readers decode cells with NumberOf or ReadingAt, and
 * FirstTickAtOrAfter searches the times, which Append keeps non-decreasing.
 */
#include "record/trend_store.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace kvb {

namespace {

// A reading is stored as the bits of a double. Numbers are themselves (a NaN read from a device
// made the plain quiet NaN); a failed read and a text are quiet NaNs with a marker that no
// arithmetic produces, the text's index in the low 32 bits.
constexpr std::uint64_t kMarkerMask = 0xFFFF'FFFF'0000'0000ULL;
constexpr std::uint64_t kMarker = 0x7FFD'4B56'0000'0000ULL;
constexpr std::uint64_t kEmptyPayload = 0xFFFF'FFFFULL;
// A failed read is the marker with all 32 low bits set.
constexpr std::uint64_t kEmptyCell = kMarker | kEmptyPayload;

// Only the high 32 bits are compared; the low 32 hold the text index.
bool IsMarked(std::uint64_t cell) { return (cell & kMarkerMask) == kMarker; }

double NumberOf(std::uint64_t cell) {
    return IsMarked(cell) ? std::numeric_limits<double>::quiet_NaN() : std::bit_cast<double>(cell);
}

std::uint64_t NumberCell(double value) {
    // Every NaN from a device is stored as the standard quiet NaN, so a stored number never
    // carries the marker bits.
    if (std::isnan(value)) value = std::numeric_limits<double>::quiet_NaN();
    return std::bit_cast<std::uint64_t>(value);
}

}  // namespace

TrendStore::TrendStore(std::vector<RecordedRegister> registers) : registers_(std::move(registers)) {}

std::uint64_t TrendStore::CellOf(const Reading& reading) {
    if (const double* number = std::get_if<double>(&reading)) return NumberCell(*number);
    const std::string* text = std::get_if<std::string>(&reading);
    if (text == nullptr) return kEmptyCell;
    // Only a new text is added: "ON", "OFF", "ON" give indexes 0, 1, 0.
    auto [at, added] = textIndex_.try_emplace(*text, static_cast<std::uint32_t>(texts_.size()));
    if (added) texts_.push_back(*text);
    return kMarker | at->second;
}

void TrendStore::Append(const TickTime& time, std::span<const Reading> readings) {
    // A block is added when the tick falls in slot 0 of a block not yet made: tick 4096 is slot 0
    // of block 1, while only block 0 exists.
    if (Slot(tickCount_) == 0 && tickCount_ / kTicksPerBlock == blocks_.size()) {
        // With no registers, the width is raised to 1 so the cell array is never made with zero
        // length.
        const std::size_t width = std::max<std::size_t>(registers_.size(), 1);
        blocks_.push_back({std::make_unique<double[]>(kTicksPerBlock),
                           std::make_unique<std::int64_t[]>(kTicksPerBlock),
                           std::make_unique<std::uint64_t[]>(kTicksPerBlock * width)});
    }
    TickBlock& block = blocks_.back();
    const std::size_t slot = Slot(tickCount_);
    // A time earlier than the last tick's is raised to it, keeping the order FirstTickAtOrAfter's
    // binary search relies on.
    block.seconds[slot] = tickCount_ > 0 ? std::max(time.seconds, SecondsAt(tickCount_ - 1)) : time.seconds;
    block.wallMilliseconds[slot] = time.wallMilliseconds;
    // Each row holds RegisterCount() cells, starting at slot times the row width.
    std::uint64_t* row = &block.cells[slot * registers_.size()];
    for (std::size_t reg = 0; reg < registers_.size(); ++reg)
        row[reg] = reg < readings.size() ? CellOf(readings[reg]) : kEmptyCell;
    ++tickCount_;
}

TickTime TrendStore::TimeAt(std::size_t tick) const {
    return {Block(tick).wallMilliseconds[Slot(tick)], SecondsAt(tick)};
}

double TrendStore::NumberAt(std::size_t tick, std::size_t reg) const { return NumberOf(CellAt(tick, reg)); }

void TrendStore::NumbersAt(std::size_t tick, std::span<double> numbers) const {
    const std::uint64_t* row = &Block(tick).cells[Slot(tick) * registers_.size()];
    const std::size_t count = std::min(numbers.size(), registers_.size());
    for (std::size_t reg = 0; reg < count; ++reg)
        numbers[reg] = NumberOf(row[reg]);
}

Reading TrendStore::ReadingAt(std::size_t tick, std::size_t reg) const {
    const std::uint64_t cell = CellAt(tick, reg);
    // An unmarked cell is a number, which may be the plain NaN a device sent.
    if (!IsMarked(cell)) return std::bit_cast<double>(cell);
    if (cell == kEmptyCell) return std::monostate{};
    // The low 32 bits give the text's place in texts_.
    return texts_[cell & kEmptyPayload];
}

std::size_t TrendStore::FirstTickAtOrAfter(double seconds) const {
    std::size_t low = 0;
    std::size_t high = tickCount_;
    // A lower-bound binary search: for tick times 0, 1 and 2 and a request of 1.5, it gives 2.
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (SecondsAt(middle) < seconds)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

std::size_t TrendStore::MemoryBytes() const {
    const std::size_t width = std::max<std::size_t>(registers_.size(), 1);
    // Counts the block vector's capacity, each block's three arrays in full, and, for each text,
    // its characters, its string object and two 32-bit words.
    std::size_t bytes = blocks_.capacity() * sizeof(TickBlock);
    bytes += blocks_.size() * kTicksPerBlock * (sizeof(double) + sizeof(std::int64_t) + width * sizeof(std::uint64_t));
    for (const std::string& text : texts_) bytes += text.capacity() + sizeof(std::string) + sizeof(std::uint32_t) * 2;
    return bytes;
}

}  // namespace kvb
