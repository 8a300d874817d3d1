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

class EngineOnALine : public testing::TestWithParam<LineCase> {
protected:
    void TearDown() override { ComClose(); }

    RegisterNode& Node(const std::string& name) {
        RegisterNode* node = FindNodeByName(map, Utf8ToUtf16Lenient(name));
        if (node == nullptr) throw std::runtime_error("the test map has no " + name);
        return *node;
    }

    // What kvb10cli does with the command, on the engine.
    void Run(const std::vector<std::string>& command) {
        if (command[0] == "read") {
            for (std::size_t i = 1; i < command.size(); ++i) master.ReadNode(&Node(command[i]));
        } else if (command[0] == "write") {
            RegisterNode& node = Node(command[1]);
            master.State().CurNode = &node;
            master.State().CurDesc = &node.descriptor;
            node.descriptor.Value = Utf8ToUtf16Lenient(command[2]);
            master.WriteCurrentNode();
        } else {
            master.btResetClick();
        }
    }

    std::string Printed() const {
        std::string out;
        for (const std::u16string& line : host.lines) out += Utf16ToUtf8(line) + "\n";
        return out;
    }

    TempDir dir;
    RegisterMap map;
    FakeHost host;
    ModbusMaster master{map, host};
    std::vector<ExchangeOutcome> outcomes;
};

TEST_P(EngineOnALine, PrintsTheDevicesTrueAnswers) {
    const LineCase& c = GetParam();
    SimProcess sim(WriteSimMap(dir / "sim.dat"), c.sim);
    ASSERT_TRUE(ComOpen(sim.DevicePath(), c.baud + c.frame));
    ASSERT_TRUE(ComSetLineTimeouts(static_cast<std::uint16_t>(c.timeoutMs)));
    BuildSimMap(map);
    master.SetOutcomeObserver([this](ExchangeOutcome outcome) { outcomes.push_back(outcome); });

    Run(c.command);

    EXPECT_EQ(Printed(), c.out);
    const bool allOk = std::all_of(outcomes.begin(), outcomes.end(), [](ExchangeOutcome o) { return o == ExchangeOutcome::Ok; });
    EXPECT_EQ(allOk ? 0 : 1, c.exit);
}

INSTANTIATE_TEST_SUITE_P(Lines, EngineOnALine, testing::ValuesIn(LineCases()),
                         [](const testing::TestParamInfo<LineCase>& info) { return LineCaseName(info.param); });

}  // namespace
}  // namespace kvb::test
