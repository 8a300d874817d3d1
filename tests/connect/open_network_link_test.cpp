// Opening a network link from a parsed port text: which link, which reply time-out, which error.
#include "connect/open_network_link.h"

#include <gtest/gtest.h>

#include "tests/net/net_fixture.h"

namespace kvb::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Without a given reply time-out both kinds wait 1000 ms, and a given 150 ms replaces that. The
// exchange must come back empty after about that long.
TEST(OpenNetworkLink, SilentServerIsWaitedForTheReplyTimeOutOrTheGatewayDefault) {
    // The kernel completes the connections; nobody ever answers them.
    LoopbackListener silent;
    const struct {
        LinkKind kind;
        std::optional<std::uint16_t> replyTimeoutMs;
        std::chrono::milliseconds expected;
    } cases[] = {
        {LinkKind::ModbusTcp, std::nullopt, 1000ms},
        {LinkKind::RtuOverTcp, std::nullopt, 1000ms},
        {LinkKind::ModbusTcp, 150, 150ms},
        {LinkKind::RtuOverTcp, 150, 150ms},
    };
    for (const auto& c : cases) {
        LinkError error;
        const auto link = OpenNetworkLink({c.kind, "127.0.0.1", silent.Port()}, c.replyTimeoutMs, error);
        ASSERT_NE(link, nullptr) << error.systemText;
        const auto start = Clock::now();
        EXPECT_TRUE(Exchange(*link, ReadOneRequest()).empty());
        const auto waited = Clock::now() - start;
        // The time is measured around the whole Exchange, so the time-out must fire no more than 5
        // ms before the expected value and less than kSlack after it.
        EXPECT_GE(waited, c.expected - 5ms) << c.expected.count();
        EXPECT_LT(waited, c.expected + kSlack) << c.expected.count();
        // Neither network kind reports a local echo.
        EXPECT_EQ(link->Echo(), LocalEcho::Absent);
    }
}

TEST(OpenNetworkLink, RefusedConnectionIsNoLinkAndSaysWhere) {
    // Nothing is started on this port, so the connect is expected to be refused.
    const std::uint16_t port = FreeLoopbackPort();
    for (LinkKind kind : {LinkKind::ModbusTcp, LinkKind::RtuOverTcp}) {
        LinkError error;
        EXPECT_EQ(OpenNetworkLink({kind, "127.0.0.1", port}, std::nullopt, error), nullptr);
        EXPECT_EQ(error.kind, LinkErrorKind::ConnectFailed);
        // The subject joins host and port with a colon.
        EXPECT_EQ(error.subject, "127.0.0.1:" + std::to_string(port));
        EXPECT_EQ(error.systemText, "Connection refused");
    }
}

TEST(OpenNetworkLink, EachKindSpeaksItsOwnFraming) {
    TempDir dir;
    const std::uint16_t tcp = FreeLoopbackPort();
    const std::uint16_t rtu = FreeLoopbackPort();
    // One simulator, with no pseudo-terminal, serves slave 5 on both a Modbus TCP port and an
    // RTU-over-TCP port.
    SimProcess sim(WriteMap(dir, NetMapFields()), {"--no-pty", "--slave", "5", "--tcp", "127.0.0.1:" + std::to_string(tcp),
                                                   "--rtu-tcp", "127.0.0.1:" + std::to_string(rtu)});
    const RequestFrame request = ReadOneRequest(10);
    for (const LinkAddress& address : {LinkAddress{LinkKind::ModbusTcp, "127.0.0.1", tcp},
                                       LinkAddress{LinkKind::RtuOverTcp, "127.0.0.1", rtu}}) {
        LinkError error;
        const auto link = OpenNetworkLink(address, std::nullopt, error);
        ASSERT_NE(link, nullptr) << error.systemText;
        // Both kinds must return the same reply frame with its CRC: slave 5, function 3, two data
        // bytes holding 42. This holds whatever framing went over the socket.
        EXPECT_EQ(Exchange(*link, request), (WithCrc({5, 3, 2, 0, 42}))) << address.port;
    }
}

}  // namespace
}  // namespace kvb::test
