/*
 * Checks TrendStore, which keeps, per tick, a TickTime (wall milliseconds and seconds) and one
 * Reading per recorded register. Readings are given back as ReadingAt, as NumberAt with NaN for
 * texts and failed reads, and in bulk through NumbersAt. Stored seconds never decrease, and
 * FirstTickAtOrAfter finds the first tick at or after a time. Storage runs in blocks of
 * kTicksPerBlock ticks, and MemoryBytes is measured both for the cost per point and for the
 * sharing of repeated texts.
 */
#include "record/trend_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kvb {
namespace {

const std::vector<RecordedRegister> kThree{{"SIG", "4"}, {"T", "$10"}, {"NAZWA", "20"}};

TEST(TrendStore, GivesBackEveryKindOfReading) {
    TrendStore store(kThree);
    // A NaN with its sign bit set, as a device might deliver. It must survive as a number and stay
    // distinct from a failed read.
    const double deviceNaN = -std::numeric_limits<double>::quiet_NaN();
    // The ticks cover numbers, texts (the empty one included), failed reads, infinity, 1e300 and
    // negative zero.
    const std::vector<std::vector<Reading>> ticks{
        {1.5, -2.0, std::string("abc")},
        {std::monostate{}, 0.0, std::string("")},
        {deviceNaN, std::numeric_limits<double>::infinity(), std::monostate{}},
        {1e300, -0.0, std::string("abc")},
    };
    // Tick i gets wall time 1000 + i ms and 0.1 × i seconds.
    for (std::size_t i = 0; i < ticks.size(); ++i) store.Append({1000 + static_cast<long>(i), 0.1 * i}, ticks[i]);

    ASSERT_EQ(store.TickCount(), ticks.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_EQ(store.TimeAt(i), (TickTime{1000 + static_cast<long>(i), 0.1 * i}));
        for (std::size_t reg = 0; reg < 3; ++reg) {
            const Reading got = store.ReadingAt(i, reg);
            const Reading& want = ticks[i][reg];
            if (const double* number = std::get_if<double>(&want); number && std::isnan(*number)) {
                // A NaN read from the device stays a number, not a failed read.
                ASSERT_TRUE(std::holds_alternative<double>(got)) << i << "," << reg;
                EXPECT_TRUE(std::isnan(std::get<double>(got)));
            } else {
                EXPECT_EQ(got, want) << i << "," << reg;
            }
        }
    }
    // Negative zero keeps its sign through storage.
    EXPECT_TRUE(std::signbit(std::get<double>(store.ReadingAt(3, 1))));
    EXPECT_EQ(store.NumberAt(0, 0), 1.5);
    EXPECT_TRUE(std::isnan(store.NumberAt(0, 2)));  // a text
    EXPECT_TRUE(std::isnan(store.NumberAt(1, 0)));  // a failed read

    std::vector<double> numbers(3);
    // The buffer holds one slot per register. The text in register 2 comes back as NaN.
    store.NumbersAt(3, numbers);
    EXPECT_EQ(numbers[0], 1e300);
    EXPECT_EQ(numbers[1], 0.0);
    EXPECT_TRUE(std::isnan(numbers[2]));
}

TEST(TrendStore, ShortTickLeavesTheRestEmptyAndExtraReadingsAreIgnored) {
    TrendStore store(kThree);
    // A tick with one reading leaves the other two registers as failed reads. The tick with four
    // readings drops the fourth.
    store.Append({0, 0.0}, std::vector<Reading>{7.0});
    store.Append({0, 1.0}, std::vector<Reading>{1.0, 2.0, 3.0, 4.0});
    EXPECT_EQ(store.ReadingAt(0, 0), Reading(7.0));
    EXPECT_EQ(store.ReadingAt(0, 1), Reading(std::monostate{}));
    EXPECT_EQ(store.ReadingAt(0, 2), Reading(std::monostate{}));
    EXPECT_EQ(store.ReadingAt(1, 2), Reading(3.0));
}

TEST(TrendStore, TimesNeverGoBack) {
    TrendStore store(std::vector<RecordedRegister>{{"A", "1"}});
    // The 1.5 s tick arrives after 2.0 s. Its time is raised to 2.0 so the times stay ordered, but
    // its reading 1.5 is kept.
    for (double seconds : {1.0, 2.0, 1.5, 3.0}) store.Append({0, seconds}, std::vector<Reading>{seconds});
    EXPECT_EQ(store.SecondsAt(2), 2.0);
    EXPECT_EQ(store.ReadingAt(2, 0), Reading(1.5));
    EXPECT_EQ(store.SecondsAt(3), 3.0);
}

TEST(TrendStore, ReadingsAcrossBlocksStayInPlace) {
    TrendStore store(std::vector<RecordedRegister>{{"A", "1"}, {"B", "2"}});
    // Three full blocks plus 17 ticks cross block boundaries and end part-way into a fourth block.
    const std::size_t ticks = TrendStore::kTicksPerBlock * 3 + 17;
    for (std::size_t i = 0; i < ticks; ++i) {
        const Reading hole = std::monostate{};
        // Every fifth tick of register B is a failed read, which checks that failed reads stay at
        // their own tick across blocks.
        const std::vector<Reading> readings{static_cast<double>(i), i % 5 == 0 ? hole : Reading(-double(i))};
        store.Append({static_cast<std::int64_t>(i), i * 0.1}, readings);
    }
    for (std::size_t i = 0; i < ticks; ++i) {
        ASSERT_EQ(store.NumberAt(i, 0), static_cast<double>(i));
        ASSERT_EQ(std::isnan(store.NumberAt(i, 1)), i % 5 == 0) << i;
        ASSERT_EQ(store.TimeAt(i).wallMilliseconds, static_cast<std::int64_t>(i));
    }
}

TEST(TrendStore, FirstTickAtOrAfter) {
    TrendStore store(std::vector<RecordedRegister>{{"A", "1"}});
    for (double seconds : {0.0, 0.5, 0.5, 1.0, 2.0}) store.Append({0, seconds}, std::vector<Reading>{0.0});
    // Ticks 1 and 2 share 0.5 s, and a search for 0.5 gives the first of them. 0.7 gives tick 3. A
    // time past the last tick gives the tick count, 5, and an empty store gives 0.
    const std::pair<double, std::size_t> cases[] = {{-1.0, 0}, {0.0, 0}, {0.1, 1}, {0.5, 1},
                                                    {0.7, 3},  {2.0, 4}, {2.5, 5}};
    for (auto [seconds, tick] : cases) EXPECT_EQ(store.FirstTickAtOrAfter(seconds), tick) << seconds;
    EXPECT_EQ(TrendStore(std::vector<RecordedRegister>{{"A", "1"}}).FirstTickAtOrAfter(0.0), 0u);
}

// A day at 100 ms.
TEST(TrendStore, ADayOfTicksTakesAtMost32BytesAPoint) {
    // 864000 ticks is 24 × 3600 s at ten ticks a second.
    constexpr std::size_t kTicks = 864'000;
    for (std::size_t registers : {1u, 20u}) {
        TrendStore store(std::vector<RecordedRegister>(registers, RecordedRegister{"R", "1"}));
        std::vector<Reading> readings(registers, Reading(1.0));
        for (std::size_t i = 0; i < kTicks; ++i) store.Append({0, i * 0.1}, readings);
        // Bytes per point divides all the store's memory, times included, by ticks × registers.
        // With one register, the per-tick time cost falls wholly on that one point.
        const double perPoint = static_cast<double>(store.MemoryBytes()) / static_cast<double>(kTicks * registers);
        EXPECT_LE(perPoint, 32.0) << registers << " registers";
        // RecordProperty adds the measured figure to the test report.
        RecordProperty("bytes_per_point_" + std::to_string(registers), std::to_string(perPoint));
    }
}

TEST(TrendStore, RepeatedTextsAreKeptOnce) {
    TrendStore store(std::vector<RecordedRegister>{{"T", "1"}});
    // After the first tick, 999 more ticks of the same 1000-character text must not raise
    // MemoryBytes at all.
    const std::vector<Reading> readings{std::string(1000, 'x')};
    store.Append({0, 0.0}, readings);
    const std::size_t afterOne = store.MemoryBytes();
    for (int i = 1; i < 1000; ++i) store.Append({0, double(i)}, readings);
    EXPECT_EQ(store.MemoryBytes(), afterOne);
}

}  // namespace
}  // namespace kvb
