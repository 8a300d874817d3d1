/*
 * Checks the helpers that count calibration values held as UTF-16 text in a vector of
 * CalibrationEntry. RaiseCalibrationCount appends an unseen value with count 1, or raises the
 * count of the entry that matches without regard to letter case, including Polish letters, and
 * returns the new count. FindCalibrationEntry matches the same way without changing counts and
 * returns null when nothing matches. MostFrequentValue returns the entry with the highest count,
 * prefers the earlier entry on a tie, and returns null for an empty vector.
 */
#include "ui/calibration_counts.h"

#include <gtest/gtest.h>

namespace kvb {
namespace {

TEST(CalibrationCounts, NewValuesAppendInOrderAndRepeatsRaise) {
    std::vector<CalibrationEntry> counts;
    EXPECT_EQ(RaiseCalibrationCount(counts, u"100"), 1);
    EXPECT_EQ(RaiseCalibrationCount(counts, u"101"), 1);
    EXPECT_EQ(RaiseCalibrationCount(counts, u"100"), 2);
    ASSERT_EQ(counts.size(), 2U);
    EXPECT_EQ(counts[0].value, u"100");
    EXPECT_EQ(counts[1].value, u"101");
}

TEST(CalibrationCounts, ValuesAreFoundIgnoringLetterCase) {
    std::vector<CalibrationEntry> counts;
    RaiseCalibrationCount(counts, u"$ff");
    EXPECT_EQ(RaiseCalibrationCount(counts, u"$FF"), 2);
    RaiseCalibrationCount(counts, u"\u017C\u00F3\u0142w");  // żółw
    EXPECT_EQ(RaiseCalibrationCount(counts, u"\u017B\u00D3\u0141W"), 2);  // ŻÓŁW
    // $F is not a prefix match for $ff, so it starts its own entry.
    EXPECT_EQ(RaiseCalibrationCount(counts, u"$F"), 1);
    ASSERT_EQ(counts.size(), 3U);
    // Later spellings only raise the count; the entry keeps the text that was seen first.
    EXPECT_EQ(counts[0].value, u"$ff");  // the text first seen stays
}

TEST(CalibrationCounts, FindLooksUpIgnoringLetterCaseWithoutCounting) {
    std::vector<CalibrationEntry> counts;
    EXPECT_EQ(FindCalibrationEntry(counts, u"$ff"), nullptr);
    RaiseCalibrationCount(counts, u"$ff");
    RaiseCalibrationCount(counts, u"$FF");
    const CalibrationEntry* found = FindCalibrationEntry(counts, u"$Ff");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->count, 2);
    EXPECT_EQ(FindCalibrationEntry(counts, u"$F"), nullptr);
    EXPECT_EQ(counts[0].count, 2) << "looking up counts nothing";
}

TEST(CalibrationCounts, EmptyValueIsAnEntryOfItsOwn) {
    std::vector<CalibrationEntry> counts;
    RaiseCalibrationCount(counts, u"");
    EXPECT_EQ(RaiseCalibrationCount(counts, u""), 2);
    // The empty text matches only itself, never "0".
    EXPECT_EQ(RaiseCalibrationCount(counts, u"0"), 1);
}

TEST(MostFrequentValue, HighestCountFirstOnTies) {
    std::vector<CalibrationEntry> counts;
    EXPECT_EQ(MostFrequentValue(counts), nullptr);
    RaiseCalibrationCount(counts, u"100");
    RaiseCalibrationCount(counts, u"101");
    // A 1 to 1 tie goes to 100, the earlier entry.
    EXPECT_EQ(MostFrequentValue(counts)->value, u"100");
    RaiseCalibrationCount(counts, u"101");
    EXPECT_EQ(MostFrequentValue(counts)->value, u"101");
    RaiseCalibrationCount(counts, u"100");
    // At 2 to 2, 100 leads again because it comes first in the vector.
    EXPECT_EQ(MostFrequentValue(counts)->value, u"100");
}

}  // namespace
}  // namespace kvb
