// kvb10cli against the simulator playing real line conditions (tests/modbus/line_cases.h).
#include <gtest/gtest.h>

#include "tests/modbus/line_cases.h"
#include "tests/modbus/sim_map.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

namespace kvb::test {
namespace {

// The tool composes 8E1, 8O1 or 8N2, as the window does: the rows it can express.
std::vector<LineCase> CliLineCases() {
    std::vector<LineCase> cases;
    for (const LineCase& c : LineCases())
        if (c.frame != ",n,8,1") cases.push_back(c);
    return cases;
}

class CliOnALine : public testing::TestWithParam<LineCase> {};

// One try: a fresh simulator, the tool run as a user runs it.
LineRun RunCli(const LineCase& c, const TempDir& dir, const std::string& map) {
    SimProcess sim(map, c.sim);
    std::vector<std::string> args = {"--port", sim.PortName(), "--map", map, "--baud", c.baud,
                                     "--parity", c.frame == ",e,8,1" ? "even" : "none", "--timeout", std::to_string(c.timeoutMs)};
    args.insert(args.end(), c.command.begin(), c.command.end());
    const ProgramRun program = RunProgram("kvb10cli", args, dir.Path());
    return {program.out, program.status, program.err};
}

TEST_P(CliOnALine, PrintsTheDevicesTrueAnswers) {
    const LineCase& c = GetParam();
    TempDir dir;
    const std::string map = WriteSimMap(dir / "sim.dat").string();
    const LineRun run = TryRow(c, [&] { return RunCli(c, dir, map); });
    EXPECT_EQ(run.out, c.out) << run.detail;
    EXPECT_EQ(run.exit, c.exit) << run.detail;
    if (c.exit == 0) {
        EXPECT_EQ(run.detail, "") << "nothing on standard error";
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, CliOnALine, testing::ValuesIn(CliLineCases()),
                         [](const testing::TestParamInfo<LineCase>& info) { return LineCaseName(info.param); });

}  // namespace
}  // namespace kvb::test
