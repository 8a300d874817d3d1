// The engine (ModbusMaster) reading a group over the network links, as the window and kvb10cli
// do: against pymodbus and kvb10sim over Modbus TCP, and kvb10sim's gateway face over RTU over TCP.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "modbus/exchange.h"
#include "net/rtu_over_tcp_link.h"
#include "net/tcp_link.h"
#include "tests/modbus/fake_host.h"
#include "tests/net/net_fixture.h"

namespace kvb::test {
namespace {

// Each value names the server the same test is run against and the link type used to reach it.
enum class Peer { PymodbusTcp, SimulatorTcp, SimulatorRtuOverTcp };

class EngineOverNetwork : public ::testing::TestWithParam<Peer> {
protected:
    void SetUp() override {
        // pymodbus picks its own free port and waits until it listens. The simulator instead gets
        // a free loopback port chosen here and passed on its command line. It also gets unit 5
        // (kUnit) and a map file written from NetMapFields, so it serves the same registers that
        // pymodbus holds as raw words.
        if (GetParam() == Peer::PymodbusTcp) {
            pymodbus = std::make_unique<PymodbusServer>(dir);
            link = std::make_unique<TcpLink>("127.0.0.1", pymodbus->Port());
        } else {
            const std::uint16_t port = FreeLoopbackPort();
            const bool rtu = GetParam() == Peer::SimulatorRtuOverTcp;
            sim = std::make_unique<SimProcess>(
                WriteMap(dir, NetMapFields()),
                std::vector<std::string>{"--no-pty", "--slave", "5", rtu ? "--rtu-tcp" : "--tcp", "127.0.0.1:" + std::to_string(port)});
            if (rtu) {
                // The simulator's gateway face: the link carries RTU frames over a TCP connection
                // instead of MBAP-framed ones.
                link = std::make_unique<RtuOverTcpLink>("127.0.0.1", port);
            } else {
                link = std::make_unique<TcpLink>("127.0.0.1", port);
            }
        }
        // An ASSERT in SetUp ends the test here, so the test body never runs on a link that did
        // not open.
        ASSERT_TRUE(link->Opened()) << link->Error().systemText;
        // Both servers answer only unit 5, so the engine must address that unit.
        options.slaveText = kUnitText;
    }

    TempDir dir;
    RegisterMap map;
    // Members are built in declaration order, so the map already holds the Pomiary group, as its
    // first top-level node, before SetUp runs.
    std::vector<RegisterNode*> nodes = FillNetMap(map);
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<PymodbusServer> pymodbus;
    std::unique_ptr<Link> link;
    FakeHost host;
    ExchangeOptions options;
};

// The whole group is read in one call; each register must then appear in the host's log as
// "name<TAB>shown", e.g. "Licznik\t42". Only presence is checked, not order.
TEST_P(EngineOverNetwork, GroupReadLogsEveryValue) {
    ModbusMaster master(map, host, link.get());
    EXPECT_EQ(master.ReadNode(map.First(), options), ExchangeOutcome::Ok);
    for (const NetRegister& r : kNetRegisters) {
        const std::u16string line = r.fields.name + u"\t" + r.shown;
        EXPECT_NE(std::find(host.lines.begin(), host.lines.end(), line), host.lines.end()) << std::string(line.begin(), line.end());
    }
}

// The name generator gives each instance a readable suffix; the empty return after the switch is
// reached only for a value outside the enum.
INSTANTIATE_TEST_SUITE_P(Peers, EngineOverNetwork,
                         ::testing::Values(Peer::PymodbusTcp, Peer::SimulatorTcp, Peer::SimulatorRtuOverTcp),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Peer::PymodbusTcp: return "pymodbus_tcp";
                                 case Peer::SimulatorTcp: return "kvb10sim_tcp";
                                 case Peer::SimulatorRtuOverTcp: return "kvb10sim_rtu_over_tcp";
                             }
                             return "";
                         });

}  // namespace
}  // namespace kvb::test
