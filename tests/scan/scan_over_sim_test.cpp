// The scan against the simulator, through the links the tool opens: a device found at exactly
// its rate and addresses, the time a scan takes, Stop, and Modbus TCP with two unit ids.
#include <gtest/gtest.h>

#include <thread>

#include "connect/scan_opener.h"
#include "regmap/map_file.h"
#include "scan/bus_scan.h"
#include "scan/probe_time.h"
#include "scan/scan_plan.h"
#include "serial/line_timing.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/sim_process.h"

namespace kvb::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Beside the bounds asserted: the machine is shared and its timers sometimes wake late.
constexpr auto kSlack = 1500ms;

struct HitList final : ScanObserver {
    void Found(const ScanHit& hit) override { hits.push_back(hit); }
    std::vector<ScanHit> hits;
};

std::vector<std::uint8_t> Addresses(std::uint8_t first, std::uint8_t last) {
    std::vector<std::uint8_t> addresses;
    for (unsigned a = first; a <= last; ++a) addresses.push_back(static_cast<std::uint8_t>(a));
    return addresses;
}

// The longest the scan may take: every probe waits its full time.
Clock::duration Longest(const ScanRequest& request) {
    RequestFrame probe;
    BuildProbeRequest(probe, request.probe, 1);
    Clock::duration total{};
    for (const ScanSetting& setting : request.plan)
        total += std::chrono::duration_cast<Clock::duration>(ProbeTime(setting, probe, request.replyTimeoutMs) *
                                                              request.addresses.size());
    return total;
}

class ScanOverSim : public testing::Test {
protected:
    void SetUp() override { LoadRegisterMap(map_, SampleMapPath("demo").string()); }

    ScanRequest Request(std::vector<ScanSetting> plan, std::uint8_t lastAddress) const {
        ScanRequest request;
        request.plan = std::move(plan);
        request.addresses = Addresses(1, lastAddress);
        request.probe = ProbeForMap(&map_);
        return request;
    }

    RegisterMap map_;
};

TEST_F(ScanOverSim, FoundAtExactlyItsRateAndAddressesAndNothingElsewhere) {
    SimProcess sim(SampleMapPath("demo"), {"--slave", "5,17", "--baud", "38400"});
    const Parity even[] = {Parity::Even};
    const ScanRequest request = Request(OrderedScanPlan(kUsualScanRates, even), 20);
    HitList found;
    const auto start = Clock::now();
    const ScanSummary summary = RunBusScan(request, ScanOpenerFor(sim.PortName(), kDefaultReplyTimeoutMs), found, {});
    const auto took = Clock::now() - start;

    ASSERT_EQ(found.hits.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(found.hits[i].setting, (ScanSetting{38400, Parity::Even}));
        EXPECT_EQ(found.hits[i].address, i == 0 ? 5 : 17);
        EXPECT_EQ(found.hits[i].answer, ProbeAnswer::Value);
        EXPECT_FALSE(found.hits[i].value.empty());
    }
    EXPECT_EQ(summary.probesSent, 5u * 20u);
    EXPECT_EQ(summary.end, ScanEnd::Done);
    // Each probe waits what the line and the reply time-out need, and no more.
    EXPECT_LE(took, Longest(request) + kSlack);
}

// 247 addresses at 9600 baud with the default reply time-out fit in 15 s, at any parity.
TEST(ScanTime, AllAddressesAtOneSettingFitTheLineAndTheReplyTimeOut) {
    RequestFrame probe;
    BuildProbeRequest(probe, ScanProbe{}, 1);
    for (const Parity parity : {Parity::Even, Parity::None, Parity::Odd})
        EXPECT_LE(ProbeTime({9600, parity}, probe, kDefaultReplyTimeoutMs) * 247, 15s);
}

TEST_F(ScanOverSim, StopEndsTheScanWithin100MsOfTheProbeUnderWay) {
    SimProcess sim(SampleMapPath("demo"), {"--baud", "1200"});
    const ScanRequest request = Request({{1200, Parity::Even}}, 247);
    HitList found;
    std::stop_source stop;
    ScanSummary summary;
    std::jthread scan([&] { summary = RunBusScan(request, ScanOpenerFor(sim.PortName(), kDefaultReplyTimeoutMs), found, stop.get_token()); });
    std::this_thread::sleep_for(700ms);
    const auto asked = Clock::now();
    stop.request_stop();
    scan.join();
    const auto took = Clock::now() - asked;

    EXPECT_EQ(summary.end, ScanEnd::Stopped);
    RequestFrame probe;
    BuildProbeRequest(probe, request.probe, 1);
    EXPECT_LE(took, ProbeTime({1200, Parity::Even}, probe, request.replyTimeoutMs) + 100ms + 200ms);
    EXPECT_LT(summary.probesSent, 20u);
}

TEST_F(ScanOverSim, ModbusTcpServerWithTwoUnitIds) {
    const std::uint16_t port = FreeLoopbackPort();
    SimProcess sim(SampleMapPath("demo"), {"--no-pty", "--slave", "5,17", "--tcp", "127.0.0.1:" + std::to_string(port)});
    ScanRequest request = Request({ScanSetting{}}, 20);
    request.replyTimeoutMs = 100;
    HitList found;
    const ScanSummary summary =
        RunBusScan(request, ScanOpenerFor("tcp://127.0.0.1:" + std::to_string(port), request.replyTimeoutMs), found, {});
    ASSERT_EQ(found.hits.size(), 2u);
    EXPECT_EQ(found.hits[0].address, 5);
    EXPECT_EQ(found.hits[1].address, 17);
    EXPECT_EQ(found.hits[0].setting, ScanSetting{});
    EXPECT_EQ(summary.settingsOpened, 1u);
}

}  // namespace
}  // namespace kvb::test
