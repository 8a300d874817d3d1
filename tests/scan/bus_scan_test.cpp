// The scan engine on a bus in memory: who is found at which setting, what noise and echoes do,
// stopping, the first device, progress and the failures of the link.
#include "scan/bus_scan.h"

#include <gtest/gtest.h>

#include <stop_token>

#include "scan/probe_time.h"
#include "scan/scan_plan.h"
#include "tests/scan/memory_bus.h"

namespace kvb::test {
namespace {

constexpr ScanSetting k19200Even{19200, Parity::Even};
constexpr ScanSetting k9600Even{9600, Parity::Even};
constexpr ScanSetting k9600None{9600, Parity::None};
constexpr ScanSetting k19200Odd{19200, Parity::Odd};

struct Recorder final : ScanObserver {
    void Probing(const ScanProgress& p) override {
        progress.push_back(p);
        if (stopAt && p.probesDone == *stopAt) stop.request_stop();
    }
    void Found(const ScanHit& hit) override { found.push_back(hit); }
    void SettingSkipped(const ScanSetting& setting, const LinkError& why) override {
        skipped.emplace_back(setting, why);
    }

    std::vector<ScanProgress> progress;
    std::vector<ScanHit> found;
    std::vector<std::pair<ScanSetting, LinkError>> skipped;
    std::optional<std::size_t> stopAt;  // asks to stop while announcing this probe
    std::stop_source stop;
};

ScanRequest Request(std::vector<ScanSetting> plan, std::uint8_t lastAddress) {
    ScanRequest request;
    request.plan = std::move(plan);
    for (std::uint8_t a = 1; a <= lastAddress; ++a) request.addresses.push_back(a);
    return request;
}

struct Scanned {
    ScanSummary summary;
    Recorder recorder;
};

std::unique_ptr<Scanned> Scan(MemoryBus& bus, const ScanRequest& request, std::optional<std::size_t> stopAt = {}) {
    auto scanned = std::make_unique<Scanned>();
    scanned->recorder.stopAt = stopAt;
    scanned->summary = RunBusScan(request, bus.Opener(), scanned->recorder, scanned->recorder.stop.get_token());
    return scanned;
}

std::vector<std::pair<ScanSetting, int>> Where(const std::vector<ScanHit>& hits) {
    std::vector<std::pair<ScanSetting, int>> where;
    for (const ScanHit& hit : hits) where.emplace_back(hit.setting, hit.address);
    return where;
}

// A device hears its own rate and parity only: the pseudo-terminal cannot show a wrong parity,
// this bus can.
TEST(BusScan, FindsEachDeviceAtItsOwnRateAndParityOnly) {
    MemoryBus bus;
    bus.devices = {{5, k19200Odd}, {17, k9600None}};
    const std::uint32_t rates[] = {9600, 19200};
    const Parity parities[] = {Parity::None, Parity::Even, Parity::Odd};
    const auto scanned = Scan(bus, Request(OrderedScanPlan(rates, parities), 20));

    const std::vector<std::pair<ScanSetting, int>> expected = {{k9600None, 17}, {k19200Odd, 5}};
    EXPECT_EQ(Where(scanned->summary.hits), expected);
    EXPECT_EQ(Where(scanned->recorder.found), expected);
    EXPECT_EQ(scanned->summary.DeviceCount(), 2u);
    EXPECT_EQ(scanned->summary.end, ScanEnd::Done);
    EXPECT_EQ(bus.probes.size(), 6u * 20u);
    for (const ScanHit& hit : scanned->summary.hits) {
        EXPECT_EQ(hit.answer, ProbeAnswer::Value);
        EXPECT_EQ(hit.value, "256");  // WORD 0x0100
    }
    // Silence costs no wait for a quiet line: only noise does.
    EXPECT_EQ(bus.failedExchanges, 0);
}

// Noise at a setting is shown as such and the scan goes on; the device behind it is still found.
TEST(BusScan, NoiseIsReportedAsNoiseAndTheScanGoesOn) {
    MemoryBus bus;
    bus.devices = {{4, k19200Even}};
    const Bytes valueFromAnotherAddress = WithCrc({9, 3, 2, 0, 1});
    Bytes badCrc = WithCrc({3, 3, 2, 0, 1});
    badCrc.back() ^= 0xFF;
    bus.noise = {{k19200Even, 2, valueFromAnotherAddress}, {k19200Even, 3, badCrc}, {k9600Even, 4, {0xFF, 0x00, 0x7F}}};
    const auto scanned = Scan(bus, Request({k19200Even, k9600Even}, 6));

    const std::vector<std::pair<ScanSetting, int>> expected = {{k19200Even, 2}, {k19200Even, 3}, {k19200Even, 4}, {k9600Even, 4}};
    ASSERT_EQ(Where(scanned->summary.hits), expected);
    const std::vector<ProbeAnswer> answers = {ProbeAnswer::Noise, ProbeAnswer::Noise, ProbeAnswer::Value, ProbeAnswer::Noise};
    for (std::size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(scanned->summary.hits[i].answer, answers[i]) << i;
    EXPECT_EQ(scanned->summary.hits[1].received, HexText(badCrc.data(), static_cast<std::uint16_t>(badCrc.size())));
    EXPECT_EQ(scanned->summary.DeviceCount(), 1u);
    // After noise a late frame may follow: the link keeps it from the next probe, each time.
    EXPECT_EQ(bus.failedExchanges, 3);
}

TEST(BusScan, AnExceptionIsADeviceUnlessAGatewaySaysNobodyAnswered) {
    MemoryBus bus;
    bus.devices = {{2, k19200Even, 0x02}, {3, k19200Even, 0x0A}, {4, k19200Even, 0x0B}, {5, k19200Even, 0x04}};
    const auto scanned = Scan(bus, Request({k19200Even}, 6));
    ASSERT_EQ(scanned->summary.hits.size(), 2u);
    EXPECT_EQ(scanned->summary.hits[0].address, 2);
    EXPECT_EQ(scanned->summary.hits[0].answer, ProbeAnswer::Exception);
    EXPECT_EQ(scanned->summary.hits[0].exceptionCode, 0x02);
    EXPECT_EQ(scanned->summary.hits[1].address, 5);
    EXPECT_EQ(scanned->summary.hits[1].exceptionCode, 0x04);
}

// The adapter's copy of the probe is set aside as the exchange sets it aside: alone it is silence.
TEST(BusScan, AnEchoingAdapterIsNeitherADeviceNorNoise) {
    MemoryBus bus;
    bus.echo = true;
    bus.devices = {{7, k19200Even}};
    const auto scanned = Scan(bus, Request({k19200Even}, 10));
    EXPECT_EQ(Where(scanned->summary.hits), (std::vector<std::pair<ScanSetting, int>>{{k19200Even, 7}}));
    const Bytes reply = WithCrc({7, 3, 2, 1, 0});
    EXPECT_EQ(scanned->summary.hits.front().received, HexText(reply.data(), static_cast<std::uint16_t>(reply.size())))
        << "the reply, without the echo";
    EXPECT_EQ(bus.failedExchanges, 0);
}

TEST(BusScan, StopEndsTheScanAfterTheProbeUnderWay) {
    MemoryBus bus;
    const auto scanned = Scan(bus, Request({k19200Even, k9600Even}, 30), 33);
    EXPECT_EQ(scanned->summary.end, ScanEnd::Stopped);
    EXPECT_EQ(bus.probes.size(), 34u);
    EXPECT_EQ(scanned->recorder.progress.size(), 34u);
    EXPECT_EQ(scanned->summary.probesSent, 34u);
}

TEST(BusScan, StopAtFirstEndsAtTheFirstDeviceNotAtNoise) {
    MemoryBus bus;
    bus.devices = {{3, k9600Even}, {9, k9600Even}, {1, k19200Odd}};
    bus.noise = {{k19200Even, 2, {0x55}}};
    ScanRequest request = Request({k19200Even, k9600Even, k19200Odd}, 10);
    request.stopAtFirst = true;
    const auto scanned = Scan(bus, request);
    EXPECT_EQ(scanned->summary.end, ScanEnd::FirstFound);
    EXPECT_EQ(Where(scanned->summary.hits), (std::vector<std::pair<ScanSetting, int>>{{k19200Even, 2}, {k9600Even, 3}}));
    EXPECT_EQ(bus.probes.size(), 10u + 3u);
    EXPECT_EQ(bus.opened, (std::vector<ScanSetting>{k19200Even, k9600Even}));
}

// Before every probe: the setting, the probes done, and a time left that counts down the
// longest each remaining probe may take, to that of the last probe.
TEST(BusScan, ProgressTellsTheSettingAndCountsTheTimeLeftDown) {
    MemoryBus bus;
    const ScanRequest request = Request({k19200Even, k9600Even}, 10);
    const auto scanned = Scan(bus, request);
    const std::vector<ScanProgress>& progress = scanned->recorder.progress;
    ASSERT_EQ(progress.size(), 20u);

    RequestFrame probe;
    BuildProbeRequest(probe, request.probe, 1);
    const auto fast = ProbeTime(k19200Even, probe, request.replyTimeoutMs);
    const auto slow = ProbeTime(k9600Even, probe, request.replyTimeoutMs);
    EXPECT_EQ(progress.front().left, std::chrono::duration_cast<std::chrono::milliseconds>(10 * fast + 10 * slow));
    EXPECT_EQ(progress.back().left, std::chrono::duration_cast<std::chrono::milliseconds>(slow));
    for (std::size_t i = 0; i < progress.size(); ++i) {
        const ScanProgress& p = progress[i];
        EXPECT_EQ(p.probesDone, i);
        EXPECT_EQ(p.probesTotal, 20u);
        EXPECT_EQ(p.settingCount, 2u);
        EXPECT_EQ(p.settingIndex, i / 10);
        EXPECT_EQ(p.setting, i < 10 ? k19200Even : k9600Even);
        EXPECT_EQ(p.address, i % 10 + 1);
        if (i > 0) {
            EXPECT_LT(p.left, progress[i - 1].left);
            EXPECT_GE(p.elapsed, progress[i - 1].elapsed);
        }
    }
}

TEST(BusScan, ASettingTheLinkRefusesIsSkipped) {
    MemoryBus bus;
    bus.refused = {k9600Even};
    bus.devices = {{2, k19200Odd}};
    const auto scanned = Scan(bus, Request({k9600Even, k19200Odd}, 3));
    ASSERT_EQ(scanned->recorder.skipped.size(), 1u);
    EXPECT_EQ(scanned->recorder.skipped.front().first, k9600Even);
    EXPECT_EQ(scanned->summary.lastOpenError.systemText, "rate refused");
    EXPECT_EQ(scanned->summary.settingsOpened, 1u);
    EXPECT_EQ(scanned->summary.DeviceCount(), 1u);
}

TEST(BusScan, ALineThatGoesAwayEndsTheScan) {
    MemoryBus bus;
    bus.lostAfter = 4;
    const auto scanned = Scan(bus, Request({k19200Even, k9600Even}, 10));
    EXPECT_EQ(scanned->summary.end, ScanEnd::LinkLost);
    EXPECT_EQ(bus.probes.size(), 4u);
    EXPECT_TRUE(scanned->summary.hits.empty());
}

// A network link has no line settings: one pass over the addresses, waiting the reply time-out.
TEST(BusScan, ANetworkLinkIsScannedByAddressOnly) {
    MemoryBus bus;
    bus.devices = {{5, ScanSetting{}}, {17, ScanSetting{}}};
    ScanRequest request = Request({ScanSetting{}}, 20);
    request.replyTimeoutMs = 1000;
    const auto scanned = Scan(bus, request);
    EXPECT_EQ(Where(scanned->summary.hits), (std::vector<std::pair<ScanSetting, int>>{{ScanSetting{}, 5}, {ScanSetting{}, 17}}));
    EXPECT_EQ(scanned->recorder.progress.front().left, std::chrono::milliseconds(20 * 1000));
}

}  // namespace
}  // namespace kvb::test
