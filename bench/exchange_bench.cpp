// A group read of 50 WORD registers against the simulated transducer on a pseudo-terminal, per
// register, beside the same 50 reads made by a libmodbus client loop on the same kind of line:
// as fast as the pseudo-terminal moves bytes (rate 0), and paced by the simulator at 9600 and
// 115200 baud 8E1 with a 2 ms turnaround, where the figure stands next to the wire-time limit of
// one exchange per register: (8 + 7 bytes) x 11 bits / baud + 2 x 3.5 characters + turnaround.
// The same two over Modbus TCP on 127.0.0.1, against the simulator's Modbus TCP server.
#include <benchmark/benchmark.h>
#include <modbus.h>

#include <chrono>
#include <string>

#include "bench/bench_simulator.h"
#include "bench/libmodbus_reads.h"
#include "bench/quiet_host.h"
#include "modbus/exchange.h"
#include "net/tcp_link.h"
#include "serial/line_timing.h"
#include "serial/serial_link.h"

namespace {

using namespace kvb::bench;

constexpr double kBitsPerCharacter = 11;  // 8E1

// Milliseconds per register and, on a line paced at `baud` (not 0), the wire-time limit beside them.
void ReportPerRegister(benchmark::State& state, double seconds, long baud = 0) {
    const double perRegisterMs = 1000.0 * seconds / static_cast<double>(state.iterations() * kRegisters);
    state.counters["ms_per_register"] = perRegisterMs;
    if (baud == 0) return;
    const double limitMs = 1000.0 * (15 + 2 * 3.5) * kBitsPerCharacter / static_cast<double>(baud) + kTurnaroundMs;
    state.counters["limit_ms"] = limitMs;
    state.counters["x_limit"] = perRegisterMs / limitMs;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration span) { return std::chrono::duration<double>(span).count(); }

// The engine reads the group over `link` for the benchmark's iterations; the seconds they took,
// or negative (the benchmark skipped) when some exchanges failed.
double TimeGroupRead(benchmark::State& state, kvb::Link& link) {
    kvb::RegisterMap map;
    BuildWordGroup(map);
    QuietHost host;
    kvb::ModbusMaster master(map, host, &link);
    int failures = 0;
    kvb::RegisterNode* group = map.First();
    // One request per register, as the libmodbus loop beside it reads.
    kvb::ExchangeOptions options;
    options.blockReads = false;
    const auto start = Clock::now();
    for (auto _ : state) failures += master.ReadNode(group, options) == kvb::ExchangeOutcome::Ok ? 0 : 1;
    const double seconds = Seconds(Clock::now() - start);
    if (failures == 0) return seconds;
    state.SkipWithError("some exchanges failed");
    return -1;
}

void BM_GroupReadOf50(benchmark::State& state) {
    Simulator sim(state.range(0));
    const std::string baud = state.range(0) > 0 ? std::to_string(state.range(0)) : "19200";
    kvb::SerialLink link;
    if (!link.Open(sim.DevicePath(), baud + ",e,8,1") || !link.SetReplyTimeout(kvb::kDefaultReplyTimeoutMs)) {
        state.SkipWithError("cannot open the simulator's line");
        return;
    }
    const double seconds = TimeGroupRead(state, link);
    if (seconds >= 0) ReportPerRegister(state, seconds, state.range(0));
}

void BM_LibmodbusReadsOf50(benchmark::State& state) {
    Simulator sim(state.range(0));
    // The pseudo-terminal takes no parity; the simulator paces by its own 8E1.
    const int baud = state.range(0) > 0 ? static_cast<int>(state.range(0)) : 19200;
    const double seconds = TimeLibmodbusReads(state, modbus_new_rtu(sim.DevicePath().c_str(), baud, 'N', 8, 1));
    if (seconds >= 0) ReportPerRegister(state, seconds, state.range(0));
}

// Modbus TCP on 127.0.0.1 to kvb10sim --tcp: the engine through TcpLink, and libmodbus's TCP client.
void BM_TcpGroupReadOf50(benchmark::State& state) {
    const int port = FreeLoopbackPort();
    Simulator sim({"--no-pty", "--tcp", "127.0.0.1:" + std::to_string(port)});
    kvb::TcpLink link("127.0.0.1", static_cast<std::uint16_t>(port));
    if (!link.Opened()) {
        state.SkipWithError(link.Error().systemText.c_str());
        return;
    }
    const double seconds = TimeGroupRead(state, link);
    if (seconds >= 0) ReportPerRegister(state, seconds);
}

void BM_LibmodbusTcpReadsOf50(benchmark::State& state) {
    const int port = FreeLoopbackPort();
    Simulator sim({"--no-pty", "--tcp", "127.0.0.1:" + std::to_string(port)});
    const double seconds = TimeLibmodbusReads(state, modbus_new_tcp("127.0.0.1", port));
    if (seconds >= 0) ReportPerRegister(state, seconds);
}

BENCHMARK(BM_GroupReadOf50)->ArgName("baud")->Arg(0)->Arg(9600)->Arg(115200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibmodbusReadsOf50)->ArgName("baud")->Arg(0)->Arg(9600)->Arg(115200)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_TcpGroupReadOf50)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LibmodbusTcpReadsOf50)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
