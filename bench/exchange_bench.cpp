// A group read of 50 WORD registers against the simulated transducer on a pseudo-terminal, per
// register, beside the same 50 reads made by a libmodbus client loop on the same kind of line.
#include <benchmark/benchmark.h>
#include <modbus.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "modbus/exchange.h"
#include "regmap/map_file.h"
#include "regmap/number_text.h"
#include "serial/serial_link.h"

namespace {

constexpr int kRegisters = 50;
constexpr int kFirstAddress = 100;

// The window reduced to nothing: the bench measures the exchange and its log line.
class QuietHost : public kvb::ExchangeHost {
public:
    void ShowMessage(const std::u16string&) override { std::abort(); }
    void AppendLogLine(const std::u16string& line) override { benchmark::DoNotOptimize(line.data()); }
    std::u16string SlaveText() const override { return u"1"; }
    void SetValueText(const std::u16string&) override {}
    bool LogChecked() const override { return true; }
    bool DebugChecked() const override { return false; }
    bool RecordButtonDown() const override { return false; }
    bool CalibrationChecked() const override { return false; }
    bool SingleRegChecked() const override { return true; }
    void RestartHighlightTimer() override {}
    void StopRecording() override {}
    void AddCalibrationValue(const std::u16string&) override {}
    void BeginTreeUpdate() override {}
    void EndTreeUpdate() override {}
};

void BuildWordGroup(kvb::RegisterMap& map) {
    kvb::RegisterNode& group = map.AppendTopLevel();
    group.descriptor.Name = u"POMIARY";
    group.states |= kvb::kStateHasChildren;
    for (int i = 0; i < kRegisters; ++i) {
        kvb::RegisterDescriptor& d = kvb::RegisterMap::AppendChild(group).descriptor;
        d.Name = u"W" + kvb::DecimalText(i);
        d.Address = kvb::DecimalText(kFirstAddress + i);
        d.DataType = u"WORD";
        d.Count = u"1";
        d.Access = u"RO";
        d.Value = kvb::DecimalText(i);
    }
}

// kvb10sim serving the group on an unpublished pseudo-terminal, for the length of one benchmark.
class Simulator {
public:
    Simulator() {
        char dirTemplate[] = "/tmp/kvb-bench-XXXXXX";
        if (mkdtemp(dirTemplate) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir_ = dirTemplate;
        const std::string mapPath = (dir_ / "bench.dat").string();
        {
            kvb::RegisterMap map;
            BuildWordGroup(map);
            std::ofstream file(mapPath, std::ios::binary);
            kvb::SaveRegisterMap(file, map);
        }
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe failed");
        const std::string program = std::string(KVB_BIN_DIR) + "/kvb10sim";
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execl(program.c_str(), program.c_str(), "--no-publish", mapPath.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        FILE* stream = fdopen(out[0], "r");
        char line[256] = {};
        const bool reported = stream != nullptr && std::fgets(line, sizeof line, stream) != nullptr;
        if (stream != nullptr) std::fclose(stream);
        devicePath_ = line;
        if (!devicePath_.empty() && devicePath_.back() == '\n') devicePath_.pop_back();
        if (!reported || devicePath_.empty()) {
            Stop();
            throw std::runtime_error("kvb10sim did not start");
        }
    }
    ~Simulator() { Stop(); }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    const std::string& DevicePath() const { return devicePath_; }

private:
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::filesystem::path dir_;
    pid_t pid_ = -1;
    std::string devicePath_;
};

void ReportPerRegister(benchmark::State& state) {
    state.counters["per_register"] = benchmark::Counter(static_cast<double>(state.iterations() * kRegisters),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GroupReadOf50(benchmark::State& state) {
    Simulator sim;
    if (!kvb::ComOpen(sim.DevicePath(), "19200,e,8,1") || !kvb::ComSetTimeouts(30, 0, 40, 0, 30)) {
        state.SkipWithError("cannot open the simulator's line");
        return;
    }
    kvb::RegisterMap map;
    BuildWordGroup(map);
    QuietHost host;
    kvb::ModbusMaster master(map, host);
    int failures = 0;
    master.SetOutcomeObserver([&failures](kvb::ExchangeOutcome outcome) {
        if (outcome != kvb::ExchangeOutcome::Ok) ++failures;
    });
    kvb::RegisterNode* group = map.First();
    for (auto _ : state) master.ReadNode(group);
    kvb::ComClose();
    if (failures > 0) state.SkipWithError("some exchanges failed");
    ReportPerRegister(state);
}

void BM_LibmodbusReadsOf50(benchmark::State& state) {
    Simulator sim;
    modbus_t* ctx = modbus_new_rtu(sim.DevicePath().c_str(), 19200, 'N', 8, 1);
    if (ctx == nullptr || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        if (ctx != nullptr) modbus_free(ctx);
        state.SkipWithError("libmodbus cannot open the simulator's line");
        return;
    }
    int failures = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRegisters; ++i) {
            std::uint16_t value = 0;
            if (modbus_read_registers(ctx, kFirstAddress + i, 1, &value) != 1) ++failures;
            benchmark::DoNotOptimize(value);
        }
    }
    modbus_close(ctx);
    modbus_free(ctx);
    if (failures > 0) state.SkipWithError("some reads failed");
    ReportPerRegister(state);
}

BENCHMARK(BM_GroupReadOf50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibmodbusReadsOf50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
