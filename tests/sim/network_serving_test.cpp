// The simulator's network faces: a Modbus TCP server checked with libmodbus's TCP client, and a
// transparent gateway's RTU frames over TCP, both beside the pseudo-terminal and without it.
#include <gtest/gtest.h>

#include <cerrno>

#include "net/tcp_socket.h"
#include "tests/sim/sim_fixture.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/sim_process.h"

namespace kvb::test {
namespace {

using namespace std::chrono_literals;
using Words = std::vector<std::uint16_t>;

// Register 11 holds -2. Register 20 holds a REAL written with a comma as its decimal separator.
// Register 12 is left out, so reads there hit an absent address.
const std::vector<RegisterFields> kRegisters = {
    {u"Licznik", u"10", u"WORD", u"1", u"RW", u"42"},
    {u"Offset", u"11", u"INT", u"1", u"RW", u"-2"},
    // 12 is not in the map.
    {u"Napięcie", u"20", u"REAL", u"2", u"RW", u"1,5"},
};

// A libmodbus Modbus TCP master.
class TcpClient {
public:
    // The constructor throws if the context cannot be made or the connection fails, and it frees
    // the context before throwing in the second case. `unit` becomes the unit id of every request.
    TcpClient(std::uint16_t port, int unit, std::chrono::milliseconds timeout = 2s) {
        context_ = modbus_new_tcp("127.0.0.1", port);
        if (context_ == nullptr) throw std::runtime_error("modbus_new_tcp failed");
        modbus_set_slave(context_, unit);
        modbus_set_response_timeout(context_, 0, static_cast<uint32_t>(timeout.count()) * 1000);
        if (modbus_connect(context_) != 0) {
            modbus_free(context_);
            throw std::runtime_error("modbus_connect failed");
        }
    }
    ~TcpClient() {
        modbus_close(context_);
        modbus_free(context_);
    }
    modbus_t* Context() const { return context_; }
    // Returns the registers, or an empty vector whenever libmodbus returns anything but `count`.
    // errno is left as libmodbus set it, for the test to inspect.
    Words Read(int address, int count) const {
        Words values(static_cast<std::size_t>(count));
        if (modbus_read_registers(context_, address, count, values.data()) != count) return {};
        return values;
    }

private:
    modbus_t* context_ = nullptr;
};

// Each test starts one simulator serving slave 5 on three faces at once: its pseudo-terminal, a
// Modbus TCP port and an RTU-over-TCP port. Both ports are picked by FreeLoopbackPort before the
// process starts.
class NetworkServing : public ::testing::Test {
protected:
    TempDir dir;
    std::uint16_t tcpPort = FreeLoopbackPort();
    std::uint16_t rtuPort = FreeLoopbackPort();
    SimProcess sim{WriteMap(dir, kRegisters),
                   {"--no-publish", "--slave", "5", "--tcp", "127.0.0.1:" + std::to_string(tcpPort), "--rtu-tcp",
                    "127.0.0.1:" + std::to_string(rtuPort)}};
};

TEST_F(NetworkServing, ModbusTcpReadsWritesAndRefusesAsTheSerialLineDoes) {
    TcpClient client(tcpPort, 5);
    // 0xFFFE is -2 in two's complement. Registers 20 and 21 carry 1.5f, whose bits are 0x3FC00000,
    // with the low word first.
    EXPECT_EQ(client.Read(10, 2), (Words{42, 0xFFFE}));
    EXPECT_EQ(client.Read(20, 2), (Words{0x0000, 0x3FC0}));
    const std::uint16_t written[] = {7, 8};
    ASSERT_EQ(modbus_write_registers(client.Context(), 10, 2, written), 2);
    ASSERT_EQ(modbus_write_register(client.Context(), 20, 0x4000), 1);
    EXPECT_EQ(client.Read(10, 2), (Words{7, 8}));
    EXPECT_EQ(client.Read(20, 1), (Words{0x4000}));
    // The serial face serves the same store.
    RtuClient serial(sim.DevicePath(), 5);
    // A serial master addressing the same slave sees the values written over TCP.
    EXPECT_EQ(serial.Read(10, 2), (Words{7, 8}));

    EXPECT_TRUE(client.Read(12, 1).empty());
    // Register 12 is absent from the map, so the server answers with an exception that libmodbus
    // turns into EMBXILADD.
    EXPECT_EQ(errno, EMBXILADD);
}

TEST_F(NetworkServing, ModbusTcpLeavesAnotherUnitIdUnanswered) {
    // Unit 6 is not the simulator's 5, so this request times out after 300 ms. A second client
    // with unit 5 then shows the server still answers.
    TcpClient other(tcpPort, 6, 300ms);
    EXPECT_TRUE(other.Read(10, 1).empty());
    EXPECT_EQ(errno, ETIMEDOUT);
    TcpClient own(tcpPort, 5);
    EXPECT_EQ(own.Read(10, 1), (Words{42}));
}

TEST_F(NetworkServing, ModbusTcpServesClientsSideBySide) {
    TcpClient first(tcpPort, 5);
    TcpClient second(tcpPort, 5);
    // Two open connections interleave twenty rounds of requests, and each connection must get its
    // own register back every time.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(first.Read(10, 1), (Words{42}));
        EXPECT_EQ(second.Read(11, 1), (Words{0xFFFE}));
    }
}

// On this port the frames keep their slave byte and CRC exactly as on the serial line. Frames for
// other slaves and frames with a bad CRC get silence.
TEST_F(NetworkServing, RtuOverTcpCarriesTheSerialFramesWithTheirCrc) {
    TcpSocket gateway;
    std::string error;
    ASSERT_TRUE(gateway.Connect("127.0.0.1", rtuPort, Deadline::After(2s), error)) << error;
    const struct {
        const char* what;
        std::vector<std::uint8_t> request;
        std::vector<std::uint8_t> reply;  // empty: none
    } cases[] = {
        {"read", WithCrc({5, 3, 0, 10, 0, 1}), WithCrc({5, 3, 2, 0, 42})},
        {"write", WithCrc({5, 6, 0, 11, 0, 9}), WithCrc({5, 6, 0, 11, 0, 9})},
        {"read back", WithCrc({5, 3, 0, 11, 0, 1}), WithCrc({5, 3, 2, 0, 9})},
        {"absent register", WithCrc({5, 3, 0, 12, 0, 1}), WithCrc({5, 0x83, 2})},
        {"another slave", WithCrc({6, 3, 0, 10, 0, 1}), {}},
        {"bad CRC", {5, 3, 0, 10, 0, 1, 0, 0}, {}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(gateway.Send(c.request.data(), c.request.size(), Deadline::After(1s)), NetStatus::Done) << c.what;
        std::vector<std::uint8_t> got;
        std::uint8_t chunk[64];
        // When no reply is expected, the loop reads until the 200 ms deadline ends it, so any
        // stray byte would land in `got`. Otherwise the loop stops once the expected number of
        // bytes is in.
        const Deadline deadline = Deadline::After(c.reply.empty() ? 200ms : 2s);
        while (got.size() < c.reply.size() || c.reply.empty()) {
            const NetRead read = gateway.Receive(chunk, sizeof chunk, deadline);
            if (read.status != NetStatus::Done) break;
            got.insert(got.end(), chunk, chunk + read.count);
        }
        EXPECT_EQ(got, c.reply) << c.what;
    }
}

TEST(NetworkServingAlone, WithoutThePseudoTerminalTheAddressIsTheReadyLine) {
    TempDir dir;
    const std::uint16_t port = FreeLoopbackPort();
    SimProcess sim(WriteMap(dir, kRegisters), {"--no-pty", "--tcp", "127.0.0.1:" + std::to_string(port)});
    EXPECT_EQ(sim.DevicePath(), "tcp://127.0.0.1:" + std::to_string(port));
    TcpClient client(port, 1);
    EXPECT_EQ(client.Read(10, 1), (Words{42}));
    EXPECT_EQ(sim.Stop(), 0);
}

}  // namespace
}  // namespace kvb::test
