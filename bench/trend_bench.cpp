// The trend view's repaint at 1,000 to 1,000,000 points, whole run and zoomed in, and what a
// point of a recording costs in memory (a day at 100 ms).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "record/trend_store.h"
#include "ui/trend_view.h"

namespace {

constexpr double kPeriod = 0.1;

// `ticks` of `registers` noisy sines, one failed read in a thousand.
std::unique_ptr<kvb::TrendStore> Recording(std::size_t ticks, std::size_t registers) {
    auto store = std::make_unique<kvb::TrendStore>(
        std::vector<kvb::RecordedRegister>(registers, kvb::RecordedRegister{"R", "1"}));
    std::vector<kvb::Reading> readings(registers);
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < ticks; ++i) {
        for (std::size_t reg = 0; reg < registers; ++reg) {
            noise = noise * 1664525u + 1013904223u;
            readings[reg] = i % 1000 == 999 ? kvb::Reading(std::monostate{})
                                            : kvb::Reading(100 * std::sin(i * 1e-3 + reg) + (noise >> 24) / 32.0);
        }
        store->Append({static_cast<std::int64_t>(i) * 100, i * kPeriod}, readings);
    }
    return store;
}

// Argument 0: points in all; 1: registers; 2: the part of the run shown, 1 in this many.
void BM_TrendRepaint(benchmark::State& state) {
    const auto points = static_cast<std::size_t>(state.range(0));
    const auto registers = static_cast<std::size_t>(state.range(1));
    const auto store = Recording(points / registers, registers);
    kvb::TrendView view;
    view.resize(1200, 500);
    view.SetStore(store.get());
    const double runSeconds = store->SecondsAt(store->TickCount() - 1);
    if (state.range(2) > 1) {
        const double shown = runSeconds / static_cast<double>(state.range(2));
        view.ShowTime({runSeconds / 3, runSeconds / 3 + shown});
    }
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        view.render(&painter);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_TrendRepaint)
    ->ArgNames({"points", "registers", "zoom"})
    ->Args({1'000, 1, 1})
    ->Args({100'000, 1, 1})
    ->Args({1'000'000, 1, 1})
    ->Args({1'000'000, 1, 10})
    ->Args({1'000'000, 1, 10'000})
    ->Args({1'000'000, 20, 1})
    ->Args({1'000'000, 20, 100})
    ->Unit(benchmark::kMillisecond);

// A day at 100 ms: the heap the store adds, per point (one reading of one register).
void BM_BytesPerPoint(benchmark::State& state) {
    const auto registers = static_cast<std::size_t>(state.range(0));
    constexpr std::size_t kDayTicks = 864'000;
    double perPoint = 0;
    double perPointCounted = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        const auto store = Recording(kDayTicks, registers);
        const std::size_t after = mallinfo2().uordblks;
        const double points = static_cast<double>(kDayTicks * registers);
        perPoint = static_cast<double>(after - before) / points;
        perPointCounted = static_cast<double>(store->MemoryBytes()) / points;
    }
    state.counters["heap_bytes_per_point"] = perPoint;
    state.counters["store_bytes_per_point"] = perPointCounted;
}
BENCHMARK(BM_BytesPerPoint)->ArgName("registers")->Arg(1)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
