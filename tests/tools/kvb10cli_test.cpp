// kvb10cli run as a program against the simulated transducer.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "tests/modbus/frame_bytes.h"
#include "tests/modbus/scripted_device.h"
#include "tests/modbus/sim_map.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_pair.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

namespace kvb::test {
namespace {

// One simulator over the map from WriteSimMap is shared by the suite. So any test that writes a
// register must put the value back for the tests that read it.
class CliTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        mapPath_ = WriteSimMap(*dir_ / "sim.dat").string();
        sim_ = std::make_unique<SimProcess>(mapPath_);
    }
    static void TearDownTestSuite() {
        sim_.reset();
        dir_.reset();
    }

    // The port by its published name, as a user types it.
    static ProgramRun Run(std::vector<std::string> args) {
        // The port is passed by its published name. PortGivenAsDevicePathWithOtherLineSettings
        // uses the device path instead.
        std::vector<std::string> all = {"--port", sim_->PortName(), "--map", mapPath_};
        all.insert(all.end(), args.begin(), args.end());
        return RunProgram("kvb10cli", all, dir_->Path());
    }

    static std::unique_ptr<TempDir> dir_;
    static std::string mapPath_;
    static std::unique_ptr<SimProcess> sim_;
};

std::unique_ptr<TempDir> CliTest::dir_;
std::string CliTest::mapPath_;
std::unique_ptr<SimProcess> CliTest::sim_;

TEST_F(CliTest, PortsListsThePublishedPort) {
    const ProgramRun run = RunProgram("kvb10cli", {"ports"}, dir_->Path());
    EXPECT_EQ(run.status, 0) << run.err;
    // A newline is put before the output so the port name can be matched as a whole line, even
    // when it is the first line. A name that is only part of a longer line does not match.
    EXPECT_NE(("\n" + run.out).find("\n" + sim_->PortName() + "\n"), std::string::npos) << run.out;
}

TEST_F(CliTest, ReadPrintsThePaneLines) {
    const ProgramRun run = Run({"read", "W3", "INFO"});
    EXPECT_EQ(run.status, 0) << run.err;
    // A group prints "INFO:", one line per register, then an empty line. Decimal values use a
    // comma, for example "1,50". MODE is shown in hex after a '$'.
    EXPECT_EQ(run.out, "W3\t30\nINFO:\nNAZWA\tŻółw\nGAIN\t1,50\nOFS\t-2\nMODE\t$02\nPRC\t3,2500000000\n\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(CliTest, DebugLinesCarryTheFrames) {
    const ProgramRun run = Run({"--debug", "read", "W1"});
    EXPECT_EQ(run.status, 0) << run.err;
    // --debug adds both frames in hex. The request is slave 1, function 3, address 0x0065 (101),
    // count 1, then the CRC. The reply has byte count 2 and the value 0x000A, which is 10.
    EXPECT_EQ(run.out, "W1\t10\t$0103006500019415\t$010302000A3843\n");
}

TEST_F(CliTest, PortGivenAsDevicePathWithOtherLineSettings) {
    for (const char* parity : {"odd", "none"}) {
        // The simulator answers W2 at 9600 with odd and with no parity. The line settings are set
        // on the command line together with the device path.
        const ProgramRun run =
            RunProgram("kvb10cli", {"--port", sim_->DevicePath(), "--baud", "9600", "--parity", parity, "--map", mapPath_, "read", "W2"}, dir_->Path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "W2\t20\n");
    }
}

TEST_F(CliTest, WriteThenReadBack) {
    ProgramRun run = Run({"write", "OFS", "-7"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "OFS:\t-7\n");
    run = Run({"read", "OFS"});
    EXPECT_EQ(run.out, "OFS\t-7\n");
    // A value written with a decimal comma reads back in the two-decimal form the map gives GAIN.
    run = Run({"write", "GAIN", "0,5"});
    EXPECT_EQ(run.status, 0) << run.err;
    run = Run({"read", "GAIN"});
    EXPECT_EQ(run.out, "GAIN\t0,50\n");
    // The simulator is shared by the suite: leave it as the map has it.
    EXPECT_EQ(Run({"write", "OFS", "-2"}).status, 0);
    EXPECT_EQ(Run({"write", "GAIN", "1,5"}).status, 0);
}

TEST_F(CliTest, ResetIsAnswered) {
    const ProgramRun run = Run({"reset"});
    EXPECT_EQ(run.status, 0) << run.err;
    // A reset that is answered prints a single line holding only a tab.
    EXPECT_EQ(run.out, "\t\n");
}

TEST_F(CliTest, RecordPrintsHeaderReadingsAndTheClosingLine) {
    // Three readings 50 ms apart. First comes a line with the date, the map file name and SLV1,
    // then the column line with W2's address 102. Then come three timed lines and one empty
    // closing line.
    const ProgramRun run = Run({"record", "W2", "--period", "50", "--count", "3"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::regex expected(
        "\\d{4}-\\d{2}-\\d{2}\tsim\\.dat\tSLV1\n"
        "Czas\tW2\\(102\\)\n"
        "(\\d{2}:\\d{2}:\\d{2}\t20\n){3}"
        "\n");
    EXPECT_TRUE(std::regex_match(run.out, expected)) << run.out;
}

// Status 1 is expected where the device fails to answer, and status 2 for usage or setup errors.
// errorPart must appear somewhere in standard error.
struct StatusCase {
    const char* label;
    std::vector<std::string> args;
    int status;
    const char* errorPart;
};

// Names the case in test listings.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.label; }

class CliStatus : public CliTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(CliStatus, ExitStatusAndMessage) {
    const StatusCase& c = GetParam();
    const ProgramRun run = Run(c.args);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
}

// No device answers at slave 2, so reads get "no reply". In a group, the message names the group's
// first register, W0. A baud of "fast" is refused only when the port is opened. --timeout accepts
// 40 to 10000 ms.
INSTANTIATE_TEST_SUITE_P(
    Failures, CliStatus,
    testing::Values(StatusCase{"no_reply", {"--slave", "2", "read", "W1"}, 1, "W1: no reply"},
                    StatusCase{"no_reply_in_group", {"--slave", "2", "read", "POMIARY"}, 1, "W0: no reply"},
                    StatusCase{"no_reply_to_reset", {"--slave", "2", "reset"}, 1, "Reset: no reply"},
                    StatusCase{"no_command", {}, 2, "no command"},
                    StatusCase{"unknown_command", {"fly"}, 2, "unknown command"},
                    StatusCase{"unknown_option", {"--speed", "5", "read", "W1"}, 2, "unknown option"},
                    StatusCase{"bad_parity", {"--parity", "mark", "read", "W1"}, 2, "--parity"},
                    StatusCase{"write_without_value", {"write", "OFS"}, 2, "write wants"},
                    StatusCase{"bad_count", {"record", "W1", "--count", "x"}, 2, "--count"},
                    StatusCase{"unknown_name", {"read", "W1", "NOPE"}, 2, "NOPE"},
                    StatusCase{"read_only", {"write", "W1", "5"}, 2, "rejestr tylko do odczytu"},
                    StatusCase{"slave_not_a_number", {"--slave", "abc", "read", "W1"}, 2, "'abc' is not a valid integer value"},
                    StatusCase{"value_not_a_number", {"write", "OFS", "1x"}, 2, "'1x' is not a valid integer value"},
                    StatusCase{"baud_refused", {"--baud", "fast", "read", "W1"}, 2, "cannot open port"},
                    StatusCase{"timeout_below_40", {"--timeout", "39", "read", "W1"}, 2, "--timeout wants milliseconds from 40 to 10000"},
                    StatusCase{"timeout_above_10000", {"--timeout", "10001", "read", "W1"}, 2, "--timeout"},
                    StatusCase{"timeout_not_a_number", {"--timeout", "1s", "read", "W1"}, 2, "--timeout"}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.label); });

TEST_F(CliTest, MapThatDoesNotLoad) {
    // The map file does not exist, so it fails to load. This gives status 2, with the loader's own
    // message.
    const ProgramRun run = RunProgram("kvb10cli", {"--port", sim_->PortName(), "--map", (*dir_ / "none.dat").string(), "read", "W1"}, dir_->Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Cannot open file"), std::string::npos) << run.err;
}

TEST_F(CliTest, PortThatDoesNotOpen) {
    const ProgramRun run = RunProgram("kvb10cli", {"--port", "/dev/kvb-no-such-port", "--map", mapPath_, "read", "W1"}, dir_->Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot open port"), std::string::npos) << run.err;
}

// The sample map that ships with the tool, names with Polish letters given as UTF-8 arguments.
TEST(CliSampleMap, ReadsTheDemoTransducer) {
    TempDir dir;
    const std::string map = SampleMapPath("demo").string();
    SimProcess sim(map);
    // The names are given as UTF-8 arguments. The group "Identyfikacja" prints its heading, its
    // registers and an empty line. The single register prints one line.
    const ProgramRun run = RunProgram("kvb10cli", {"--port", sim.PortName(), "--map", map, "read", "Identyfikacja", "Przesunięcie zera"}, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "Identyfikacja:\nNumer seryjny\tKV10-00042\nWersja oprogramowania\t112\nKod producenta\t$4B56\n\n"
              "Przesunięcie zera\t-3\n");
}

// Faults of the line: a reply with a bad CRC and an exception reply still print their lines.
TEST(CliFaults, CrcErrorAndExceptionReplyExitWithOne) {
    TempDir dir;
    const std::string map = WriteSimMap(dir / "sim.dat").string();
    {
        // The checks need a standard output line that starts "W1\tcrc_error\t", status 1 and a
        // "CRC error" message.
        SimProcess sim(map, {"--corrupt", "1"});
        const ProgramRun run = RunProgram("kvb10cli", {"--port", sim.DevicePath(), "--map", map, "--debug", "read", "W1"}, dir.Path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out.rfind("W1\tcrc_error\t", 0), 0U) << run.out;
        EXPECT_NE(run.err.find("W1: CRC error"), std::string::npos) << run.err;
    }
    SimProcess sim(map, {"--exception", "101"});
    // Only W1, at address 101, gets an exception reply. W1 prints an empty value, W0 and W2 are
    // still read, and the run exits with 1.
    const ProgramRun run = RunProgram("kvb10cli", {"--port", sim.DevicePath(), "--map", map, "read", "W0", "W1", "W2"}, dir.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "W0\t0\nW1\t\nW2\t20\n");
    EXPECT_NE(run.err.find("W1: exception reply"), std::string::npos) << run.err;
}

struct FrameCase {
    const char* label;
    Bytes reply;
    const char* out;
    int status;
    const char* err;
};

// Names the case in test listings.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.label; }

// Nothing is shared between cases. Each one builds its own map, pty pair and scripted device.
class CliFrames : public testing::TestWithParam<FrameCase> {};

// A device played byte for byte: what kvb10cli makes of frames the simulator never sends.
TEST_P(CliFrames, OnlyTheRequestsOwnReplyIsAValue) {
    const FrameCase& c = GetParam();
    TempDir dir;
    const std::string map = WriteSimMap(dir / "sim.dat").string();
    PtyPair pty;
    // The device answers the first request with the case's bytes exactly as given.
    ScriptedDevice device(pty, {DeviceStep::Reply(c.reply)});
    const ProgramRun run = RunProgram("kvb10cli", {"--port", pty.SlavePath(), "--map", map, "--debug", "read", "W1"}, dir.Path());
    // Exactly one request must be sent. A reply that is refused is not followed by a retry.
    EXPECT_EQ(device.Requests(), std::vector<Bytes>{WithCrc({0x01, 0x03, 0x00, 0x65, 0x00, 0x01})});
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
}

// A reply from slave 2, or one whose byte count runs past its own frame, is shown as crc_error
// with status 1. A byte after a complete, valid reply still yields the value 10 and status 0, and
// that byte shows in the debug frame.
INSTANTIATE_TEST_SUITE_P(
    Replies, CliFrames,
    testing::Values(FrameCase{"own_reply", WithCrc({0x01, 0x03, 0x02, 0x00, 0x0A}),
                              "W1\t10\t$0103006500019415\t$010302000A3843\n", 0, ""},
                    FrameCase{"another_slave", WithCrc({0x02, 0x03, 0x02, 0x00, 0x0A}),
                              "W1\tcrc_error\t$0103006500019415\t$020302000A7C43\n", 1,
                              "W1: reply does not answer the request\n"},
                    FrameCase{"byte_count_past_the_frame", WithCrc({0x01, 0x03, 0x02}),
                              "W1\tcrc_error\t$0103006500019415\t$010302A131\n", 1,
                              "W1: reply does not answer the request\n"},
                    FrameCase{"stray_byte_after_the_reply", [] {
                                  // A valid reply with one extra zero byte appended.
                                  Bytes reply = WithCrc({0x01, 0x03, 0x02, 0x00, 0x0A});
                                  reply.push_back(0x00);
                                  return reply;
                              }(),
                              "W1\t10\t$0103006500019415\t$010302000A384300\n", 0, ""}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace kvb::test
