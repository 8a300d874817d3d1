// kvb10cli reading a group in blocks against the paced simulator: its output equals that of
// --one-by-one, and its second walk needs the fewest requests the device allows.
#include <gtest/gtest.h>

#include <sstream>

#include "modbus/block_plan.h"
#include "serial/serial_link.h"
#include "tests/modbus/block_cases.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

namespace kvb::test {
namespace {

class CliBlocks : public testing::TestWithParam<BlockCase> {
protected:
    void SetUp() override {
        const BlockCase& c = GetParam();
        sim.emplace(WriteBlockMap(dir / "device.dat", c.refused), c.SimOptions("115200"));
        mapPath = WriteBlockMap(dir / "tool.dat").string();
    }

    // The group read twice in one session.
    ProgramRun ReadTwice(std::vector<std::string> options) {
        std::vector<std::string> args{"--port", sim->DevicePath(), "--baud", "115200", "--map", mapPath};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"read", "BLOKI", "BLOKI"});
        return RunProgram("kvb10cli", args, dir.Path());
    }

    TempDir dir;
    std::optional<SimProcess> sim;
    std::string mapPath;
};

// The requests of the second walk in debug lines: every request shows its frame once.
int SecondWalkRequests(const std::string& debugOut) {
    std::istringstream lines(debugOut.substr(debugOut.find("BLOKI:", 1)));
    int requests = 0;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t first = line.find('\t');
        const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second != std::string::npos && line.compare(second + 1, 1, "$") == 0) ++requests;
    }
    return requests;
}

TEST_P(CliBlocks, PrintsWhatOneByOnePrintsWithTheFewestRequests) {
    const BlockCase& c = GetParam();
    const ProgramRun oneByOne = ReadTwice({"--one-by-one"});
    const ProgramRun blocks = ReadTwice({});
    EXPECT_EQ(blocks.out, oneByOne.out);
    EXPECT_EQ(blocks.err, oneByOne.err);
    EXPECT_EQ(blocks.status, oneByOne.status);

    if (!c.Settles()) return;
    const ProgramRun debug = ReadTwice({"--debug"});
    RegisterMap map;
    const RegisterNode& group = BuildBlockMap(map);
    const unsigned linkWords = WordsFitting(kSerialBufferSize, c.echo ? 8 : 0);
    // A register alone that got no reply leaves no line: the one the silent device stops at.
    const int unshown = std::string_view(c.refusal) == "0" ? 1 : 0;
    EXPECT_EQ(SecondWalkRequests(debug.out) + unshown, FewestRequests(group, c.deviceLimit, linkWords)) << debug.out;
}

INSTANTIATE_TEST_SUITE_P(Devices, CliBlocks, testing::ValuesIn(BlockCases()),
                         [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace kvb::test
