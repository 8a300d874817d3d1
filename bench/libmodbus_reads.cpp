/*
 * Times libmodbus reading the kRegisters registers from kFirstAddress in requests of blockWords
 * each, as the baseline the engine's benchmarks report beside their own figures.
 */
#include "bench/libmodbus_reads.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "bench/bench_simulator.h"

namespace kvb::bench {

double TimeLibmodbusReads(benchmark::State& state, modbus_t* ctx, int blockWords) {
    // Once ctx exists it is freed on any connect failure; a null ctx only skips the benchmark.
    if (ctx == nullptr || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        if (ctx != nullptr) modbus_free(ctx);
        state.SkipWithError("libmodbus cannot reach the simulator");
        return -1;
    }
    int failures = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < kRegisters; i += blockWords) {
            std::uint16_t values[kRegisters] = {};
            // The last request is shortened; with blockWords 8, i = 48 reads 2 registers, so one
            // walk takes 7 requests.
            const int words = std::min(blockWords, kRegisters - i);
            if (modbus_read_registers(ctx, kFirstAddress + i, words, values) != words) ++failures;
            benchmark::DoNotOptimize(values);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    modbus_close(ctx);
    modbus_free(ctx);
    if (failures == 0) return seconds;
    state.SkipWithError("some reads failed");
    return -1;
}

}  // namespace kvb::bench
