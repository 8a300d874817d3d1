// kvb10cli scan as a program: the devices of a simulator at 38400 baud, --first, --csv, a Modbus
// TCP server with two unit ids (pymodbus), and the exit statuses.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <regex>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

namespace kvb::test {
namespace {

// A fixture that shares one simulator and one temporary directory across the whole suite. Every
// test in it scans that same simulator, so expectations about which addresses answer hold for all
// of them.
class CliScan : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        // The simulator answers at slave addresses 5 and 17 and runs at 38400 baud. A scan that
        // lists neither address, or that tries only other rates, should find nothing.
        sim_ = std::make_unique<SimProcess>(SampleMapPath("demo"), std::vector<std::string>{"--slave", "5,17", "--baud", "38400"});
    }
    // The simulator is released before the directory it was started beside.
    static void TearDownTestSuite() {
        sim_.reset();
        dir_.reset();
    }

    // Puts the port, the demo map and the "scan" command ahead of the test's own options. Each
    // test then passes only what follows "scan".
    static ProgramRun Scan(std::vector<std::string> args) {
        std::vector<std::string> all = {"--port", sim_->PortName(), "--map", SampleMapPath("demo").string(), "scan"};
        all.insert(all.end(), args.begin(), args.end());
        return RunProgram("kvb10cli", all, dir_->Path());
    }

    static std::unique_ptr<TempDir> dir_;
    static std::unique_ptr<SimProcess> sim_;
};

std::unique_ptr<TempDir> CliScan::dir_;
std::unique_ptr<SimProcess> CliScan::sim_;

// The demo map's first readable register is the serial number.
const std::string kFound5 = "38400 even, address 5: value KV10-00042, [0-9]+\\.[0-9] ms\n";
// Both addresses serve the same demo map, so the two lines differ only in the address. The reply
// time must have exactly one decimal digit, for example "3.7 ms".
const std::string kFound17 = "38400 even, address 17: value KV10-00042, [0-9]+\\.[0-9] ms\n";

// regex_match must cover the whole output. So nothing may be reported at 9600 or 115200, and
// address 5 must be listed before 17.
TEST_F(CliScan, ALinePerDeviceFoundAndStatusZero) {
    const ProgramRun run = Scan({"--ids", "1-20", "--baud", "9600,38400,115200", "--parity", "even"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::regex_match(run.out, std::regex(kFound5 + kFound17))) << run.out;
    EXPECT_NE(run.err.find("2 devices found"), std::string::npos) << run.err;
    // Standard error is no terminal here: no progress line.
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
}

// Ids 1-4 and 6 step around both served addresses. This gives empty standard output and status 1,
// not a usage error.
TEST_F(CliScan, NoDeviceFoundIsStatusOne) {
    const ProgramRun run = Scan({"--ids", "1-4,6", "--baud", "38400", "--parity", "even"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("0 devices found"), std::string::npos) << run.err;
}

// The whole output must be just the even-parity line for address 5. So --first stops before trying
// address 17 and before trying parity "none".
TEST_F(CliScan, FirstStopsAtTheFirstDevice) {
    const ProgramRun run = Scan({"--ids", "1-247", "--baud", "38400", "--parity", "even,none", "--first"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::regex_match(run.out, std::regex(kFound5))) << run.out;
}

// The ids are given as "17,5", and the rows must come in that order. So the scan follows the list
// as written. The received column begins with the reply's slave address byte: $11 is 17 and $05 is
// 5. Every row ends in CRLF.
TEST_F(CliScan, CsvHoldsEveryDevice) {
    const std::string csv = (*dir_ / "found.csv").string();
    const ProgramRun run = Scan({"--ids", "17,5", "--baud", "38400", "--parity", "odd", "--csv", csv});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::regex rows(
        "baud,parity,address,answer,value,exception,reply_ms,received\r\n"
        "38400,odd,17,value,KV10-00042,,[0-9.]+,\\$11[0-9A-F]+\r\n"
        "38400,odd,5,value,KV10-00042,,[0-9.]+,\\$05[0-9A-F]+\r\n");
    EXPECT_TRUE(std::regex_match(ReadWholeFile(csv), rows)) << ReadWholeFile(csv);
}

TEST_F(CliScan, CtrlCEndsTheScanWithWhatWasFoundToldAndSaved) {
    const std::string csv = (*dir_ / "interrupted.csv").string();
    const auto output = *dir_ / "interrupted.out";
    // The list starts with 5 and 17, then covers all of 1-247 at 38400 and at 1200. The signal
    // therefore arrives while most of the scan is still ahead.
    ChildProcess cli({KVB_BIN_DIR "/kvb10cli", "--port", sim_->PortName(), "scan", "--ids", "5,17,1-247", "--baud",
                      "38400,1200", "--parity", "even", "--csv", csv},
                     output);
    // The wait is bounded, so a scan that never reports address 17 still reaches the interrupt and
    // fails the checks instead of hanging.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ReadWholeFile(output).find("address 17") == std::string::npos && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(cli.Pid(), SIGINT);
    // An interrupted scan exits 0. Both devices found before the signal must still be in the CSV
    // file.
    EXPECT_EQ(cli.WaitForExit(std::chrono::seconds(10)), 0) << ReadWholeFile(output);
    EXPECT_NE(ReadWholeFile(output).find("scan interrupted"), std::string::npos) << ReadWholeFile(output);
    const std::string saved = ReadWholeFile(csv);
    EXPECT_NE(saved.find("38400,even,5,value"), std::string::npos) << saved;
    EXPECT_NE(saved.find("38400,even,17,value"), std::string::npos) << saved;
}

TEST(CliScanTcp, ModbusTcpServerWithTwoUnitIds) {
    TempDir dir;
    // The server serves unit ids 5 and 17. The expected value 19286 equals the first of its
    // register arguments, 0x4B56. Over TCP the lines carry no baud or parity.
    const std::uint16_t port = FreeLoopbackPort();
    ChildProcess pymodbus({"/usr/bin/python3", KVB_SOURCE_DIR "/tests/net/pymodbus_server.py", std::to_string(port), "5,17",
                           "0x4B56,7,8"},
                          dir / "pymodbus.log");
    const std::string address = "tcp://127.0.0.1:" + std::to_string(port);
    ProgramRun run;
    // pymodbus takes a moment to listen.
    for (int attempt = 0; attempt < 100; ++attempt) {
        run = RunProgram("kvb10cli", {"--port", address, "--timeout", "200", "scan", "--ids", "1-20"}, dir.Path());
        if (run.err.find("cannot open") == std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(run.status, 0) << run.err << ReadWholeFile(dir / "pymodbus.log");
    EXPECT_TRUE(std::regex_match(run.out, std::regex("address 5: value 19286, [0-9.]+ ms\naddress 17: value 19286, [0-9.]+ ms\n")))
        << run.out;
}

// One scan option that is refused, paired with the text its message must contain.
struct UsageCase {
    const char* label;
    std::vector<std::string> args;  // after "scan"
    const char* errorPart;
};

// Names the case in test listings.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.label; }

class CliScanUsage : public CliScan, public testing::WithParamInterface<UsageCase> {};

// Every refused option exits with 2, prints to standard error only, and scans nothing.
TEST_P(CliScanUsage, ExitsWithTwo) {
    const UsageCase& c = GetParam();
    const ProgramRun run = Scan(c.args);
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Errors, CliScanUsage,
    testing::Values(UsageCase{"broadcast_address", {"--ids", "0-3"}, "--ids wants numbers from 1 to 247"},
                    UsageCase{"address_beyond_247", {"--ids", "248"}, "--ids"},
                    UsageCase{"range_downwards", {"--ids", "9-3"}, "runs upwards"},
                    UsageCase{"ids_not_numbers", {"--ids", "a-b"}, "--ids"},
                    UsageCase{"empty_rate", {"--baud", "9600,"}, "--baud"},
                    UsageCase{"rate_not_a_number", {"--baud", "fast"}, "--baud"},
                    UsageCase{"unknown_parity", {"--parity", "even,mark"}, "--parity"},
                    UsageCase{"argument", {"W1"}, "scan takes no arguments"},
                    UsageCase{"slave", {"--slave", "3"}, "--ids, not --slave"},
                    UsageCase{"csv_not_writable", {"--csv", "/nonexistent-dir/x.csv", "--ids", "1"}, "cannot write"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.label); });

// These cases need no simulator. They cover a missing --port, a device path that does not exist,
// baud given with a TCP port, and the scan-only --first given to read. Each one must exit with 2.
TEST(CliScanErrors, PortsAndOptionsOutsideScan) {
    TempDir dir;
    const struct {
        std::vector<std::string> args;
        const char* errorPart;
    } cases[] = {
        {{"scan"}, "--port is missing"},
        {{"--port", "/dev/kvb-no-such-port", "scan", "--baud", "9600", "--parity", "even,odd"}, "cannot open"},
        {{"--port", "tcp://127.0.0.1:1", "scan", "--baud", "9600"}, "do not apply"},
        {{"--port", "sim0", "--map", "x.dat", "--first", "read", "W1"}, "options of scan"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = RunProgram("kvb10cli", c.args, dir.Path());
        EXPECT_EQ(run.status, 2) << c.args.back() << run.err;
        EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace kvb::test
