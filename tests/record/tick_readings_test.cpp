/*
 * Checks that RecordedColumns and TickReadings keep the registers' order, turning each register
 * into a name/address pair and each exchange outcome with its text into a Reading. A non-Ok
 * outcome becomes a failed read. It also checks TickMakesRow, which decides whether a recording
 * tick yields a row.
 */
#include "record/tick_readings.h"

#include <gtest/gtest.h>

#include "tests/support/test_map.h"

namespace kvb {
namespace {

using test::Add;
using test::AddGroup;

TEST(TickReadings, ColumnsAndReadingsInTheRegistersOrderAFailedReadEmpty) {
    RegisterMap map;
    RegisterNode& group = AddGroup(map, u"Pomiary");
    std::vector<RegisterNode*> registers{&Add(map, &group, {u"W", u"4", u"WORD", u"1", u"RO", u"", u""}),
                                         &Add(map, &group, {u"T", u"5", u"TEXT", u"2", u"RO", u"", u""}),
                                         &Add(map, &group, {u"R", u"7", u"REAL", u"2", u"RO", u"", u""})};
    EXPECT_EQ(RecordedColumns(registers),
              (std::vector<RecordedRegister>{{"W", "4"}, {"T", "5"}, {"R", "7"}}));
    RecordingTick tick;
    // The NoReply outcome gives a failed read whatever its text holds.
    tick.values = {{ExchangeOutcome::Ok, u"42"}, {ExchangeOutcome::Ok, u"AB"}, {ExchangeOutcome::NoReply, u""}};
    EXPECT_EQ(TickReadings(registers, tick), (std::vector<Reading>{42.0, std::string("AB"), std::monostate{}}));
}

TEST(TickMakesRow, OnlyATickTheLinkWentAwayInWithNothingReadIsNoRow) {
    struct Case {
        std::vector<ExchangeOutcome> outcomes;
        bool linkLost;
        bool row;
    };
    using enum ExchangeOutcome;
    // Only the case where the link was lost and no exchange came back Ok yields no row. Ticks with
    // nothing Ok but the link still up, such as all NoReply or a CRC error, still make a row.
    const Case cases[] = {
        {{Ok, Ok}, false, true},
        {{Ok, NotConnected}, true, true},
        {{NoReply, NoReply}, false, true},
        {{NoReply, NotConnected}, true, false},
        {{CrcError}, false, true},
    };
    for (const Case& c : cases) {
        RecordingTick tick;
        // Only Ok exchanges carry a value text.
        for (const ExchangeOutcome outcome : c.outcomes) tick.values.push_back({outcome, outcome == Ok ? u"1" : u""});
        EXPECT_EQ(TickMakesRow(tick, c.linkLost), c.row) << c.outcomes.size() << c.linkLost;
    }
}

}  // namespace
}  // namespace kvb
