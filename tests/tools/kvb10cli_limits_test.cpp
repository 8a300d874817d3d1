// kvb10cli refuses what would do something else than asked, and ends when its port goes away:
// exit 0 means a device answered.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "regmap/map_file.h"
#include "tests/modbus/sim_map.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

namespace kvb::test {
namespace {

using namespace std::chrono_literals;

// The simulator's map with one group that holds nothing.
std::string WriteMapWithEmptyGroup(const std::filesystem::path& path) {
    RegisterMap map;
    BuildSimMap(map);
    // PUSTA is appended at the top level with no children, so the tool finds the group by name but
    // reaches no register through it.
    AddGroup(map, u"PUSTA");
    std::ofstream file(path, std::ios::binary);
    SaveRegisterMap(file, map);
    return path.string();
}

struct RefusalCase {
    const char* label;
    std::vector<std::string> args;
    const char* errorPart;
};

// gtest prints a parameter through PrintTo; without it, a failing case would show as raw bytes
// instead of its label.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class CliRefusal : public testing::TestWithParam<RefusalCase> {};

// Refused before any port is opened: the port named here does not exist.
TEST_P(CliRefusal, ExitsWithTwoAndSaysWhy) {
    TempDir dir;
    // The map is valid and the port does not exist, so exit 2 with the expected words can only
    // come from checking the arguments; opening the port would give the "no such port" error
    // instead.
    std::vector<std::string> args = {"--port", "/dev/kvb-no-such-port", "--map", WriteMapWithEmptyGroup(dir / "m.dat")};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const ProgramRun run = RunProgram("kvb10cli", args, dir.Path());
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(GetParam().errorPart), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

// The label names each test, e.g. Cases/CliRefusal.ExitsWithTwoAndSaysWhy/slave_257.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliRefusal,
    testing::Values(
        // 257 once read slave 1 and 256 broadcast: the window keeps the low 8 bits only.
        RefusalCase{"slave_257", {"--slave", "257", "read", "W1"}, "--slave is a bus address from 0 to 247, not \"257\""},
        RefusalCase{"slave_256", {"--slave", "256", "read", "W1"}, "not \"256\""},
        RefusalCase{"slave_248_in_hex", {"--slave", "$F8", "read", "W1"}, "not \"$F8\""},
        RefusalCase{"slave_negative", {"--slave", "-1", "write", "OFS", "1"}, "not \"-1\""},
        RefusalCase{"reset_broadcast", {"--slave", "0", "reset"}, "no device answers the broadcast address 0"},
        RefusalCase{"period_over_a_day", {"--period", "86400001", "record", "W1"}, "--period is at most 86400000 ms"},
        RefusalCase{"read_an_option", {"read", "W1", "tryb 1"}, "\"tryb 1\" is an option of register \"MODE\", not a register"},
        RefusalCase{"read_an_empty_group", {"read", "PUSTA"}, "group \"PUSTA\" holds no registers"},
        RefusalCase{"record_an_empty_group", {"record", "W1", "PUSTA"}, "group \"PUSTA\" holds no registers"},
        RefusalCase{"record_an_option", {"record", "tryb 1"}, "\"tryb 1\" is an option of register \"MODE\""},
        RefusalCase{"csv_of_read", {"read", "W1", "--csv", "x.csv"}, "--csv is an option of scan and record"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.label); });

// A port that does not open says why, in the tool's words and the system's.
TEST(CliPort, APortThatDoesNotOpenSaysWhy) {
    TempDir dir;
    const std::string map = WriteSimMap(dir / "sim.dat").string();
    // Each case fails at a different stage: no device file, the multiplexer that hands out
    // pseudo-terminals, a file that is not a terminal, and a network address rejected before any
    // connect because 99999 exceeds 65535. The 19200,e,8,1 in the messages are the line settings
    // used when no --baud or --parity is given.
    const std::pair<const char*, const char*> cases[] = {
        {"/dev/kvb-no-such-port",
         "cannot open port /dev/kvb-no-such-port (/dev/kvb-no-such-port, 19200,e,8,1): no such port (No such file or "
         "directory)\n"},
        {"/dev/ptmx", "cannot open port /dev/ptmx (/dev/ptmx, 19200,e,8,1): the pseudo-terminal multiplexer, not a port\n"},
        {"/dev/null", "(/dev/null, 19200,e,8,1): not a serial port\n"},
        {"tcp://127.0.0.1:99999",
         "cannot connect to tcp://127.0.0.1:99999: bad network address \"tcp://127.0.0.1:99999\": port number out of "
         "range 1..65535\n"},
    };
    for (const auto& [port, message] : cases) {
        const ProgramRun run = RunProgram("kvb10cli", {"--port", port, "--map", map, "read", "W1"}, dir.Path());
        EXPECT_EQ(run.status, 2) << port;
        // A substring search, because for /dev/null only the tail of the message is fixed.
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(CliHelp, PrintsTheUsageAndExitsWithZero) {
    TempDir dir;
    for (const char* flag : {"--help", "-h"}) {
        // Help comes both alone and after other options ahead of a command; exit 0 with nothing on
        // stderr shows the port x is never opened.
        for (const std::vector<std::string>& args : {std::vector<std::string>{flag}, {"--port", "x", flag, "read"}}) {
            const ProgramRun run = RunProgram("kvb10cli", args, dir.Path());
            EXPECT_EQ(run.status, 0) << flag << run.err;
            // rfind from position 0 checks that the output begins with the usage line.
            EXPECT_EQ(run.out.rfind("usage: kvb10cli ports\n", 0), 0U) << run.out;
            EXPECT_EQ(run.err, "");
        }
    }
}

class CliOnSimulator : public testing::Test {
protected:
    ProgramRun Run(const SimProcess& sim, std::vector<std::string> args) {
        std::vector<std::string> all = {"--port", sim.PortName(), "--map", map_};
        all.insert(all.end(), args.begin(), args.end());
        return RunProgram("kvb10cli", all, dir_.Path());
    }

    TempDir dir_;
    // Members are initialized in declaration order, so dir_ exists before the map is written into
    // it.
    std::string map_ = WriteSimMap(dir_ / "sim.dat").string();
};

TEST_F(CliOnSimulator, AValueThatDoesNotFitIsNotSent) {
    SimProcess sim(map_);
    // 32768 is one past the largest 16-bit signed value, so the INT register OFS cannot hold it.
    const ProgramRun refused = Run(sim, {"write", "OFS", "32768"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("Wartość '32768' nie mieści się w rejestrze INT"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "");
    // OFS still reads the simulator's -2, so the refused value never reached the device.
    EXPECT_EQ(Run(sim, {"read", "OFS"}).out, "OFS\t-2\n");
}

// The simulator is killed during a recording of 40 readings 100 ms apart: the recording ends at
// once, its lines so far intact, rather than log "no reply" for every remaining tick.
TEST_F(CliOnSimulator, RecordEndsWhenThePortGoesAway) {
    SimProcess sim(map_);
    // At 1500 ms, with a reading every 100 ms, several readings are already out and most of the 4
    // s recording (40 × 100 ms) is still to come.
    std::thread killer([&sim] {
        std::this_thread::sleep_for(1500ms);
        kill(sim.Pid(), SIGKILL);
    });
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = Run(sim, {"record", "W2", "--period", "100", "--count", "40"});
    const auto took = std::chrono::steady_clock::now() - start;
    // The thread is joined before the checks, since destroying a joinable std::thread calls
    // std::terminate.
    killer.join();

    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("kvb10cli: port " + sim.PortName() + " has gone"), std::string::npos) << run.err;
    // 3500 ms covers the 1500 ms before the kill plus a margin, yet stays below the 4 s that the
    // full recording alone would take.
    EXPECT_LT(took, 3500ms) << "kept recording";
    const std::string header = "\tsim.dat\tSLV1\nCzas\tW2(102)\n";
    EXPECT_NE(run.out.find(header), std::string::npos) << run.out;
    const std::string readings = run.out.substr(run.out.find(header) + header.size());
    // A time stamp's colon shows that at least one reading was printed before the kill.
    EXPECT_NE(readings.find(":"), std::string::npos) << "no reading before the kill";
    for (std::size_t at = 0, end; (end = readings.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = readings.substr(at, end - at);
        // Every reading must end in W2's value 20, so any error or partial line fails; the only
        // empty line allowed is the closing one.
        EXPECT_TRUE(line.empty() || line.ends_with("\t20")) << line;
    }
    EXPECT_TRUE(run.out.ends_with("\t20\n\n")) << "the closing empty line follows the last reading";
}

}  // namespace
}  // namespace kvb::test
