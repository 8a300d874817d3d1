// Group reads in blocks against the simulated transducer on a pseudo-terminal paced at 9600 and
// 115200 baud 8E1 (2 ms turnaround): the 50-register group read in blocks and one by one, beside
// libmodbus reading the same 50 registers in one request; on a device that takes at most 8
// registers a request, the engine's walks after the first (the limit learnt) beside libmodbus
// reading blocks of 8; and the demo map read whole at 9600, one by one and in blocks.
#include <benchmark/benchmark.h>
#include <modbus.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "bench/bench_simulator.h"
#include "bench/libmodbus_reads.h"
#include "bench/quiet_host.h"
#include "modbus/exchange.h"
#include "regmap/map_file.h"
#include "serial/line_timing.h"
#include "serial/serial_link.h"

namespace {

using namespace kvb::bench;
using Clock = std::chrono::steady_clock;

constexpr int kDeviceLimit = 8;

std::vector<std::string> LimitedDevice(long baud) {
    std::vector<std::string> options = Simulator::SerialOptions(baud);
    options.insert(options.end(), {"--max-block", std::to_string(kDeviceLimit)});
    return options;
}

void ReportPerWalk(benchmark::State& state, double seconds) {
    state.counters["ms_per_walk"] = 1000.0 * seconds / static_cast<double>(state.iterations());
}

bool OpenLine(benchmark::State& state, kvb::SerialLink& link, const Simulator& sim) {
    if (link.Open(sim.DevicePath(), std::to_string(state.range(0)) + ",e,8,1") &&
        link.SetReplyTimeout(kvb::kDefaultReplyTimeoutMs))
        return true;
    state.SkipWithError("cannot open the simulator's line");
    return false;
}

// Every top-level node of `map` read as the window reads it, `warmUp` times untimed first, then
// once per iteration; the seconds the timed ones took, negative when some failed.
double TimeWalks(benchmark::State& state, kvb::RegisterMap& map, kvb::Link& link, bool blocks, int warmUp = 0) {
    QuietHost host;
    kvb::ModbusMaster master(map, host, &link);
    kvb::ExchangeOptions options;
    options.blockReads = blocks;
    int failures = 0;
    auto readAll = [&] {
        for (const auto& node : map.TopLevel()) failures += master.ReadNode(node.get(), options) == kvb::ExchangeOutcome::Ok ? 0 : 1;
    };
    for (int i = 0; i < warmUp; ++i) readAll();
    const auto start = Clock::now();
    for (auto _ : state) readAll();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (failures == 0) return seconds;
    state.SkipWithError("some exchanges failed");
    return -1;
}

void GroupOf50(benchmark::State& state, bool blocks) {
    Simulator sim(state.range(0));
    kvb::SerialLink link;
    if (!OpenLine(state, link, sim)) return;
    kvb::RegisterMap map;
    BuildWordGroup(map);
    if (const double seconds = TimeWalks(state, map, link, blocks); seconds >= 0) ReportPerWalk(state, seconds);
}

void BM_GroupOf50InBlocks(benchmark::State& state) { GroupOf50(state, true); }
void BM_GroupOf50OneByOne(benchmark::State& state) { GroupOf50(state, false); }

void BM_LibmodbusOneBlockOf50(benchmark::State& state) {
    Simulator sim(state.range(0));
    const int baud = static_cast<int>(state.range(0));
    const double seconds = TimeLibmodbusReads(state, modbus_new_rtu(sim.DevicePath().c_str(), baud, 'N', 8, 1), kRegisters);
    if (seconds >= 0) ReportPerWalk(state, seconds);
}

// The first walk learns the limit; the timed walks use it from their first request.
void BM_GroupOf50LimitedTo8(benchmark::State& state) {
    Simulator sim(LimitedDevice(state.range(0)));
    kvb::SerialLink link;
    if (!OpenLine(state, link, sim)) return;
    kvb::RegisterMap map;
    BuildWordGroup(map);
    if (const double seconds = TimeWalks(state, map, link, true, 1); seconds >= 0) ReportPerWalk(state, seconds);
}

void BM_LibmodbusBlocksOf8(benchmark::State& state) {
    Simulator sim(LimitedDevice(state.range(0)));
    const int baud = static_cast<int>(state.range(0));
    const double seconds = TimeLibmodbusReads(state, modbus_new_rtu(sim.DevicePath().c_str(), baud, 'N', 8, 1), kDeviceLimit);
    if (seconds >= 0) ReportPerWalk(state, seconds);
}

// The demo map built beside the programs, every top-level group read.
void DemoMapWhole(benchmark::State& state, bool blocks) {
    const std::filesystem::path demo = std::filesystem::path(KVB_BIN_DIR) / "demo.dat";
    Simulator sim(Simulator::SerialOptions(state.range(0)), demo);
    kvb::SerialLink link;
    if (!OpenLine(state, link, sim)) return;
    kvb::RegisterMap map;
    kvb::LoadRegisterMap(map, demo.string());
    if (const double seconds = TimeWalks(state, map, link, blocks, blocks ? 1 : 0); seconds >= 0) ReportPerWalk(state, seconds);
}

void BM_DemoMapOneByOne(benchmark::State& state) { DemoMapWhole(state, false); }
void BM_DemoMapInBlocks(benchmark::State& state) { DemoMapWhole(state, true); }

void BothRates(benchmark::internal::Benchmark* b) {
    b->ArgName("baud")->Arg(9600)->Arg(115200)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_GroupOf50InBlocks)->Apply(BothRates);
BENCHMARK(BM_GroupOf50OneByOne)->Apply(BothRates);
BENCHMARK(BM_LibmodbusOneBlockOf50)->Apply(BothRates);
BENCHMARK(BM_GroupOf50LimitedTo8)->Apply(BothRates);
BENCHMARK(BM_LibmodbusBlocksOf8)->Apply(BothRates);
BENCHMARK(BM_DemoMapOneByOne)->ArgName("baud")->Arg(9600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DemoMapInBlocks)->ArgName("baud")->Arg(9600)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
