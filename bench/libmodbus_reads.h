#pragma once
// The libmodbus side of the exchange benchmarks: the same group read by a libmodbus client loop,
// as kRegisters reads of one register each or in blocks of a given size.
#include <benchmark/benchmark.h>
#include <modbus.h>

namespace kvb::bench {

// Connects `ctx` (made by the caller for its transport) as slave 1's master, runs the benchmark's
// iterations, then closes and frees it. The seconds the iterations took; negative, with the
// benchmark skipped, when it could not connect or some reads failed.
// Each iteration reads the group in requests of `blockWords` registers.
double TimeLibmodbusReads(benchmark::State& state, modbus_t* ctx, int blockWords = 1);

}  // namespace kvb::bench
