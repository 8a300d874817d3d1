// Group reads against a scripted device: walks that complete, break off and resume.
#include <gtest/gtest.h>

#include "regmap/errors.h"
#include "tests/modbus/exchange_fixture.h"

namespace kvb::test {
namespace {

Bytes WordReply(std::uint8_t value) { return WithCrc({0x01, 0x03, 0x02, 0x00, value}); }

// Group G with registers A, B, C at addresses 1, 2, 3; group H with X, Y at 11, 12. Read one by
// one, as "Odczyt blokami" unchecked does.
class GroupTest : public ExchangeTest {
protected:
    GroupTest() {
        options.blockReads = false;
        g = &AddGroup(map, u"G");
        a = &Add(map, g, {u"A", u"1"});
        b = &Add(map, g, {u"B", u"2"});
        c = &Add(map, g, {u"C", u"3"});
        h = &AddGroup(map, u"H");
        x = &Add(map, h, {u"X", u"11"});
        y = &Add(map, h, {u"Y", u"12"});
    }

    static std::uint8_t AddressIn(const Bytes& request) { return request.at(3); }

    RegisterNode *g, *a, *b, *c, *h, *x, *y;
};

TEST_F(GroupTest, WalkReadsEveryRegisterThenFrames) {
    ScriptedReplies device(link, {DeviceStep::Reply(WordReply(1)), DeviceStep::Reply(WordReply(2)),
                                DeviceStep::Reply(WordReply(3))});
    EXPECT_EQ(Read(g), ExchangeOutcome::Ok);
    const auto& requests = device.Requests();

    ASSERT_EQ(requests.size(), 3U);
    EXPECT_EQ(AddressIn(requests[0]), 1);
    EXPECT_EQ(AddressIn(requests[2]), 3);
    EXPECT_EQ(host.lines, (std::vector<std::u16string>{u"G:", u"A\t1", u"B\t2", u"C\t3", u""}));
    EXPECT_EQ(a->descriptor.Value, u"1");
    EXPECT_EQ(c->descriptor.Value, u"3");
    EXPECT_FALSE(State().GroupRead);
    EXPECT_EQ(State().CurNode, nullptr);
    EXPECT_EQ(State().CurDesc, &c->descriptor);
}

TEST_F(GroupTest, AStopEndsTheWalkBeforeItsNextRequest) {
    host.stopAfterReads = 2;
    ScriptedReplies device(link, {DeviceStep::Reply(WordReply(1)), DeviceStep::Reply(WordReply(2))});
    EXPECT_EQ(Read(g), ExchangeOutcome::Ok);
    EXPECT_EQ(device.Requests().size(), 2U) << "C is not asked for";
    EXPECT_EQ(host.readsStarted, (std::vector<std::u16string>{u"A", u"B"}));
    EXPECT_EQ(host.lines, (std::vector<std::u16string>{u"G:", u"A\t1", u"B\t2"})) << "no closing line: the walk did not end";
    EXPECT_FALSE(State().GroupRead) << "nothing of the walk stays pending";
    EXPECT_EQ(State().CurNode, c) << "the register it stopped before";
}

TEST_F(GroupTest, WithoutLogOnlyTheExchangeLines) {
    options.log = false;
    ScriptedReplies device(link, {DeviceStep::Reply(WordReply(1)), DeviceStep::Reply(WordReply(2)),
                                DeviceStep::Reply(WordReply(3))});
    Read(g);
    device.Requests();
    EXPECT_EQ(host.lines, (std::vector<std::u16string>{u"A\t1", u"B\t2", u"C\t3"}));
}

TEST_F(GroupTest, GroupWithoutChildrenLogsItsNameOnly) {
    RegisterNode& empty = AddGroup(map, u"E");
    Read(&empty);
    EXPECT_EQ(host.lines, std::vector<std::u16string>{u"E:"});
    EXPECT_FALSE(State().GroupRead);
    EXPECT_EQ(State().CurNode, nullptr);
    ExpectNothingSent();
}

// Children whose parent lacks the has-children flag are not reached, as in the tree control.
TEST_F(GroupTest, ChildrenAreFoundThroughTheHasChildrenFlag) {
    h->states &= static_cast<std::uint16_t>(~kStateHasChildren);
    Read(h);
    EXPECT_EQ(host.lines, std::vector<std::u16string>{u"H:"});
    ExpectNothingSent();
}

// A broken walk leaves nothing pending: a later read of the failed register reads that register
// alone, and clicks in the tree are not held.
TEST_F(GroupTest, BrokenWalkLeavesNothingPending) {
    {
        ScriptedReplies device(link, {DeviceStep::Reply(WordReply(1)), DeviceStep::Silent()});
        Read(g);
        device.Requests();
    }
    EXPECT_EQ(host.lines, (std::vector<std::u16string>{u"G:", u"A\t1"}));
    EXPECT_FALSE(State().GroupRead);
    EXPECT_EQ(State().CurNode, b);

    ScriptedReplies device(link, {DeviceStep::Reply(WordReply(2))});
    Read(State().CurNode);
    EXPECT_EQ(device.Requests().size(), 1U);
    EXPECT_EQ(host.lines, (std::vector<std::u16string>{u"G:", u"A\t1", u"B\t2"}));
    EXPECT_FALSE(State().GroupRead);
    EXPECT_EQ(State().CurNode, b);
    ExpectNothingSent();
}

struct BreakCase {
    const char* label;
    DeviceStep step;
    ExchangeOutcome outcome;  // the group read's: that of the register it stopped at
};

// Names the case in test listings.
void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.label; }

class WalkBreaksOff : public GroupTest, public testing::WithParamInterface<BreakCase> {};

TEST_P(WalkBreaksOff, AtTheFailingRegister) {
    ScriptedReplies device(link, {DeviceStep::Reply(WordReply(1)), GetParam().step});
    EXPECT_EQ(Read(g), GetParam().outcome);
    EXPECT_EQ(device.Requests().size(), 2U);
    EXPECT_FALSE(State().GroupRead);
    EXPECT_EQ(State().CurNode, b);
    EXPECT_EQ(b->descriptor.Value, u"");
    ExpectNothingSent();
}

INSTANTIATE_TEST_SUITE_P(Failures, WalkBreaksOff,
                         testing::Values(BreakCase{"no_reply", DeviceStep::Silent(), ExchangeOutcome::NoReply},
                                         BreakCase{"crc_error", DeviceStep::Reply({0x01, 0x03, 0x02, 0x00, 0x02, 0x00, 0x00}),
                                                   ExchangeOutcome::CrcError},
                                         BreakCase{"exception", DeviceStep::Reply({0x01, 0x83, 0x02, 0xC0, 0xF1}),
                                                   ExchangeOutcome::ExceptionReply}),
                         [](const testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.label); });

TEST_F(GroupTest, ClosedPortBreaksTheWalkOff) {
    link.Close();
    Read(g);
    EXPECT_EQ(outcomes, std::vector<ExchangeOutcome>{ExchangeOutcome::NotConnected});
    EXPECT_EQ(host.lines, std::vector<std::u16string>{u"G:"});
    EXPECT_FALSE(State().GroupRead);
    EXPECT_EQ(State().CurNode, a);
}

// A recording tick after a broken walk reads the recorded register only.
TEST_F(GroupTest, RecordingTickAfterABrokenWalkReadsOnlyItsRegister) {
    {
        ScriptedReplies device(link, {DeviceStep::Silent()});
        Read(g);
        device.Requests();
    }
    options.recording = true;
    ScriptedReplies device(link, {DeviceStep::Reply(WordReply(7))});
    Read(x);
    const auto& requests = device.Requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(AddressIn(requests[0]), 11);
    ASSERT_EQ(host.lines.size(), 2U);
    EXPECT_EQ(host.lines[1].substr(8), u"\t7");
    EXPECT_FALSE(State().GroupRead);
    ExpectNothingSent();
}

// Every child is read as a register, whatever its own Access; the walk passes no group boundary.
TEST_F(GroupTest, WalkReadsChildrenWhateverTheirAccess) {
    RegisterNode& mixed = AddGroup(map, u"M");
    Add(map, &mixed, {u"P", u"21", u"WORD", u"1", u"RW"});
    Add(map, &mixed, {u"Q", u"22", u"WORD", u"1", u""});
    ScriptedReplies device(link, {DeviceStep::Reply(WordReply(1)), DeviceStep::Reply(WordReply(2))});
    Read(&mixed);
    EXPECT_EQ(device.Requests().size(), 2U);
    EXPECT_EQ(host.lines, (std::vector<std::u16string>{u"M:", u"P\t1", u"Q\t2", u""}));
}

// A long group walks as a loop: a thousand registers neither deepen the stack nor stop early.
TEST_F(GroupTest, LongGroupWalksToTheEnd) {
    constexpr int kRegisters = 1000;
    RegisterNode& big = AddGroup(map, u"BIG");
    for (int i = 0; i < kRegisters; ++i) Add(map, &big, {u"R", u"5"});
    ScriptedReplies device(link, std::vector<DeviceStep>(kRegisters, DeviceStep::Reply(WordReply(9))));
    Read(&big);
    EXPECT_EQ(device.Requests().size(), static_cast<std::size_t>(kRegisters));
    EXPECT_EQ(host.lines.size(), static_cast<std::size_t>(kRegisters + 2));
    EXPECT_FALSE(State().GroupRead);
}

// A register further on whose address does not convert ends the walk with the error.
TEST_F(GroupTest, ConversionErrorInsideTheWalkPropagates) {
    b->descriptor.Address = u"bad";
    ScriptedReplies device(link, {DeviceStep::Reply(WordReply(1))});
    EXPECT_THROW(Read(g), ConversionError);
    device.Requests();
    EXPECT_FALSE(State().GroupRead);
    EXPECT_EQ(State().CurNode, b);
    ExpectNothingSent();
}

}  // namespace
}  // namespace kvb::test
