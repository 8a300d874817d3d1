/*
 * Turns a tick's value texts into the readings and columns used by the CSV file and the trend, and
 * decides whether the tick makes a row at all.
 */
#include "record/tick_readings.h"

#include "record/reading_of_register.h"

namespace kvb {

std::vector<RecordedRegister> RecordedColumns(std::span<RegisterNode* const> registers) {
    std::vector<RecordedRegister> columns;
    for (const RegisterNode* node : registers) columns.push_back(RecordedRegisterOf(node->descriptor));
    return columns;
}

std::vector<Reading> TickReadings(std::span<RegisterNode* const> registers, const RecordingTick& tick) {
    std::vector<Reading> readings;
    // Stops at the shorter of the two lists; TrendStore::Append leaves any missing registers
    // empty.
    for (std::size_t i = 0; i < registers.size() && i < tick.values.size(); ++i)
        readings.push_back(ReadingOfValue(registers[i]->descriptor, tick.values[i].text));
    return readings;
}

// With the link lost and nothing read, the tick makes no row; with the link up, even a tick with
// no readings makes a row of empty cells.
bool TickMakesRow(const RecordingTick& tick, bool linkLost) { return tick.AnyRead() || !linkLost; }

}  // namespace kvb
