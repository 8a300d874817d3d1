// A bus scan of all 247 addresses at one setting against the simulated transducer (address 1,
// paced at the line's rate with a 2 ms turnaround), at 9600 and 115200 baud 8E1 with the default
// reply time-out. Beside the figure: the limit for the same probes, each waiting the request's
// and the reply's wire time and the reply time-out (what a silent address must be given), and
// the wire time alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/bench_simulator.h"
#include "scan/bus_scan.h"
#include "scan/probe_time.h"
#include "serial/serial_link.h"

namespace {

using namespace kvb::bench;
using Clock = std::chrono::steady_clock;

constexpr int kAddresses = 247;

struct Quiet final : kvb::ScanObserver {};

void BM_ScanOf247Addresses(benchmark::State& state) {
    Simulator sim(state.range(0));
    const kvb::ScanSetting setting{static_cast<std::uint32_t>(state.range(0)), kvb::Parity::Even};
    kvb::ScanRequest request;
    request.plan = {setting};
    for (int a = 1; a <= kAddresses; ++a) request.addresses.push_back(static_cast<std::uint8_t>(a));
    const kvb::ScanLinkOpener open = [&](const kvb::ScanSetting& at, kvb::LinkError& why) -> std::unique_ptr<kvb::Link> {
        auto link = std::make_unique<kvb::SerialLink>();
        if (!link->Open(sim.DevicePath(), kvb::ModeTextOf(at)) || !link->SetReplyTimeout(request.replyTimeoutMs)) {
            why = link->Error();
            return nullptr;
        }
        return link;
    };
    Quiet quiet;
    std::size_t devices = 0;
    const auto start = Clock::now();
    for (auto _ : state) devices += kvb::RunBusScan(request, open, quiet, {}).DeviceCount();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
    if (devices != static_cast<std::size_t>(state.iterations())) state.SkipWithError("the simulator was not found once a scan");

    kvb::RequestFrame probe;
    kvb::BuildProbeRequest(probe, request.probe, 1);
    const auto line = kvb::LineOf(setting);
    const double limit = kAddresses * std::chrono::duration<double>(kvb::ProbeTime(setting, probe, request.replyTimeoutMs)).count();
    const double wire = kAddresses * std::chrono::duration<double>(kvb::WireTime(line, probe.FrameLength + 7u)).count();
    state.counters["scan_s"] = seconds;
    state.counters["limit_s"] = limit;
    state.counters["x_limit"] = seconds / limit;
    state.counters["wire_only_s"] = wire;
}
BENCHMARK(BM_ScanOf247Addresses)->Arg(9600)->Arg(115200)->Iterations(2)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
