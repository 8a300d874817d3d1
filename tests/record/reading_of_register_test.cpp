/*
 * Checks ReadingOfRegister, which turns a descriptor's data type and value text into a Reading. It
 * also checks RecordedRegisterOf, which gives the name and address as UTF-8, and RecordingClock's
 * tick times. Numeric types parse to double whatever the case of the type name, with a decimal
 * comma and $-prefixed hex. A value that does not parse for its type is kept as text, and an empty
 * value is a failed read.
 */
#include "record/reading_of_register.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kvb {
namespace {

TEST(ReadingOfRegister, NumbersByTypeTextsAsTheyStandFailuresEmpty) {
    struct Case {
        const char16_t* type;
        const char16_t* value;
        Reading reading;
    };
    // "12,50" reads as 12.5 because the decimal separator is a comma. "$FFFFFFFF" shows that hex
    // values go up to 32 bits unsigned. "NAN?" and "$XYZ" fail to parse and fall back to text,
    // while a TEXT value stays text even when it looks like a number.
    const Case cases[] = {
        {u"WORD", u"65535", 65535.0},
        {u"INT", u"-12", -12.0},
        {u"int", u"7", 7.0},
        {u"REAL", u"12,50", 12.5},
        {u"PREC", u"-0,1000000000", -0.1},
        {u"HEX", u"$00FF", 255.0},
        {u"HEX", u"$FFFFFFFF", 4294967295.0},
        {u"TEXT", u"KV10 ąę", std::string("KV10 ąę")},
        {u"TEXT", u"123", std::string("123")},
        {u"REAL", u"NAN?", std::string("NAN?")},
        {u"HEX", u"$XYZ", std::string("$XYZ")},
        {u"WORD", u"", std::monostate{}},
        {u"TEXT", u"", std::monostate{}},
    };
    for (const Case& c : cases) {
        RegisterDescriptor desc;
        desc.DataType = c.type;
        desc.Value = c.value;
        EXPECT_EQ(ReadingOfRegister(desc), c.reading) << std::string(c.value, c.value + 3);
    }
}

TEST(RecordedRegisterOf, NameAndAddressInUtf8) {
    RegisterDescriptor desc;
    desc.Name = u"Napięcie";
    desc.Address = u"$10";
    EXPECT_EQ(RecordedRegisterOf(desc), (RecordedRegister{"Napięcie", "$10"}));
}

// Seconds count from the clock's construction and must not fall between calls. Wall time is
// system_clock milliseconds since the epoch, taken at or after the moment recorded just before the
// clock.
TEST(RecordingClock, SecondsRiseFromZeroWallTimeIsNow) {
    using namespace std::chrono;
    const auto before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const RecordingClock clock;
    const TickTime first = clock.Now();
    const TickTime second = clock.Now();
    EXPECT_GE(first.seconds, 0.0);
    EXPECT_LT(first.seconds, 5.0);
    EXPECT_GE(second.seconds, first.seconds);
    EXPECT_GE(first.wallMilliseconds, before);
    EXPECT_GE(clock.StartWallMilliseconds(), before);
    // 5 s of slack allows for a slow or loaded machine.
    EXPECT_LT(first.wallMilliseconds - before, 5000);
}

}  // namespace
}  // namespace kvb
