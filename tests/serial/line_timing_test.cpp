// Character times and the time-outs that fit a line's rate.
#include "serial/line_timing.h"

#include <gtest/gtest.h>

#include "tests/support/pty_pair.h"

namespace kvb {
namespace {

using namespace std::chrono_literals;

// The time of one character in ns, and the ReadIntervalTimeout the line should get.
struct TimingCase {
    const char* mode;
    std::chrono::nanoseconds character;
    std::uint32_t interval;  // ms
};

// Names the case in test listings.
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.mode; }

class LineTiming : public testing::TestWithParam<TimingCase> {};

TEST_P(LineTiming, CharacterTimeAndTimeouts) {
    const TimingCase& c = GetParam();
    const LineSettings line = *ParseModeText(c.mode);
    // Start, data, parity and stop bits over the rate, truncated to ns. For 9600 8E1, 11/9600 s
    // gives 1145833 ns. For 1200 with 5 data bits and 1.5 stop bits, 7.5 bits give 6250000 ns.
    EXPECT_EQ(CharacterTime(line), c.character);
    // The 8 ns tolerance allows one ns of rounding per character over 8 characters.
    EXPECT_NEAR(static_cast<double>(WireTime(line, 8).count()), static_cast<double>(c.character.count() * 8), 8.0);
    // The frame gap is 3.5 characters but never under 2 ms. At 9600 8E1 that is about 4.01 ms. At
    // 115200 8E1 3.5 characters are about 334 us, so the gap is 2 ms.
    EXPECT_EQ(FrameGap(line), std::max<std::chrono::nanoseconds>(c.character * 7 / 2, 2ms));

    const SerialTimeouts timeouts = TimeoutsForLine(line, kDefaultReplyTimeoutMs);
    // Only the interval depends on the line. Three characters at 600 8E1 are 55 ms and at 300 8N1
    // 100 ms. Faster lines stay at the 30 ms floor.
    EXPECT_EQ(timeouts.ReadIntervalTimeout, c.interval);
    EXPECT_EQ(timeouts.ReadTotalTimeoutMultiplier, 0U);
    EXPECT_EQ(timeouts.ReadTotalTimeoutConstant, 40U);
    EXPECT_EQ(timeouts.WriteTotalTimeoutMultiplier, 0U);
    EXPECT_EQ(timeouts.WriteTotalTimeoutConstant, 30U);
}

// 8E1 and 8N2 take 11 bits a character, 8N1 10; the interval is at least 30 ms and 3 characters.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineTiming,
    testing::Values(TimingCase{"9600,e,8,1", 1145833ns, 30}, TimingCase{"9600,n,8,1", 1041666ns, 30},
                    TimingCase{"9600,n,8,2", 1145833ns, 30}, TimingCase{"115200,e,8,1", 95486ns, 30},
                    TimingCase{"1200,e,8,1", 9166666ns, 30}, TimingCase{"600,e,8,1", 18333333ns, 55},
                    TimingCase{"300,n,8,1", 33333333ns, 100}, TimingCase{"baud=1200 data=5 stop=1.5", 6250000ns, 30}),
    [](const testing::TestParamInfo<TimingCase>& info) {
        // Non-alphanumerics become underscores, because test names may hold only letters, digits
        // and underscores. So "9600,e,8,1" becomes 9600_e_8_1.
        std::string name = info.param.mode;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(ReplyTimeout, StaysWithinItsRange) {
    // Zero and negative requests clamp to the minimum, too large ones to the maximum.
    EXPECT_EQ(ReplyTimeoutWithin(0), kMinReplyTimeoutMs);
    EXPECT_EQ(ReplyTimeoutWithin(-5), kMinReplyTimeoutMs);
    EXPECT_EQ(ReplyTimeoutWithin(250), 250);
    EXPECT_EQ(ReplyTimeoutWithin(1000000), kMaxReplyTimeoutMs);
    EXPECT_EQ(TimeoutsForLine(*ParseModeText("9600,e,8,1"), 250).ReadTotalTimeoutConstant, 250U);
    // A 10 ms request still yields a 40 ms read constant.
    EXPECT_EQ(TimeoutsForLine(*ParseModeText("9600,e,8,1"), 10).ReadTotalTimeoutConstant, 40U);
}

// The open port's line is used again: 600 8E1 keeps its 55 ms interval, and the new reply time-out
// becomes the read constant.
TEST(SetReplyTimeout, AppliesTheOpenPortsTimeouts) {
    test::PtyPair pair;
    SerialLink link;
    ASSERT_TRUE(link.Open(pair.SlavePath(), "600,e,8,1"));
    ASSERT_TRUE(link.SetReplyTimeout(120));
    const SerialTimeouts& applied = link.Timeouts();
    EXPECT_EQ(applied.ReadIntervalTimeout, 55U);
    EXPECT_EQ(applied.ReadTotalTimeoutConstant, 120U);
    link.Close();
    EXPECT_FALSE(link.SetReplyTimeout(120)) << "no port, no time-outs";
}

}  // namespace
}  // namespace kvb
