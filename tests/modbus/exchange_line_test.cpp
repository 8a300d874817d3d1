// The engine against the simulator playing real line conditions (tests/modbus/line_cases.h).
#include <gtest/gtest.h>

#include "modbus/exchange.h"
#include "regmap/text_codec.h"
#include "serial/line_timing.h"
#include "serial/serial_link.h"
#include "tests/modbus/fake_host.h"
#include "tests/modbus/line_cases.h"
#include "tests/modbus/sim_map.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

namespace kvb::test {
namespace {

// Looks a node up by its UTF-8 name and throws instead of returning null, so a case that names a
// register missing from the test map fails with a message rather than dereferencing null.
RegisterNode& Node(RegisterMap& map, const std::string& name) {
    RegisterNode* node = FindNodeByName(map, Utf8ToUtf16Lenient(name));
    if (node == nullptr) throw std::runtime_error("the test map has no " + name);
    return *node;
}

// What kvb10cli does with the command, on the engine: the outcome of each action.
std::vector<ExchangeOutcome> RunCommand(ModbusMaster& master, RegisterMap& map, const std::vector<std::string>& command) {
    const ExchangeOptions options;
    std::vector<ExchangeOutcome> outcomes;
    // Only "read" and "write" are matched by name; any other first word runs the reset request.
    // The command must hold at least one word, since command[0] is read unchecked.
    if (command[0] == "read") {
        // Each name after "read" is a separate read with its own outcome, in the order given, so
        // three names give three outcomes.
        for (std::size_t i = 1; i < command.size(); ++i) outcomes.push_back(master.ReadNode(&Node(map, command[i]), options));
    } else if (command[0] == "write") {
        RegisterNode& node = Node(map, command[1]);
        // The register is made current before its value is replaced, because WriteCurrentNode
        // writes the current register with the text it holds.
        master.State().MakeCurrent(node);
        node.descriptor.Value = Utf8ToUtf16Lenient(command[2]);
        outcomes.push_back(master.WriteCurrentNode(options));
    } else {
        outcomes.push_back(master.ResetCommunications(options));
    }
    return outcomes;
}

// One try: a fresh simulator and engine; the exit status as kvb10cli would give it.
LineRun RunOnEngine(const LineCase& c, const std::filesystem::path& mapPath) {
    SimProcess sim(mapPath, c.sim);
    LineRun run;
    SerialLink link;
    // The case's baud text and frame text are joined into one settings string. The time-out is
    // narrowed to 16 bits, so it must stay at or below 65535 ms.
    if (!link.Open(sim.DevicePath(), c.baud + c.frame) || !link.SetReplyTimeout(static_cast<std::uint16_t>(c.timeoutMs))) {
        run.detail = "the line did not open";
        return run;
    }
    RegisterMap map;
    BuildSimMap(map);
    FakeHost host;
    ModbusMaster master(map, host, &link);
    bool allOk = true;
    // allOk turns false at the first outcome that is not Ok and stays false. Each outcome's number
    // goes into detail, which the assertions print on failure.
    for (const ExchangeOutcome outcome : RunCommand(master, map, c.command)) {
        allOk = allOk && outcome == ExchangeOutcome::Ok;
        run.detail += "outcome " + std::to_string(static_cast<int>(outcome)) + "\n";
    }
    const TLog& last = master.State().Log;
    run.detail += "last exchange " + Utf16ToUtf8(last.TxHex) + " " + Utf16ToUtf8(last.RxHex) + "\n";
    link.Close();
    for (const std::u16string& line : host.lines) run.out += Utf16ToUtf8(line) + "\n";
    // A status of 0 when every outcome was Ok, which includes the case of no outcomes at all, and
    // 1 otherwise.
    run.exit = allOk ? 0 : 1;
    return run;
}

class EngineOnALine : public testing::TestWithParam<LineCase> {};

TEST_P(EngineOnALine, PrintsTheDevicesTrueAnswers) {
    const LineCase& c = GetParam();
    TempDir dir;
    const std::filesystem::path mapPath = WriteSimMap(dir / "sim.dat");
    const LineRun run = TryRow(c, [&] { return RunOnEngine(c, mapPath); });
    EXPECT_EQ(run.out, c.out) << run.detail;
    EXPECT_EQ(run.exit, c.exit) << run.detail;
}

INSTANTIATE_TEST_SUITE_P(Lines, EngineOnALine, testing::ValuesIn(LineCases()),
                         [](const testing::TestParamInfo<LineCase>& info) { return LineCaseName(info.param); });

}  // namespace
}  // namespace kvb::test
