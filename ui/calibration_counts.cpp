/*
 * Keeps the per-value counts of the calibration histogram in a plain vector searched from the
 * front, matching value texts through a case fold for ASCII, Latin-1 and Latin Extended-A letters.
 * Pointers returned by the lookups point into the vector, so an append by a later
 * RaiseCalibrationCount can invalidate them.
 */
#include "ui/calibration_counts.h"

#include <algorithm>

namespace kvb {

namespace {

// Upper case for the letters a value text can hold: ASCII, Latin-1 and Latin Extended-A (Polish).
char16_t FoldCase(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
    // Latin-1 lower-case letters lie 0x20 above their upper case; 0xF7 is the division sign and
    // has no case.
    if (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7) return static_cast<char16_t>(c - 0x20);
    if (c == 0x00FF) return 0x0178;
    // Latin Extended-A pairs: upper case on even code points, except the two runs that start odd.
    if (c >= 0x0100 && c <= 0x017F && c != 0x0131 && c != 0x0138 && c != 0x0149 && c != 0x017F) {
        const bool oddRun = (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
        // Example: 0x0105 is odd in an even-based run, so it folds to 0x0104; 0x013A is even in
        // the odd run 0x0139..0x0148, so it folds to 0x0139.
        const bool lower = oddRun ? (c % 2 == 0) : (c % 2 == 1);
        if (lower) return static_cast<char16_t>(c - 1);
    }
    return c;
}

bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b) {
    // The four-iterator equal is false on different lengths, so a prefix never matches.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char16_t x, char16_t y) { return FoldCase(x) == FoldCase(y); });
}

}  // namespace

long long RaiseCalibrationCount(std::vector<CalibrationEntry>& counts, std::u16string_view value) {
    for (CalibrationEntry& entry : counts) {
        // The first matching entry keeps the text it was first stored with: "abc" then "ABC" gives
        // count 2 under "abc".
        if (SameTextIgnoringCase(entry.value, value)) return ++entry.count;
    }
    counts.push_back(CalibrationEntry{std::u16string(value), 1});
    return 1;
}

const CalibrationEntry* FindCalibrationEntry(const std::vector<CalibrationEntry>& counts, std::u16string_view value) {
    const auto found = std::find_if(counts.begin(), counts.end(), [value](const CalibrationEntry& entry) {
        return SameTextIgnoringCase(entry.value, value);
    });
    return found != counts.end() ? &*found : nullptr;
}

const CalibrationEntry* MostFrequentValue(const std::vector<CalibrationEntry>& counts) {
    const CalibrationEntry* best = nullptr;
    long long bestCount = 0;
    for (const CalibrationEntry& entry : counts) {
        // Strict greater-than keeps the earliest entry on ties. An entry with count 0 never wins,
        // so an empty vector gives null.
        if (entry.count > bestCount) {
            best = &entry;
            bestCount = entry.count;
        }
    }
    return best;
}

}  // namespace kvb
