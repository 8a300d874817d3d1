// Modbus TCP through TcpLink: against kvb10sim --tcp and against pymodbus (an independent
// server), then against scripted servers that hang up, answer another transaction or never answer.
#include "net/tcp_link.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "modbus/reply_decoder.h"
#include "tests/net/net_fixture.h"

namespace kvb::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

enum class Server { Simulator, Pymodbus };

class TcpLinkServers : public ::testing::TestWithParam<Server> {
protected:
    // The simulator is started on a port found free beforehand, while the pymodbus server reports
    // the port it took. Either way, port is set before the link connects.
    void SetUp() override {
        if (GetParam() == Server::Simulator) {
            port = FreeLoopbackPort();
            sim = std::make_unique<SimProcess>(
                WriteMap(dir, NetMapFields()),
                std::vector<std::string>{"--no-pty", "--slave", "5", "--tcp", "127.0.0.1:" + std::to_string(port)});
        } else {
            pymodbus = std::make_unique<PymodbusServer>(dir);
            port = pymodbus->Port();
        }
        link = std::make_unique<TcpLink>("127.0.0.1", port);
        ASSERT_TRUE(link->Opened()) << link->Error().systemText;
    }

    RegisterNode& Node(std::size_t i) { return *nodes[i]; }

    TempDir dir;
    RegisterMap map;
    std::vector<RegisterNode*> nodes = FillNetMap(map);
    std::uint16_t port = 0;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<PymodbusServer> pymodbus;
    std::unique_ptr<TcpLink> link;
};

TEST_P(TcpLinkServers, ReadsEveryDataType) {
    for (std::size_t i = 0; i < kNetRegisters.size(); ++i) {
        const Bytes reply = Read(*link, Node(i));
        ASSERT_FALSE(reply.empty()) << i;
        EXPECT_EQ(DecodeReadReply(DataTypeCodeOf(Node(i).descriptor.DataType), reply), kNetRegisters[i].shown) << i;
    }
    // A full pass over every register must leave the connection standing.
    EXPECT_FALSE(link->CheckLost());
}

TEST_P(TcpLinkServers, WritesAreReadBack) {
    const struct {
        std::size_t index;
        std::u16string value;
        bool multiple;
        std::u16string shown;
    } cases[] = {
        {0, u"1234", false, u"1234"},
        {1, u"-300", true, u"-300"},
        {3, u"2,25", true, u"2,25"},
    };
    // Index 0 goes through a single-register write, indices 1 and 3 through multiple-register
    // writes. Each write's reply must be non-empty before the value is read back.
    for (const auto& c : cases) {
        RegisterNode& node = Node(c.index);
        node.descriptor.Value = c.value;
        RequestFrame request;
        if (c.multiple) {
            BuildMultipleWrite(request, node, kUnitText);
        } else {
            BuildSingleWrite(request, node, kUnitText);
        }
        EXPECT_FALSE(Exchange(*link, request).empty()) << c.index;
        EXPECT_EQ(DecodeReadReply(DataTypeCodeOf(node.descriptor.DataType), Read(*link, node)), c.shown) << c.index;
    }
}

TEST_P(TcpLinkServers, AbsentRegisterIsAnExceptionReply) {
    RegisterNode& node = Node(0);
    node.descriptor.Address = u"100";
    // The exception form of function 3 (0x83) with code 2 comes back as an RTU frame: unit, PDU
    // and CRC.
    EXPECT_EQ(Read(*link, node), (WithCrc({5, 0x83, 0x02})));
    node.descriptor.Address = u"10";
    EXPECT_FALSE(Read(*link, node).empty()) << "the link goes on after an exception";
}

TEST_P(TcpLinkServers, AbsentUnitIdIsNoValidAnswer) {
    ASSERT_TRUE(link->SetReplyTimeout(300));
    const auto start = Clock::now();
    // Unit 6 matches no configured slave. Whatever either server does with it, the link must hand
    // back no frame within the 300 ms time-out, and the next read of unit 5 must still work.
    const Bytes reply = Read(*link, Node(0), u"6");
    EXPECT_LT(Clock::now() - start, 300ms + kSlack);
    EXPECT_TRUE(reply.empty()) << "a device with another address keeps silent";
    EXPECT_EQ(DecodeReadReply(DataTypeCodeOf(Node(0).descriptor.DataType), Read(*link, Node(0))), u"42");
}

INSTANTIATE_TEST_SUITE_P(Both, TcpLinkServers, ::testing::Values(Server::Simulator, Server::Pymodbus),
                         [](const auto& info) { return info.param == Server::Simulator ? "kvb10sim" : "pymodbus"; });

// A Modbus TCP server played by the test: it takes one connection and answers each request
// with what `answer` makes of it (nothing: no reply; closing: -1 from `answer`).
class ScriptedServer {
public:
    using Answer = std::function<Bytes(const Bytes& request, int connection)>;

    // The thread starts in the initializer list. listener_ is declared before thread_, so the
    // listener is fully built before the thread's Accept runs; swapping those members would let
    // the thread use an unbuilt listener.
    explicit ScriptedServer(Answer answer)
        : thread_([this, answer = std::move(answer)] {
              const int connection = listener_.Accept();
              std::uint8_t buffer[300];
              for (;;) {
                  // Each read is treated as one request of up to 300 bytes. A read of 0 (client
                  // closed) or an error ends the conversation.
                  const ssize_t got = read(connection, buffer, sizeof buffer);
                  if (got <= 0) break;
                  const Bytes reply = answer(Bytes(buffer, buffer + got), connection);
                  // An empty answer sends nothing, so the client meets silence; a failed write
                  // ends the loop.
                  if (!reply.empty() && write(connection, reply.data(), reply.size()) < 0) break;
              }
              close(connection);
          }) {}
    // Joining waits until the client side closes, so any link must be closed or destroyed first.
    // Declaring the link after the server ensures that.
    ~ScriptedServer() { thread_.join(); }
    std::uint16_t Port() const { return listener_.Port(); }

private:
    LoopbackListener listener_;
    std::thread thread_;
};

// The MBAP reply to `request` reading one register holding `value`, with transaction id `tid`.
Bytes OneRegisterReply(const Bytes& request, std::uint16_t tid, std::uint16_t value) {
    // MBAP header: transaction id, protocol id 0, and length 5, covering unit id, function 3, byte
    // count 2 and the two value bytes. The unit id is copied from request byte 6.
    return {static_cast<std::uint8_t>(tid >> 8), static_cast<std::uint8_t>(tid), 0, 0, 0, 5, request[6], 3, 2,
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

std::uint16_t TidOf(const Bytes& request) { return MbapTransactionId(request.data()); }

TEST(TcpLinkScripted, ReplyWithAnotherTransactionIdIsNotTheReply) {
    const struct {
        const char* what;
        std::function<Bytes(const Bytes&)> answer;
        Bytes expected;
    } cases[] = {
        {"stale reply first, then the right one",
         [](const Bytes& r) {
             // The cast wraps at zero, so a request with transaction id 0 gets a stale reply
             // marked 65535. Both replies leave in one write, so the link must skip the first
             // within the same received bytes.
             Bytes both = OneRegisterReply(r, static_cast<std::uint16_t>(TidOf(r) - 1), 111);
             const Bytes right = OneRegisterReply(r, TidOf(r), 222);
             both.insert(both.end(), right.begin(), right.end());
             return both;
         },
         WithCrc({5, 3, 2, 0, 222})},
        {"only another transaction's", [](const Bytes& r) { return OneRegisterReply(r, TidOf(r) + 1, 111); }, {}},
        {"protocol id not Modbus",
         [](const Bytes& r) {
             Bytes reply = OneRegisterReply(r, TidOf(r), 111);
             // Byte 3 is the protocol id's low byte; 1 there makes the frame no longer Modbus.
             reply[3] = 1;
             return reply;
         },
         {}},
        {"length field too long",
         [](const Bytes& r) {
             Bytes reply = OneRegisterReply(r, TidOf(r), 111);
             // The length field now claims 7 bytes after itself while only 5 follow, so the frame
             // never completes and the exchange ends empty at the time-out.
             reply[5] = 7;
             return reply;
         },
         {}},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh server and link. c is captured by reference, which holds because
        // the server is joined before the loop moves on.
        ScriptedServer server([&](const Bytes& r, int) { return c.answer(r); });
        TcpLink link("127.0.0.1", server.Port());
        ASSERT_TRUE(link.SetReplyTimeout(300)) << c.what;
        const auto start = Clock::now();
        EXPECT_EQ(Exchange(link, ReadOneRequest()), c.expected) << c.what;
        // Even the cases that end empty must finish within the time-out plus slack, and none may
        // count as a lost connection.
        EXPECT_LT(Clock::now() - start, 300ms + kSlack) << c.what;
        EXPECT_FALSE(link.Lost()) << c.what;
        link.Close();
    }
}

TEST(TcpLinkScripted, ServerThatClosesMidwayIsAVanishedDevice) {
    int answered = 0;
    ScriptedServer server([&](const Bytes& r, int connection) -> Bytes {
        // The first two requests get a normal reply. On the third, the server shuts the socket
        // both ways and sends nothing, so its next read returns 0 and the thread closes the
        // connection.
        if (++answered < 3) return OneRegisterReply(r, TidOf(r), 7);
        shutdown(connection, SHUT_RDWR);
        return {};
    });
    TcpLink link("127.0.0.1", server.Port());
    ASSERT_TRUE(link.Opened()) << link.Error().systemText;
    EXPECT_FALSE(Exchange(link, ReadOneRequest()).empty());
    EXPECT_FALSE(Exchange(link, ReadOneRequest()).empty());
    const auto start = Clock::now();
    EXPECT_TRUE(Exchange(link, ReadOneRequest()).empty());
    EXPECT_LT(Clock::now() - start, 500ms) << "noticed at once, not at the reply time-out";
    EXPECT_TRUE(link.Lost());
    EXPECT_TRUE(link.CheckLost());
    // Once the link is lost, Send takes no bytes.
    EXPECT_EQ(link.Send({ReadOneRequest().Bytes, ReadOneRequest().FrameLength}), 0u);
}

TEST(TcpLinkScripted, IdleConnectionDroppedIsNoticedWithoutAnExchange) {
    LoopbackListener listener;
    TcpLink link("127.0.0.1", listener.Port());
    // Accepting establishes the connection on both ends before the first check. The later close
    // while the link sits idle must be found by CheckLost polling alone.
    const int connection = listener.Accept();
    EXPECT_FALSE(link.CheckLost());
    close(connection);
    const auto end = Clock::now() + 2s;
    while (!link.CheckLost() && Clock::now() < end) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(link.Lost());
}

TEST(TcpLinkScripted, ServerThatNeverAnswersEndsAtTheReplyTimeOut) {
    ScriptedServer server([](const Bytes&, int) { return Bytes{}; });
    TcpLink link("127.0.0.1", server.Port());
    ASSERT_TRUE(link.SetReplyTimeout(250));
    const auto start = Clock::now();
    EXPECT_TRUE(Exchange(link, ReadOneRequest()).empty());
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 245ms);
    EXPECT_LT(waited, 250ms + kSlack);
    EXPECT_FALSE(link.Lost());
    link.Close();
}

TEST(TcpLinkConnect, HostThatNeverAnswersIsGivenUpAtTheConnectTimeOut) {
    LoopbackListener listener(0);
    // With the listener's accept queue filled, the connection attempt gets no answer, so only the
    // 400 ms connect time-out can end it.
    const FullAcceptQueue full(listener.Port());
    const auto start = Clock::now();
    TcpLink link("127.0.0.1", listener.Port(), 400ms);
    const auto waited = Clock::now() - start;
    EXPECT_FALSE(link.Opened());
    EXPECT_EQ(link.Error().kind, LinkErrorKind::ConnectFailed);
    // The error names what was tried, as host:port.
    EXPECT_EQ(link.Error().subject, "127.0.0.1:" + std::to_string(listener.Port()));
    EXPECT_LT(waited, 400ms + kSlack);
    // A link that never opened takes no bytes and refuses a new reply time-out.
    EXPECT_EQ(link.Send({ReadOneRequest().Bytes, ReadOneRequest().FrameLength}), 0u);
    EXPECT_FALSE(link.SetReplyTimeout(100));
}

}  // namespace
}  // namespace kvb::test
