// kvb10cli on network links: tcp:// to the simulator's Modbus TCP server and rtu+tcp:// to its
// gateway face print what the serial port prints; a host that does not answer and a connection
// dropped in the middle of a recording end the command in bounded time, and so does a name
// server that never answers; a slow device is waited for as long as the user says, or the
// network's default.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/modbus/sim_map.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/program_run.h"
#include "tests/support/silent_name_server.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

namespace kvb::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class CliNetwork : public testing::Test {
protected:
    // `wire`: the simulator's wire options.
    explicit CliNetwork(const std::vector<std::string>& wire = {})
        : sim{mapPath, Options({"--no-publish", "--tcp", tcp, "--rtu-tcp", rtu}, wire)} {}

    static std::vector<std::string> Options(std::vector<std::string> faces, const std::vector<std::string>& wire) {
        faces.insert(faces.end(), wire.begin(), wire.end());
        return faces;
    }

    TempDir dir;
    std::string mapPath = WriteSimMap(dir / "sim.dat").string();
    std::string tcp = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    std::string rtu = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    SimProcess sim;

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
    const std::string port = std::to_string(listener.Port());
    EXPECT_NE(run.err.find("cannot connect to tcp://127.0.0.1:" + port + ": no connection to 127.0.0.1:" + port + " ("),
              std::string::npos)
        << run.err;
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

// A device that takes 200 ms before each reply, behind the network.
class CliSlowNetwork : public CliNetwork {
protected:
    CliSlowNetwork() : CliNetwork({"--turnaround", "200"}) {}
};

TEST_F(CliSlowNetwork, GivenReplyTimeOutIsKeptAndNoneIsTheNetworksLongerDefault) {
    const struct {
        std::vector<std::string> timeout;
        int status;
    } cases[] = {
        {{"--timeout", "40"}, 1},
        {{}, 0},
        {{"--timeout", "500"}, 0},
    };
    for (const std::string& port : {"tcp://" + tcp, "rtu+tcp://" + rtu}) {
        for (const auto& c : cases) {
            std::vector<std::string> args = c.timeout;
            args.insert(args.end(), {"read", "OFS"});
            const ProgramRun run = Run(port, args);
            const std::string what = port + (c.timeout.empty() ? " without --timeout" : " --timeout " + c.timeout.back());
            EXPECT_EQ(run.status, c.status) << what << ": " << run.err;
            EXPECT_EQ(run.err.find("no reply") != std::string::npos, c.status == 1) << what << ": " << run.err;
        }
    }
}

// The system resolver itself kept waiting: kvb10cli runs in a mount namespace of its own whose
// /etc/resolv.conf names the silent server and lets a lookup wait 30 s. Making the namespace and
// listening on port 53 take rights a test may lack: skipped then.
TEST(CliNameLookup, SilentNameServerIsGivenUpAtTheConnectTimeOut) {
    TempDir dir;
    SilentNameServer server;
    if (!server.Listening()) GTEST_SKIP() << "cannot listen on port 53";
    if (RunCommand({"unshare", "-m", "true"}, dir / "probe.txt").status != 0) GTEST_SKIP() << "no mount namespace";
    const std::filesystem::path conf = dir / "resolv.conf";
    server.WriteResolvConf(conf);
    const std::string map = WriteSimMap(dir / "sim.dat").string();

    const auto start = Clock::now();
    const CommandResult run = RunCommand(
        {"unshare", "-m", "sh", "-c", "mount --bind \"$0\" /etc/resolv.conf && exec \"$@\"", conf.string(),
         KVB_BIN_DIR "/kvb10cli", "--port", "tcp://plc.example:502", "--map", map, "read", "OFS"},
        dir / "run.txt", 20s);
    const auto waited = Clock::now() - start;
    if (run.output.find("Name lookup timed out") == std::string::npos && waited < 2900ms)
        GTEST_SKIP() << "the name did not go to the silent server: " << run.output;
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("cannot connect to tcp://plc.example:502"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Name lookup timed out"), std::string::npos) << run.output;
    EXPECT_GE(waited, 2900ms);
    EXPECT_LT(waited, 3s + 1500ms);
}

}  // namespace
}  // namespace kvb::test
