// Loading register maps of 1,000 to 100,000 registers (groups of 20) from a file: time per load
// and the peak memory one load adds.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "regmap/map_file.h"

namespace {

constexpr int kGroupSize = 20;

// A map file of `registers` registers, written once per size into a private temporary folder.
std::string MapFile(int registers) {
    static std::map<int, std::string> files;
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvb-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        std::atexit([] { std::filesystem::remove_all(folder); });
        return std::filesystem::path(pattern);
    }();
    auto [at, added] = files.try_emplace(registers);
    if (!added) return at->second;

    kvb::RegisterMap map;
    for (int g = 0; g < registers / kGroupSize; ++g) {
        kvb::RegisterNode& group = map.AppendTopLevel();
        group.descriptor.Name = u"Grupa pomiarów " + std::u16string(1, char16_t(u'A' + g % 26));
        group.states = kvb::kStateVisible | kvb::kStateHasChildren;
        for (int r = 0; r < kGroupSize; ++r) {
            kvb::RegisterNode& reg = kvb::RegisterMap::AppendChild(group);
            const std::string address = std::to_string(g * kGroupSize + r);
            reg.descriptor = {u"Napięcie fazy L1", u"", std::u16string(address.begin(), address.end()),
                              u"REAL", u"2", u"RO", u"230,15", u""};
            reg.states = kvb::kStateVisible;
        }
    }
    at->second = (folder / (std::to_string(registers) + ".dat")).string();
    std::ofstream out(at->second, std::ios::binary);
    kvb::SaveRegisterMap(out, map);
    return at->second;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long StatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
    return -1;
}

// What one load adds to the resident memory at its peak, in MiB: freed memory is handed back
// first, and the high-water mark is reset to the present size.
double PeakLoadMiB(const std::string& path) {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKiB("VmRSS");
    long peak;
    {
        kvb::RegisterMap map;
        kvb::LoadRegisterMap(map, path);
        peak = StatusKiB("VmHWM");
    }
    return static_cast<double>(peak - before) / 1024.0;
}

void BM_LoadRegisterMap(benchmark::State& state) {
    const int registers = static_cast<int>(state.range(0));
    const std::string path = MapFile(registers);
    std::size_t nodes = 0;
    for (auto _ : state) {
        kvb::RegisterMap map;
        kvb::LoadRegisterMap(map, path);
        state.PauseTiming();
        nodes = map.NodeCount();
        map.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * nodes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = PeakLoadMiB(path);
}
BENCHMARK(BM_LoadRegisterMap)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
