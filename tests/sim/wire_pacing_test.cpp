// The simulator as a wire: replies at the line's rate after the device's turnaround, an
// adapter's echo, late replies for chosen registers; on the network faces the turnaround and the
// late replies alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "connect/open_network_link.h"
#include "tests/net/net_fixture.h"
#include "tests/sim/sim_fixture.h"
#include "tests/support/sim_process.h"

namespace kvb::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Register 5 of slave 1 holds 42, register 6 holds 7.
const Bytes kRead5 = WithCrc({0x01, 0x03, 0x00, 0x05, 0x00, 0x01});
const Bytes kReply5 = WithCrc({0x01, 0x03, 0x02, 0x00, 0x2A});
const Bytes kRead6 = WithCrc({0x01, 0x03, 0x00, 0x06, 0x00, 0x01});
const Bytes kReply6 = WithCrc({0x01, 0x03, 0x02, 0x00, 0x07});

class WirePacing : public ::testing::Test {
protected:
    TempDir dir;
    const std::filesystem::path map =
        WriteMap(dir, {{u"A", u"5", u"WORD", u"1", u"RW", u"42"}, {u"B", u"6", u"WORD", u"1", u"RW", u"7"}});
};

std::chrono::milliseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

struct PaceCase {
    const char* label;
    std::vector<std::string> options;
    // From sending the 8-byte request: the request's own time on the wire, the turnaround, then
    // the reply's 7 characters.
    std::chrono::milliseconds firstByte;
    std::chrono::milliseconds wholeReply;
};

// Names the case in test listings.
void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.label; }

class Paced : public WirePacing, public testing::WithParamInterface<PaceCase> {};

// Lower bounds only: a loaded machine may be late, never early.
TEST_P(Paced, ReplyCrossesTheLineAtItsRate) {
    const PaceCase& c = GetParam();
    SimProcess sim(map, c.options);
    RawLine line(sim.DevicePath(), BaudOption(c.options));
    const auto start = Clock::now();
    line.Send(kRead5);
    Bytes reply = line.ReceiveCount(1);
    const auto first = Since(start);
    const Bytes rest = line.ReceiveCount(kReply5.size() - 1);
    const auto whole = Since(start);
    reply.insert(reply.end(), rest.begin(), rest.end());
    EXPECT_EQ(reply, kReply5);
    EXPECT_GE(first, c.firstByte);
    EXPECT_GE(whole, c.wholeReply);
    EXPECT_LT(whole, c.wholeReply + 1000ms);
}

// 8E1 and 8N2: 11 bits a character, 8N1: 10.
INSTANTIATE_TEST_SUITE_P(
    Lines, Paced,
    testing::Values(PaceCase{"at_once", {}, 0ms, 0ms},
                    PaceCase{"1200_8E1", {"--baud", "1200"}, 80ms, 135ms},
                    PaceCase{"1200_8N1", {"--baud", "1200", "--parity", "none"}, 73ms, 124ms},
                    PaceCase{"2400_8N2", {"--baud", "2400", "--parity", "none", "--stop-bits", "2"}, 40ms, 67ms},
                    PaceCase{"9600_8E1_turnaround_50", {"--baud", "9600", "--turnaround", "50"}, 60ms, 66ms},
                    PaceCase{"turnaround_without_a_rate", {"--turnaround", "50"}, 50ms, 50ms}),
    [](const testing::TestParamInfo<PaceCase>& info) { return std::string(info.param.label); });

TEST_F(WirePacing, EchoComesBeforeTheReply) {
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--echo"}, {"--echo", "--baud", "9600"}}) {
        SCOPED_TRACE(options.size());
        SimProcess sim(map, options);
        RawLine line(sim.DevicePath(), BaudOption(options));
        Bytes expected = kRead5;
        expected.insert(expected.end(), kReply5.begin(), kReply5.end());
        EXPECT_EQ(line.Exchange(kRead5), expected);
        // What is not for this device comes back too, as an adapter sends everything back.
        const Bytes otherSlave = WithCrc({0x02, 0x03, 0x00, 0x05, 0x00, 0x01});
        EXPECT_EQ(line.Exchange(otherSlave), otherSlave);
        const Bytes noise = {0xFF, 0x00, 0x55};
        EXPECT_EQ(line.Exchange(noise), noise);
    }
}

TEST_F(WirePacing, EchoAtTheRateEndsWithTheRequest) {
    SimProcess sim(map, {"--echo", "--baud", "1200", "--turnaround", "40"});
    RawLine line(sim.DevicePath(), 1200);
    const auto start = Clock::now();
    line.Send(kRead5);
    EXPECT_EQ(line.ReceiveCount(kRead5.size()), kRead5);
    const auto echoed = Since(start);
    EXPECT_GE(echoed, 70ms) << "8 characters at 1200 baud take 73 ms";
    EXPECT_EQ(line.ReceiveCount(kReply5.size()), kReply5);
    EXPECT_GE(Since(start), 73ms + 40ms + 64ms - 5ms);
}

TEST_F(WirePacing, LateRepliesForChosenRegistersOnly) {
    SimProcess sim(map, {"--late", "5:150"});
    RawLine line(sim.DevicePath());
    auto start = Clock::now();
    line.Send(kRead5);
    EXPECT_EQ(line.ReceiveCount(kReply5.size()), kReply5);
    EXPECT_GE(Since(start), 150ms);

    start = Clock::now();
    line.Send(kRead6);
    EXPECT_EQ(line.ReceiveCount(kReply6.size()), kReply6);
    EXPECT_LT(Since(start), 150ms);

    // A range over the chosen register is late too.
    start = Clock::now();
    line.Send(WithCrc({0x01, 0x03, 0x00, 0x05, 0x00, 0x02}));
    EXPECT_EQ(line.ReceiveCount(9), WithCrc({0x01, 0x03, 0x04, 0x00, 0x2A, 0x00, 0x07}));
    EXPECT_GE(Since(start), 150ms);
}

// A late reply does not hold up the device: the next request is taken meanwhile, and its reply
// follows the late one on the line.
TEST_F(WirePacing, RequestDuringALateReplyIsAnsweredAfterIt) {
    SimProcess sim(map, {"--late", "5:100"});
    RawLine line(sim.DevicePath());
    line.Send(kRead5);
    std::this_thread::sleep_for(20ms);
    line.Send(kRead6);
    Bytes expected = kReply5;
    expected.insert(expected.end(), kReply6.begin(), kReply6.end());
    EXPECT_EQ(line.ReceiveCount(expected.size()), expected);
}

RequestFrame FrameOf(const Bytes& request) {
    RequestFrame frame;
    std::copy(request.begin(), request.end(), frame.Bytes);
    frame.FrameLength = static_cast<std::uint8_t>(request.size());
    return frame;
}

// Through the links, as the tool reads. At 50 baud the reply alone would take 1.5 s, and an echo
// would spoil it: neither is a network face's.
TEST_F(WirePacing, NetworkFacesAnswerAfterTheTurnaroundAndLateRegistersOnly) {
    const std::uint16_t tcp = FreeLoopbackPort();
    const std::uint16_t rtu = FreeLoopbackPort();
    SimProcess sim(map, {"--no-pty", "--tcp", "127.0.0.1:" + std::to_string(tcp), "--rtu-tcp",
                         "127.0.0.1:" + std::to_string(rtu), "--turnaround", "100", "--late", "5:150", "--baud", "50",
                         "--echo"});
    const struct {
        const char* what;
        Bytes request;
        Bytes reply;
        std::chrono::milliseconds delay;
    } cases[] = {
        {"turnaround", kRead6, kReply6, 100ms},
        {"late register", kRead5, kReply5, 250ms},
    };
    for (const LinkAddress& address :
         {LinkAddress{LinkKind::ModbusTcp, "127.0.0.1", tcp}, LinkAddress{LinkKind::RtuOverTcp, "127.0.0.1", rtu}}) {
        LinkError error;
        const auto link = OpenNetworkLink(address, 3000, error);
        ASSERT_NE(link, nullptr) << error.systemText;
        for (const auto& c : cases) {
            const auto start = Clock::now();
            EXPECT_EQ(Exchange(*link, FrameOf(c.request)), c.reply) << address.port << " " << c.what;
            const auto waited = Since(start);
            EXPECT_GE(waited, c.delay) << address.port << " " << c.what;
            EXPECT_LT(waited, c.delay + kSlack) << address.port << " " << c.what;
        }
    }
}

TEST(WireOptions, BadValuesAreRefused) {
    TempDir dir;
    const auto map = WriteMap(dir, {});
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--baud", "10"}, {"--baud", "x"}, {"--parity", "mark"}, {"--stop-bits", "3"},
          {"--turnaround", "-1"}, {"--late", "5"}, {"--late", "x:5"}, {"--late", "5:70000"}}) {
        SCOPED_TRACE(options.front() + " " + options.back());
        EXPECT_THROW(SimProcess(map, options), std::runtime_error);
    }
}

}  // namespace
}  // namespace kvb::test
