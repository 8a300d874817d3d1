// A recording's tick over several registers against the paced simulator, for every device of the
// block walks: each register's value or failure is what reading it alone gives, a failure ends no
// other register's read, runs of registers go out in blocks, and the log gets one line a tick.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <regex>

#include "modbus/block_plan.h"
#include "modbus/exchange.h"
#include "modbus/log_lines.h"
#include "regmap/text_codec.h"
#include "serial/serial_link.h"
#include "tests/modbus/block_cases.h"
#include "tests/modbus/block_device_test.h"
#include "tests/modbus/counting_link.h"
#include "tests/modbus/fake_host.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

namespace kvb::test {
namespace {

using Clock = std::chrono::steady_clock;

// Registers that do not all follow one another: runs of siblings, a lone one, a text after a hole.
const std::vector<std::u16string> kSomeNames = {u"K2", u"K3", u"K4", u"K7", u"F", u"P", u"N", u"L29", u"OPIS", u"K0"};

class RecordingTickTest : public BlockDeviceTest {
protected:
    std::vector<RegisterNode*> Named(const std::vector<std::u16string>& names) {
        std::vector<RegisterNode*> nodes;
        for (const std::u16string& name : names) nodes.push_back(FindNodeByName(map, name));
        return nodes;
    }

    // The oracle: each register read alone, as a click on it reads it.
    std::vector<TickValue> EachAlone(const std::vector<RegisterNode*>& registers) {
        std::vector<TickValue> values;
        for (RegisterNode* node : registers) {
            const ExchangeOutcome outcome = master.ReadNode(node, {});
            values.push_back({outcome, outcome == ExchangeOutcome::Ok ? node->descriptor.Value : u""});
        }
        return values;
    }

    RecordingTick Tick(const std::vector<RegisterNode*>& registers, bool blocks, bool debug = false) {
        StartFresh();
        ExchangeOptions options;
        options.recording = true;
        options.blockReads = blocks;
        options.debug = debug;
        const auto start = Clock::now();
        RecordingTick tick = master.ReadRecordingTick(registers, options);
        took = Clock::now() - start;
        EXPECT_FALSE(master.State().GroupRead);
        EXPECT_EQ(host.openUpdates, 0);
        return tick;
    }

    Clock::duration took{};
};

std::u16string ExpectedLine(const std::vector<TickValue>& values) {
    std::vector<std::u16string> texts;
    for (const TickValue& value : values) texts.push_back(value.text);
    return RecordingTickLine(u"", texts);
}

// The line's time is the time of day; the rest is every value in order.
void ExpectTickLine(const std::u16string& line, const std::vector<TickValue>& values) {
    const std::string text = Utf16ToUtf8(line);
    EXPECT_TRUE(std::regex_search(text, std::regex("^\\d{2}:\\d{2}:\\d{2}\t"))) << text;
    EXPECT_EQ(line.substr(line.find(u'\t')), ExpectedLine(values)) << text;
}

TEST_P(RecordingTickTest, EveryRegisterAsReadAloneInOneLine) {
    const BlockCase& c = GetParam();
    for (const std::vector<RegisterNode*>& registers : {RecordedRegisters(map, *group), Named(kSomeNames)}) {
        const std::vector<TickValue> alone = EachAlone(registers);
        for (bool blocks : {false, true}) {
            for (int round = 0; round < 2; ++round) {  // learning the device's limit, then learnt
                const RecordingTick tick = Tick(registers, blocks);
                SCOPED_TRACE(testing::Message() << "blocks " << blocks << ", round " << round);
                EXPECT_EQ(tick.values, alone);
                ASSERT_EQ(host.lines.size(), 1U);
                ExpectTickLine(host.lines.front(), alone);
            }
        }
        if (c.noDevice) {
            // A device gone quiet costs the tick three time-outs, not one per register.
            EXPECT_LE(link.Requests(), 3);
            EXPECT_LT(took, 3 * kTimeoutCost + std::chrono::milliseconds(400));
        } else if (c.Settles() && c.deviceLimit == 0 && registers.size() == group->children.size()) {
            const unsigned linkWords = WordsFitting(kSerialBufferSize, c.echo ? 8 : 0);
            EXPECT_EQ(link.Requests(), FewestRequests(*group, 0, linkWords));
        }
    }
}

TEST_P(RecordingTickTest, DebugFormAddsEachExchangeLine) {
    const std::vector<RegisterNode*> registers = Named(kSomeNames);
    const std::vector<TickValue> alone = EachAlone(registers);
    const RecordingTick tick = Tick(registers, true, true);
    ASSERT_FALSE(host.lines.empty());
    ExpectTickLine(host.lines.back(), alone);
    if (!GetParam().noDevice) {
        EXPECT_GT(host.lines.size(), 1U);
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, RecordingTickTest, testing::ValuesIn(BlockCases()),
                         [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.label); });

// One register is read and logged exactly as a click on it during a recording.
TEST(RecordingTickOfOne, IsTheReadOfThatRegister) {
    TempDir dir;
    SimProcess sim(WriteBlockMap(dir / "device.dat"));
    SerialLink serial;
    ASSERT_TRUE(serial.Open(sim.DevicePath(), "19200,e,8,1"));
    RegisterMap map;
    BuildBlockMap(map);
    RegisterNode* f = FindNodeByName(map, u"F");
    ExchangeOptions options;
    options.recording = true;

    FakeHost readHost;
    ModbusMaster reader{map, readHost, &serial};
    ASSERT_EQ(reader.ReadNode(f, options), ExchangeOutcome::Ok);
    FakeHost tickHost;
    ModbusMaster recorder{map, tickHost, &serial};
    RegisterNode* const one[] = {f};
    const RecordingTick tick = recorder.ReadRecordingTick(one, options);
    EXPECT_EQ(tick.values, (std::vector<TickValue>{{ExchangeOutcome::Ok, u"-12,75"}}));
    ASSERT_EQ(tickHost.lines.size(), 1U);
    ASSERT_EQ(readHost.lines.size(), 1U);
    EXPECT_EQ(tickHost.lines.front().substr(8), readHost.lines.front().substr(8));  // past the time
    EXPECT_EQ(tickHost.valueTexts, readHost.valueTexts);
    serial.Close();
}

}  // namespace
}  // namespace kvb::test
