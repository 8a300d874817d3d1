#pragma once
// The counts of the calibration histogram: one entry per distinct value text, in order of first
// appearance, found by value text ignoring letter case.
#include <string>
#include <string_view>
#include <vector>

namespace kvb {

struct CalibrationEntry {
    std::u16string value;
    long long count = 0;
};

// Counts one more reply of `value` (a new entry starts at 1); returns the entry's new count.
long long RaiseCalibrationCount(std::vector<CalibrationEntry>& counts, std::u16string_view value);

// The entry of `value`, found ignoring letter case; none when it was never counted.
const CalibrationEntry* FindCalibrationEntry(const std::vector<CalibrationEntry>& counts, std::u16string_view value);

// The entry with the highest count, the first one on equal counts; none while nothing is counted.
const CalibrationEntry* MostFrequentValue(const std::vector<CalibrationEntry>& counts);

}  // namespace kvb
