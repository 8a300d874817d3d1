// The client socket against loopback servers that answer, keep silent, hang up or never accept.
#include "net/tcp_socket.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "tests/support/loopback_listener.h"

namespace kvb {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::LoopbackListener;

// Generous beside the bounds asserted: the machine is shared and its timers sometimes wake late.
constexpr auto kSlack = 700ms;

struct Connected {
    LoopbackListener listener;
    TcpSocket client;
    int server = -1;

    Connected() {
        std::string error;
        if (!client.Connect("127.0.0.1", listener.Port(), Deadline::After(2s), error)) throw std::runtime_error(error);
        server = listener.Accept();
    }
    ~Connected() {
        if (server >= 0) close(server);
    }
};

TEST(TcpConnect, ReachesAListenerAndCarriesBytesBothWays) {
    Connected c;
    const std::uint8_t request[] = {1, 2, 3};
    ASSERT_EQ(c.client.Send(request, sizeof request, Deadline::After(1s)), NetStatus::Done);
    std::uint8_t got[8] = {};
    ASSERT_EQ(read(c.server, got, sizeof got), 3);
    ASSERT_EQ(write(c.server, "\x04\x05", 2), 2);
    std::uint8_t reply[8] = {};
    const NetRead read = c.client.Receive(reply, sizeof reply, Deadline::After(1s));
    EXPECT_EQ(read.status, NetStatus::Done);
    EXPECT_EQ(read.count, 2u);
    EXPECT_EQ(reply[1], 5);
    EXPECT_FALSE(c.client.PeerGone());
}

TEST(TcpConnect, RefusedPortFailsAtOnceWithAReason) {
    const std::uint16_t port = test::FreeLoopbackPort();
    TcpSocket client;
    std::string error;
    const auto start = Clock::now();
    EXPECT_FALSE(client.Connect("127.0.0.1", port, Deadline::After(3s), error));
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(client.IsOpen());
}

TEST(TcpConnect, HostThatNeverAnswersIsGivenUpAtTheConnectTimeOut) {
    LoopbackListener listener(0);
    const test::FullAcceptQueue full(listener.Port());
    TcpSocket client;
    std::string error;
    const auto start = Clock::now();
    const bool connected = client.Connect("127.0.0.1", listener.Port(), Deadline::After(300ms), error);
    const auto waited = Clock::now() - start;
    EXPECT_FALSE(connected);
    EXPECT_GE(waited, 290ms);
    EXPECT_LT(waited, 300ms + kSlack);
    EXPECT_FALSE(error.empty());
}

TEST(TcpReceive, SilentServerEndsTheReadAtItsDeadline) {
    Connected c;
    std::uint8_t reply[8];
    const auto start = Clock::now();
    const NetRead read = c.client.Receive(reply, sizeof reply, Deadline::After(200ms));
    const auto waited = Clock::now() - start;
    EXPECT_EQ(read.status, NetStatus::TimedOut);
    EXPECT_GE(waited, 195ms);
    EXPECT_LT(waited, 200ms + kSlack);
    EXPECT_FALSE(c.client.PeerGone());
}

TEST(TcpReceive, ServerThatHangsUpIsAGoneDevice) {
    const struct {
        const char* what;
        bool reset;
    } cases[] = {{"orderly close", false}, {"reset", true}};
    for (const auto& k : cases) {
        Connected c;
        if (k.reset) {
            test::CloseWithReset(c.server);
        } else {
            close(c.server);
        }
        c.server = -1;
        EXPECT_TRUE(c.client.PeerGone()) << k.what;
        std::uint8_t reply[8];
        const auto start = Clock::now();
        EXPECT_EQ(c.client.Receive(reply, sizeof reply, Deadline::After(5s)).status, NetStatus::Closed) << k.what;
        EXPECT_LT(Clock::now() - start, 1s) << k.what;
        EXPECT_EQ(c.client.Discard(), NetStatus::Closed) << k.what;
    }
}

TEST(TcpSend, ToAResetConnectionIsClosedNotASignal) {
    Connected c;
    test::CloseWithReset(c.server);
    c.server = -1;
    const std::uint8_t request[] = {1, 2, 3};
    NetStatus status = NetStatus::Done;
    // The first send may still be taken before the reset is known.
    for (int i = 0; i < 3 && status == NetStatus::Done; ++i) status = c.client.Send(request, sizeof request, Deadline::After(1s));
    EXPECT_EQ(status, NetStatus::Closed);
}

TEST(TcpDiscard, DropsWhatCameAndKeepsTheConnection) {
    Connected c;
    ASSERT_EQ(write(c.server, "late", 4), 4);
    usleep(50000);
    EXPECT_EQ(c.client.Discard(), NetStatus::Done);
    std::uint8_t reply[8];
    EXPECT_EQ(c.client.Receive(reply, sizeof reply, Deadline::After(50ms)).status, NetStatus::TimedOut);
}

}  // namespace
}  // namespace kvb
