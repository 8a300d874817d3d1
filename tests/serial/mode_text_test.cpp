// Mode texts: the short form the connection panel composes and the keyword form.
#include <gtest/gtest.h>

#include "serial/line_settings.h"

namespace kvb {
namespace {

struct AcceptedMode {
    const char* text;
    LineSettings settings;
};

class ModeTextAccepted : public ::testing::TestWithParam<AcceptedMode> {};

TEST_P(ModeTextAccepted, GivesTheSettings) {
    const auto parsed = ParseModeText(GetParam().text);
    ASSERT_TRUE(parsed.has_value()) << GetParam().text;
    EXPECT_EQ(*parsed, GetParam().settings) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    ShortAndKeywordForms, ModeTextAccepted,
    ::testing::Values(
        // What the connection panel composes.
        AcceptedMode{"19200,e,8,1", {19200, Parity::Even, 8, StopBits::One}},
        AcceptedMode{"9600,o,8,1", {9600, Parity::Odd, 8, StopBits::One}},
        AcceptedMode{"115200,n,8,2", {115200, Parity::None, 8, StopBits::Two}},
        // Every parity letter, either case; every frame size and stop setting.
        AcceptedMode{"1200,M,7,1", {1200, Parity::Mark, 7, StopBits::One}},
        AcceptedMode{"1200,s,6,2", {1200, Parity::Space, 6, StopBits::Two}},
        AcceptedMode{"300,E,5,1.5", {300, Parity::Even, 5, StopBits::OneAndHalf}},
        AcceptedMode{"2400,N,8,1", {2400, Parity::None, 8, StopBits::One}},
        // Rates: the ends of the range, a rate outside the standard table.
        AcceptedMode{"50,n,8,1", {50, Parity::None, 8, StopBits::One}},
        AcceptedMode{"4000000,n,8,1", {4000000, Parity::None, 8, StopBits::One}},
        AcceptedMode{"12345,n,8,1", {12345, Parity::None, 8, StopBits::One}},
        // Blanks around a field, as a hand-typed rate may bring.
        AcceptedMode{" 19200 ,e, 8,1 ", {19200, Parity::Even, 8, StopBits::One}},
        // Keyword form: any order, keys and letters in either case.
        AcceptedMode{"baud=19200 parity=e data=8 stop=1", {19200, Parity::Even, 8, StopBits::One}},
        AcceptedMode{"stop=2 data=7 parity=O baud=9600", {9600, Parity::Odd, 7, StopBits::Two}},
        AcceptedMode{"BAUD=4800 Parity=n DATA=8 Stop=1.5", {4800, Parity::None, 8, StopBits::OneAndHalf}},
        AcceptedMode{"  baud=600\tparity=s  ", {600, Parity::Space, 8, StopBits::One}},
        // Keyword form, missing fields: parity n, data 8, stop 1.
        AcceptedMode{"baud=19200", {19200, Parity::None, 8, StopBits::One}},
        AcceptedMode{"baud=19200 stop=2", {19200, Parity::None, 8, StopBits::Two}},
        AcceptedMode{"data=7 baud=1200", {1200, Parity::None, 7, StopBits::One}}));

class ModeTextRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(ModeTextRefused, GivesNothing) { EXPECT_FALSE(ParseModeText(GetParam()).has_value()) << GetParam(); }

INSTANTIATE_TEST_SUITE_P(
    Malformed, ModeTextRefused,
    ::testing::Values(
        "", " ", ",,,", "19200", "19200,e", "19200,e,8", "19200,e,8,1,", "19200,e,8,1,x", "19200;e;8;1",
        // Rate: not a number, signs, out of range, too long.
        "abc,e,8,1", "-9600,e,8,1", "+9600,e,8,1", "0,n,8,1", "49,n,8,1", "4000001,n,8,1",
        "99999999999,n,8,1", "19 200,e,8,1", "0x4b00,n,8,1", "19200.0,n,8,1",
        // Parity, data bits, stop bits out of their sets.
        "19200,x,8,1", "19200,ee,8,1", "19200,,8,1", "19200,e,4,1", "19200,e,9,1", "19200,e,08,1",
        "19200,e,8,0", "19200,e,8,3", "19200,e,8,1.0", "19200,e,8,1,5",
        // Keyword form: rate missing, unknown keys (no flow control), repeated keys, bad values.
        "parity=e data=8 stop=1", "baud=19200 xon=on", "baud=19200 rts=on", "baud=19200 baud=9600",
        "baud=19200 parity=e parity=o", "baud= parity=e", "baud=19200 parity=", "baud=19200 data=9",
        "baud=19200 stop=3", "baud=19200,parity=e", "baud=19200 e", "baud==19200", "=19200",
        // Mixed forms.
        "19200,e,8,1 baud=19200", "baud=19200,e,8,1"));

}  // namespace
}  // namespace kvb
