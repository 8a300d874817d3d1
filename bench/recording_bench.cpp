// The shortest period a recording of 20 registers holds against the simulated transducer on a
// pseudo-terminal paced at 9600 and 115200 baud 8E1 (2 ms turnaround): ticks over 20 registers
// that follow one another, read in one block and one by one. A tick never overlaps the next, so
// the period a recording holds is its longest tick: `worst_tick_ms`, rounded up, is that period;
// `ms_per_tick` is the mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/bench_simulator.h"
#include "bench/quiet_host.h"
#include "modbus/exchange.h"
#include "serial/line_timing.h"
#include "serial/serial_link.h"

namespace {

using namespace kvb::bench;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kRecorded = 20;

void RecordingOf20(benchmark::State& state, bool blocks) {
    Simulator sim(state.range(0));
    kvb::SerialLink link;
    if (!link.Open(sim.DevicePath(), std::to_string(state.range(0)) + ",e,8,1") ||
        !link.SetReplyTimeout(kvb::kDefaultReplyTimeoutMs)) {
        state.SkipWithError("cannot open the simulator's line");
        return;
    }
    kvb::RegisterMap map;
    BuildWordGroup(map);
    const std::vector<kvb::RegisterNode*> all = kvb::RecordedRegisters(map, *map.TopLevel().front());
    const std::vector<kvb::RegisterNode*> recorded(all.begin(), all.begin() + kRecorded);
    QuietHost host;
    kvb::ModbusMaster master(map, host, &link);
    kvb::ExchangeOptions options;
    options.recording = true;
    options.blockReads = blocks;
    // The first tick learns what the device takes.
    master.ReadRecordingTick(recorded, options);
    double total = 0;
    double worst = 0;
    int failed = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const kvb::RecordingTick tick = master.ReadRecordingTick(recorded, options);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        failed += tick.AllRead() ? 0 : 1;
        total += ms;
        worst = std::max(worst, ms);
    }
    if (failed > 0) {
        state.SkipWithError("some ticks failed");
        return;
    }
    state.counters["ms_per_tick"] = total / static_cast<double>(state.iterations());
    state.counters["worst_tick_ms"] = worst;
    state.counters["period_held_ms"] = std::ceil(worst);
}

void BM_RecordingOf20InBlocks(benchmark::State& state) { RecordingOf20(state, true); }
void BM_RecordingOf20OneByOne(benchmark::State& state) { RecordingOf20(state, false); }

void BothRates(benchmark::internal::Benchmark* b) {
    b->ArgName("baud")->Arg(9600)->Arg(115200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
}

}  // namespace

BENCHMARK(BM_RecordingOf20InBlocks)->Apply(BothRates);
BENCHMARK(BM_RecordingOf20OneByOne)->Apply(BothRates);

BENCHMARK_MAIN();
