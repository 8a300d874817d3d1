// The client socket against loopback servers that answer, keep silent, hang up or never accept.
#include "net/tcp_socket.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "serial/wait_interrupt.h"
#include "tests/support/loopback_listener.h"

namespace kvb {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::LoopbackListener;

// Generous beside the bounds asserted: the machine is shared and its timers sometimes wake late.
constexpr auto kSlack = 700ms;

// Builds one open connection. listener is declared first, so it is listening before client
// connects; the server end is then accepted. A connect failure throws with the socket's reason,
// failing the test at once.
struct Connected {
    LoopbackListener listener;
    TcpSocket client;
    int server = -1;

    Connected() {
        std::string error;
        if (!client.Connect("127.0.0.1", listener.Port(), Deadline::After(2s), error)) throw std::runtime_error(error);
        server = listener.Accept();
    }
    // A test that closes the server end itself sets server to -1, so it is not closed twice.
    ~Connected() {
        if (server >= 0) close(server);
    }
};

TEST(TcpConnect, ReachesAListenerAndCarriesBytesBothWays) {
    Connected c;
    const std::uint8_t request[] = {1, 2, 3};
    ASSERT_EQ(c.client.Send(request, sizeof request, Deadline::After(1s)), NetStatus::Done);
    std::uint8_t got[8] = {};
    // The server end must receive exactly the three bytes sent.
    ASSERT_EQ(read(c.server, got, sizeof got), 3);
    ASSERT_EQ(write(c.server, "\x04\x05", 2), 2);
    std::uint8_t reply[8] = {};
    // The 8-byte buffer is larger than the reply, so Receive returns with the 2 bytes that arrived
    // rather than waiting to fill it.
    const NetRead read = c.client.Receive(reply, sizeof reply, Deadline::After(1s));
    EXPECT_EQ(read.status, NetStatus::Done);
    EXPECT_EQ(read.count, 2u);
    EXPECT_EQ(reply[1], 5);
    EXPECT_FALSE(c.client.PeerGone());
}

TEST(TcpConnect, RefusedPortFailsAtOnceWithAReason) {
    // No one listens on the port given, so the connect is refused well inside the 3 s deadline.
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
    // With the accept queue filled, the attempt gets no answer, and only the 300 ms deadline ends
    // it.
    const test::FullAcceptQueue full(listener.Port());
    TcpSocket client;
    std::string error;
    const auto start = Clock::now();
    const bool connected = client.Connect("127.0.0.1", listener.Port(), Deadline::After(300ms), error);
    const auto waited = Clock::now() - start;
    EXPECT_FALSE(connected);
    // The 10 ms allowance under 300 ms absorbs timer granularity; ending sooner would mean the
    // deadline was cut short.
    EXPECT_GE(waited, 290ms);
    EXPECT_LT(waited, 300ms + kSlack);
    EXPECT_FALSE(error.empty());
}

// A lookup kept waiting until the test lets it go, as by a name server that does not answer.
struct HeldLookup {
    // mutex guards held, calls and the wait on released. answer is set before the lookup starts
    // and only read by it.
    std::mutex mutex;
    std::condition_variable released;
    bool held = true;
    int calls = 0;
    HostAddresses answer;

    void Release() {
        const std::lock_guard lock(mutex);
        held = false;
        released.notify_all();
    }
    int Calls() {
        const std::lock_guard lock(mutex);
        return calls;
    }
};

// Shares only `lookup` with the thread that runs it.
HostResolver HeldResolver(std::shared_ptr<HeldLookup> lookup) {
    // The resolver keeps its own copy of the shared_ptr, so the state stays alive if the socket
    // stops waiting and leaves the lookup running. Each call counts itself, then blocks until
    // Release.
    return [lookup](const std::string&, std::uint16_t) {
        std::unique_lock lock(lookup->mutex);
        ++lookup->calls;
        lookup->released.wait(lock, [&lookup] { return !lookup->held; });
        return lookup->answer;
    };
}

// The abandoned lookup ends by itself once let go and drops its answer: the test's is the last hold.
void ExpectEndedOnceReleased(const std::shared_ptr<HeldLookup>& lookup, const char* what) {
    lookup->Release();
    const auto end = Clock::now() + 5s;
    while (lookup.use_count() > 1 && Clock::now() < end) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(lookup.use_count(), 1) << what;
    // Exactly one resolver call per connect.
    EXPECT_EQ(lookup->Calls(), 1) << what;
}

TEST(TcpConnect, NameLookupEndsByTheDeadline) {
    LoopbackListener listener;
    const struct {
        const char* what;
        std::optional<std::chrono::milliseconds> answerAfter;  // none: not before the deadline
        bool known;
        bool connects;
        std::chrono::milliseconds fastest;
        std::chrono::milliseconds slowest;
    } cases[] = {
        {"answer in time", 100ms, true, true, 95ms, 100ms + kSlack},
        {"no answer", std::nullopt, true, false, 290ms, 300ms + kSlack},
        {"unknown name", 0ms, false, false, 0ms, kSlack},
    };
    // "answer in time" is released at 100 ms and connects, so the wait lies between 95 ms and 100
    // ms plus slack. "no answer" is never released before the 300 ms deadline and fails at or
    // after 290 ms. "unknown name" is released at once with no addresses and fails without
    // waiting.
    for (const auto& c : cases) {
        auto lookup = std::make_shared<HeldLookup>();
        // An unknown name carries an empty address list and a system-style error text, which
        // Connect must report.
        lookup->answer = c.known ? SystemResolve("127.0.0.1", listener.Port()) : HostAddresses{{}, "Name or service not known"};
        // Before the answer is on its way: the wait is never shorter than the answer's delay.
        const auto start = Clock::now();
        std::jthread answering;
        if (c.answerAfter) {
            answering = std::jthread([lookup, after = *c.answerAfter] {
                std::this_thread::sleep_for(after);
                lookup->Release();
            });
        }
        TcpSocket client;
        std::string error;
        // plc.example is not a numeric address, so Connect must go through the resolver given.
        const bool connected = client.Connect("plc.example", listener.Port(), Deadline::After(300ms), error, HeldResolver(lookup));
        const auto waited = Clock::now() - start;
        EXPECT_EQ(connected, c.connects) << c.what << ": " << error;
        EXPECT_GE(waited, c.fastest) << c.what;
        EXPECT_LT(waited, c.slowest) << c.what;
        EXPECT_EQ(error.empty(), c.connects) << c.what;
        // Accepting the pending connection keeps it from lingering in the listener's queue into
        // the next case.
        if (connected) close(listener.Accept());

        // Assigning an empty jthread joins the releasing thread, so it has finished before the
        // lookup is checked.
        answering = {};
        // In the no-answer case, this Release is what lets the abandoned lookup finish.
        ExpectEndedOnceReleased(lookup, c.what);
    }
}

TEST(TcpConnect, AnInterruptCutsANameLookupShort) {
    LoopbackListener listener;
    auto lookup = std::make_shared<HeldLookup>();
    WaitInterrupt interrupt;
    // While cutShort exists, raising interrupt ends waits on this thread. Here it ends the name
    // lookup at about 100 ms, far before the 3 s deadline, and is reported with the same text as a
    // timed-out lookup.
    const InterruptibleWaits cutShort(interrupt);
    const auto start = Clock::now();
    // A const jthread is joined at the end of the test, after Connect has returned.
    const std::jthread raising([&interrupt] {
        std::this_thread::sleep_for(100ms);
        interrupt.Raise();
    });
    TcpSocket client;
    std::string error;
    EXPECT_FALSE(client.Connect("plc.example", listener.Port(), Deadline::After(3s), error, HeldResolver(lookup)));
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 95ms);
    EXPECT_LT(waited, 100ms + kSlack);
    EXPECT_EQ(error, "Name lookup timed out");
    ExpectEndedOnceReleased(lookup, "interrupted");
}

TEST(TcpConnect, NumericAddressIsNeverLookedUpAndANameGoesToTheSystemResolver) {
    LoopbackListener listener;
    auto lookup = std::make_shared<HeldLookup>();
    TcpSocket client;
    std::string error;
    EXPECT_TRUE(client.Connect("127.0.0.1", listener.Port(), Deadline::After(2s), error, HeldResolver(lookup))) << error;
    // A numeric address connects without calling the resolver at all.
    EXPECT_EQ(lookup->Calls(), 0);
    close(listener.Accept());
    // With no resolver passed, the system one is used, and the same TcpSocket connects again after
    // its first connection.
    EXPECT_TRUE(client.Connect("localhost", listener.Port(), Deadline::After(2s), error)) << error;
    close(listener.Accept());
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
    // Silence alone does not mark the peer as gone.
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
        // PeerGone is asked right after the close, with no wait, and must already see it. Receive
        // then reports Closed within 1 s instead of waiting out its 5 s deadline, and Discard
        // reports the same.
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
    // Writing to a reset connection raises SIGPIPE by default, which would end the test process.
    // Reaching this check with Closed shows Send turns it into a status.
    EXPECT_EQ(status, NetStatus::Closed);
}

TEST(TcpDiscard, DropsWhatCameAndKeepsTheConnection) {
    Connected c;
    ASSERT_EQ(write(c.server, "late", 4), 4);
    // The 50 ms pause lets the four bytes reach the client before Discard.
    usleep(50000);
    EXPECT_EQ(c.client.Discard(), NetStatus::Done);
    std::uint8_t reply[8];
    // With them dropped, nothing is left to read, so the short Receive times out while the
    // connection stays open.
    EXPECT_EQ(c.client.Receive(reply, sizeof reply, Deadline::After(50ms)).status, NetStatus::TimedOut);
}

}  // namespace
}  // namespace kvb
