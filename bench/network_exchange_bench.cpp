// A group read of 50 WORD registers over Modbus TCP on 127.0.0.1 against kvb10sim --tcp, per
// register, made through TcpLink as the engine makes each exchange (request built from the map,
// read ended by the reply's own length, matched and decoded to the value text), beside a
// libmodbus Modbus TCP client loop of the same 50 reads on the same server; ms_per_register
// compares the two.
#include <benchmark/benchmark.h>
#include <modbus.h>

#include <chrono>
#include <string>

#include "bench/bench_simulator.h"
#include "bench/libmodbus_reads.h"
#include "modbus/reply_decoder.h"
#include "modbus/reply_match.h"
#include "modbus/request_builders.h"
#include "net/tcp_link.h"

namespace {

using namespace kvb::bench;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration span) { return std::chrono::duration<double>(span).count(); }

void ReportPerRegister(benchmark::State& state, double seconds) {
    state.counters["ms_per_register"] = 1000.0 * seconds / static_cast<double>(state.iterations() * kRegisters);
}

// One read exchange of `node` as the engine makes it; false when no valid reply came.
bool ReadOne(kvb::Link& link, const kvb::RegisterNode& node) {
    kvb::RequestFrame request;
    kvb::BuildReadRequest(request, node, u"1");
    if (link.Send({request.Bytes, request.FrameLength}) != request.FrameLength) return false;
    kvb::AnswerWatch watch(request);
    const auto reply = link.Receive(watch);
    if (kvb::AnsweringLength(request, reply) == 0) return false;
    const std::u16string value = kvb::DecodeReadReply(request.TypeCode, reply);
    benchmark::DoNotOptimize(value.data());
    return true;
}

void BM_TcpGroupReadOf50(benchmark::State& state) {
    const std::string port = std::to_string(FreeLoopbackPort());
    Simulator sim({"--no-pty", "--tcp", "127.0.0.1:" + port});
    kvb::TcpLink link("127.0.0.1", static_cast<std::uint16_t>(std::stoi(port)));
    if (!link.Opened()) {
        state.SkipWithError(link.OpenError().c_str());
        return;
    }
    kvb::RegisterMap map;
    BuildWordGroup(map);
    const auto& registers = map.TopLevel().front()->children;
    int failures = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        for (const auto& node : registers) failures += ReadOne(link, *node) ? 0 : 1;
    }
    const double seconds = Seconds(Clock::now() - start);
    if (failures > 0) state.SkipWithError("some exchanges failed");
    ReportPerRegister(state, seconds);
}

void BM_LibmodbusTcpReadsOf50(benchmark::State& state) {
    const int port = FreeLoopbackPort();
    Simulator sim({"--no-pty", "--tcp", "127.0.0.1:" + std::to_string(port)});
    const double seconds = TimeLibmodbusReads(state, modbus_new_tcp("127.0.0.1", port));
    if (seconds >= 0) ReportPerRegister(state, seconds);
}

BENCHMARK(BM_TcpGroupReadOf50)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LibmodbusTcpReadsOf50)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
