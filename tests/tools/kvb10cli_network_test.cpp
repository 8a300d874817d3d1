// kvb10cli on network links: tcp:// to the simulator's Modbus TCP server and rtu+tcp:// to its
// gateway face print what the serial port prints; a host that does not answer and a connection
// dropped in the middle of a recording end the command in bounded time.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/modbus/sim_map.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

namespace kvb::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class CliNetwork : public testing::Test {
protected:
    TempDir dir;
    std::string mapPath = WriteSimMap(dir / "sim.dat").string();
    std::string tcp = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    std::string rtu = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    SimProcess sim{mapPath, {"--no-publish", "--tcp", tcp, "--rtu-tcp", rtu}};

    ProgramRun Run(const std::string& port, std::vector<std::string> args) {
        std::vector<std::string> all = {"--port", port, "--map", mapPath};
        all.insert(all.end(), args.begin(), args.end());
        return RunProgram("kvb10cli", all, dir.Path());
    }
};

TEST_F(CliNetwork, EveryLinkReadsAndWritesAsTheSerialPort) {
    const ProgramRun serial = Run(sim.DevicePath(), {"read", "POMIARY", "INFO"});
    ASSERT_EQ(serial.status, 0) << serial.err;
    for (const std::string& port : {"tcp://" + tcp, "rtu+tcp://" + rtu}) {
        const ProgramRun read = Run(port, {"read", "POMIARY", "INFO"});
        EXPECT_EQ(read.status, 0) << port << ": " << read.err;
        EXPECT_EQ(read.out, serial.out) << port;
        EXPECT_EQ(Run(port, {"write", "OFS", "-9"}).status, 0) << port;
        EXPECT_EQ(Run(port, {"read", "OFS"}).out, "OFS\t-9\n") << port;
        EXPECT_EQ(Run(port, {"write", "OFS", "-2"}).status, 0) << port;
    }
}

TEST_F(CliNetwork, HostThatDoesNotAnswerIsAConnectionErrorInBoundedTime) {
    LoopbackListener listener(0);
    const FullAcceptQueue full(listener.Port());
    const auto start = Clock::now();
    const ProgramRun run = Run("tcp://127.0.0.1:" + std::to_string(listener.Port()), {"read", "OFS"});
    EXPECT_LT(Clock::now() - start, 8s);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot connect to tcp://127.0.0.1:"), std::string::npos) << run.err;
}

TEST_F(CliNetwork, ConnectionDroppedMidRecordingEndsItWithTheClosingLine) {
    std::thread stopper([this] {
        std::this_thread::sleep_for(600ms);
        sim.Stop();
    });
    const auto start = Clock::now();
    const ProgramRun run = Run("tcp://" + tcp, {"record", "W2", "--period", "50", "--count", "1000"});
    stopper.join();
    EXPECT_LT(Clock::now() - start, 10s);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(run.out.ends_with("\n\n")) << run.out;
    EXPECT_NE(run.err.find("has gone"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace kvb::test
