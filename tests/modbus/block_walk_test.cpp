// Group walks in blocks against the paced simulator: everything shown equals the walk register by
// register, and once the device's limit is learnt the walk needs the fewest requests it allows.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "modbus/block_plan.h"
#include "modbus/exchange.h"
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

// What a walk left for the user to see.
struct WalkSeen {
    ExchangeOutcome outcome = ExchangeOutcome::NothingSent;
    std::vector<std::u16string> lines;
    std::vector<std::u16string> values;
    std::vector<std::u16string> valueTexts;
    int highlights = 0;
    const RegisterNode* current = nullptr;
    int requests = 0;
    Clock::duration took{};

    bool operator==(const WalkSeen& other) const {
        return outcome == other.outcome && lines == other.lines && values == other.values &&
               valueTexts == other.valueTexts && highlights == other.highlights && current == other.current;
    }
};

void PrintTo(const WalkSeen& seen, std::ostream* os) {
    *os << "outcome " << static_cast<int>(seen.outcome) << ", " << seen.requests << " requests, lines:";
    for (const std::u16string& line : seen.lines) *os << "\n  " << Utf16ToUtf8(line);
    *os << "\nvalues:";
    for (const std::u16string& value : seen.values) *os << " [" << Utf16ToUtf8(value) << "]";
}

// The frames column of a debug line: the request's hex, or what stands for it.
std::u16string RequestColumn(const std::u16string& line) {
    const std::size_t first = line.find(u'\t');
    const std::size_t second = first == std::u16string::npos ? first : line.find(u'\t', first + 1);
    if (second == std::u16string::npos) return {};
    return line.substr(second + 1, line.find(u'\t', second + 1) - second - 1);
}

class BlockWalk : public BlockDeviceTest {
protected:
    WalkSeen Walk(bool blocks, bool log = true, bool debug = false) {
        StartFresh();
        ExchangeOptions options;
        options.blockReads = blocks;
        options.log = log;
        options.debug = debug;
        WalkSeen seen;
        const auto start = Clock::now();
        seen.outcome = master.ReadNode(group, options);
        seen.took = Clock::now() - start;
        seen.lines = host.lines;
        for (const auto& child : group->children) seen.values.push_back(child->descriptor.Value);
        seen.valueTexts = host.valueTexts;
        seen.highlights = host.highlightRestarts;
        seen.current = master.State().CurNode;
        seen.requests = link.Requests();
        EXPECT_FALSE(master.State().GroupRead);
        EXPECT_EQ(host.openUpdates, 0);
        return seen;
    }
};

TEST_P(BlockWalk, ShowsWhatTheWalkOneByOneShowsWithTheFewestRequests) {
    const BlockCase& c = GetParam();
    const WalkSeen oneByOne = Walk(false);
    const WalkSeen learning = Walk(true);
    const WalkSeen learnt = Walk(true);
    EXPECT_EQ(learning, oneByOne) << "first walk in blocks";
    EXPECT_EQ(learnt, oneByOne) << "second walk in blocks";
    EXPECT_EQ(Walk(true, false), Walk(false, false)) << "without Log";

    // In the debug form every request shows once; registers that came in a block say so.
    const WalkSeen debug = Walk(true, true, true);
    int shownRequests = 0;
    int carried = 0;
    for (const std::u16string& line : debug.lines) {
        shownRequests += RequestColumn(line).starts_with(u"$") ? 1 : 0;
        carried += RequestColumn(line) == u"(w bloku)" ? 1 : 0;
    }
    // A register alone that gets no reply leaves no line, as ever: here the one the walk stops at.
    const bool endsInSilence = c.noDevice || std::string_view(c.refusal) == "0";
    EXPECT_EQ(shownRequests, debug.requests - (endsInSilence ? 1 : 0));
    if (c.deviceLimit != 1 && !c.noDevice) {
        EXPECT_GT(carried, 0);
    }

    const unsigned linkWords = WordsFitting(kSerialBufferSize, c.echo ? 8 : 0);
    if (c.Settles()) {
        EXPECT_EQ(learnt.requests, FewestRequests(*group, c.deviceLimit, linkWords));
    } else if (c.noDevice) {
        // At most two time-outs more than the walk one by one, which stops at its first register.
        EXPECT_EQ(oneByOne.requests, 1);
        EXPECT_LE(learning.requests, 3);
        EXPECT_LE(learnt.requests, 3);
        EXPECT_LT(learning.took - oneByOne.took, 2 * kTimeoutCost + std::chrono::milliseconds(400));
    } else {
        const WalkSeen settled = Walk(true);
        EXPECT_EQ(settled, oneByOne);
        EXPECT_LE(settled.requests, oneByOne.requests);
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, BlockWalk, testing::ValuesIn(BlockCases()),
                         [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace kvb::test
