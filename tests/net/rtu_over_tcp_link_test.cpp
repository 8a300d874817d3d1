// RTU frames over TCP through RtuOverTcpLink: to kvb10sim --rtu-tcp, and to socat relaying a TCP
// port to the simulator's pseudo-terminal as a transparent serial-to-Ethernet gateway does.
#include "net/rtu_over_tcp_link.h"

#include <gtest/gtest.h>

#include <memory>

#include "modbus/reply_decoder.h"
#include "tests/net/net_fixture.h"

namespace kvb::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// Which process holds the TCP end: the simulator speaking RTU over TCP itself, or socat moving
// bytes between that port and the simulator's serial device.
enum class Gateway { Simulator, Socat };

class RtuOverTcpGateways : public ::testing::TestWithParam<Gateway> {
protected:
    void SetUp() override {
        const std::string address = "127.0.0.1:" + std::to_string(port);
        // In the socat variant, the simulator keeps its pseudo-terminal and does not publish.
        // socat alone owns the TCP port and opens the device raw with echo off, so bytes pass
        // through unchanged.
        if (GetParam() == Gateway::Simulator) {
            sim = std::make_unique<SimProcess>(WriteMap(dir, NetMapFields()),
                                               std::vector<std::string>{"--no-pty", "--slave", "5", "--rtu-tcp", address});
        } else {
            sim = std::make_unique<SimProcess>(WriteMap(dir, NetMapFields()),
                                               std::vector<std::string>{"--no-publish", "--slave", "5"});
            socat = std::make_unique<ChildProcess>(
                std::vector<std::string>{"socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
                                         "FILE:" + sim->DevicePath() + ",raw,echo=0"},
                dir / "socat.log");
        }
        // socat listens a moment after it starts; a refused connection costs nothing.
        const auto end = Clock::now() + 20s;
        // A link that fails to open is replaced by a fresh one every 20 ms until one opens or 20 s
        // pass. The assertion then reports the last attempt's system error text.
        link = std::make_unique<RtuOverTcpLink>("127.0.0.1", port);
        while (!link->Opened() && Clock::now() < end) {
            std::this_thread::sleep_for(20ms);
            link = std::make_unique<RtuOverTcpLink>("127.0.0.1", port);
        }
        ASSERT_TRUE(link->Opened()) << link->Error().systemText;
    }

    TempDir dir;
    RegisterMap map;
    std::vector<RegisterNode*> nodes = FillNetMap(map);
    std::uint16_t port = FreeLoopbackPort();
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<ChildProcess> socat;
    std::unique_ptr<RtuOverTcpLink> link;
};

TEST_P(RtuOverTcpGateways, ReadsEveryDataType) {
    for (std::size_t i = 0; i < kNetRegisters.size(); ++i) {
        // nodes[i] is filled from kNetRegisters[i], so the index ties each read to its expected
        // shown text, and streaming i names the register that failed.
        const Bytes reply = Read(*link, *nodes[i]);
        ASSERT_FALSE(reply.empty()) << i;
        EXPECT_EQ(DecodeReadReply(DataTypeCodeOf(nodes[i]->descriptor.DataType), reply), kNetRegisters[i].shown) << i;
    }
}

TEST_P(RtuOverTcpGateways, WritesAreReadBackAndExceptionsPassThrough) {
    RegisterNode& real = *nodes[3];
    // Values are written with a decimal comma; -7,5 reads back with two decimals as -7,50.
    real.descriptor.Value = u"-7,5";
    RequestFrame request;
    BuildMultipleWrite(request, real, kUnitText);
    EXPECT_FALSE(Exchange(*link, request).empty());
    EXPECT_EQ(DecodeReadReply(DataTypeCodeOf(real.descriptor.DataType), Read(*link, real)), u"-7,50");

    RegisterNode& absent = *nodes[0];
    // Address 100 is outside the map, so slave 5 answers with function 3 carrying its high bit
    // (0x83) and exception code 2, framed with its CRC.
    absent.descriptor.Address = u"100";
    EXPECT_EQ(Read(*link, absent), (WithCrc({5, 0x83, 0x02})));
}

TEST_P(RtuOverTcpGateways, AbsentSlaveLeavesTheLinkUsable) {
    ASSERT_TRUE(link->SetReplyTimeout(300));
    const auto start = Clock::now();
    // Unit 6 is not the simulator's slave 5, so nothing answers and the read ends at the 300 ms
    // reply time-out. The following read of unit 5 shows the silent exchange left nothing that
    // spoils the next one.
    EXPECT_TRUE(Read(*link, *nodes[0], u"6").empty());
    EXPECT_LT(Clock::now() - start, 300ms + kSlack);
    EXPECT_EQ(DecodeReadReply(DataTypeCodeOf(nodes[0]->descriptor.DataType), Read(*link, *nodes[0])), u"42");
}

TEST_P(RtuOverTcpGateways, GatewayThatGoesAwayIsAVanishedDevice) {
    ASSERT_FALSE(Read(*link, *nodes[0]).empty());
    // Stopping whichever process holds the TCP end drops the connection. The loss reaches the link
    // asynchronously, so CheckLost is polled for up to 5 s, and after that every read comes back
    // empty.
    if (socat) {
        socat->Stop();
    } else {
        sim->Stop();
    }
    const auto end = Clock::now() + 5s;
    while (!link->CheckLost() && Clock::now() < end) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(link->Lost());
    EXPECT_TRUE(Read(*link, *nodes[0]).empty());
}

INSTANTIATE_TEST_SUITE_P(Both, RtuOverTcpGateways, ::testing::Values(Gateway::Simulator, Gateway::Socat),
                         [](const auto& info) { return info.param == Gateway::Simulator ? "kvb10sim" : "socat"; });

}  // namespace
}  // namespace kvb::test
