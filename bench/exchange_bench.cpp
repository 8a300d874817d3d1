// A group read of 50 WORD registers against the simulated transducer on a pseudo-terminal, per
// register, beside the same 50 reads made by a libmodbus client loop on the same kind of line:
// as fast as the pseudo-terminal moves bytes (rate 0), and paced by the simulator at 9600 and
// 115200 baud 8E1 with a 2 ms turnaround, where the figure stands next to the wire-time limit of
// one exchange per register: (8 + 7 bytes) x 11 bits / baud + 2 x 3.5 characters + turnaround.
#include <benchmark/benchmark.h>
#include <modbus.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "modbus/exchange.h"
#include "regmap/map_file.h"
#include "regmap/number_text.h"
#include "serial/line_timing.h"
#include "serial/serial_link.h"

namespace {

constexpr int kRegisters = 50;
constexpr int kFirstAddress = 100;
constexpr int kTurnaroundMs = 2;
constexpr double kBitsPerCharacter = 11;  // 8E1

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

// kvb10sim serving the group on an unpublished pseudo-terminal, for the length of one benchmark;
// at `baud` 8E1 with a turnaround of kTurnaroundMs, or at the pseudo-terminal's pace (baud 0).
class Simulator {
public:
    explicit Simulator(long baud) {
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
            const std::string rate = std::to_string(baud);
            const std::string turnaround = std::to_string(kTurnaroundMs);
            if (baud > 0)
                execl(program.c_str(), program.c_str(), "--no-publish", "--baud", rate.c_str(), "--turnaround",
                      turnaround.c_str(), mapPath.c_str(), static_cast<char*>(nullptr));
            else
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

// Milliseconds per register and, on a paced line, the wire-time limit beside them.
void ReportPerRegister(benchmark::State& state, double seconds) {
    const double perRegisterMs = 1000.0 * seconds / static_cast<double>(state.iterations() * kRegisters);
    state.counters["ms_per_register"] = perRegisterMs;
    const long baud = state.range(0);
    if (baud == 0) return;
    const double limitMs = 1000.0 * (15 + 2 * 3.5) * kBitsPerCharacter / static_cast<double>(baud) + kTurnaroundMs;
    state.counters["limit_ms"] = limitMs;
    state.counters["x_limit"] = perRegisterMs / limitMs;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration span) { return std::chrono::duration<double>(span).count(); }

void BM_GroupReadOf50(benchmark::State& state) {
    Simulator sim(state.range(0));
    const std::string baud = state.range(0) > 0 ? std::to_string(state.range(0)) : "19200";
    kvb::SerialLink link;
    if (!link.Open(sim.DevicePath(), baud + ",e,8,1") || !link.SetReplyTimeout(kvb::kDefaultReplyTimeoutMs)) {
        state.SkipWithError("cannot open the simulator's line");
        return;
    }
    kvb::RegisterMap map;
    BuildWordGroup(map);
    QuietHost host;
    kvb::ModbusMaster master(map, host, &link);
    int failures = 0;
    master.SetOutcomeObserver([&failures](kvb::ExchangeOutcome outcome) {
        if (outcome != kvb::ExchangeOutcome::Ok) ++failures;
    });
    kvb::RegisterNode* group = map.First();
    const auto start = Clock::now();
    for (auto _ : state) master.ReadNode(group);
    const double seconds = Seconds(Clock::now() - start);
    if (failures > 0) state.SkipWithError("some exchanges failed");
    ReportPerRegister(state, seconds);
}

void BM_LibmodbusReadsOf50(benchmark::State& state) {
    Simulator sim(state.range(0));
    // The pseudo-terminal takes no parity; the simulator paces by its own 8E1.
    const int baud = state.range(0) > 0 ? static_cast<int>(state.range(0)) : 19200;
    modbus_t* ctx = modbus_new_rtu(sim.DevicePath().c_str(), baud, 'N', 8, 1);
    if (ctx == nullptr || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        if (ctx != nullptr) modbus_free(ctx);
        state.SkipWithError("libmodbus cannot open the simulator's line");
        return;
    }
    int failures = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        for (int i = 0; i < kRegisters; ++i) {
            std::uint16_t value = 0;
            if (modbus_read_registers(ctx, kFirstAddress + i, 1, &value) != 1) ++failures;
            benchmark::DoNotOptimize(value);
        }
    }
    const double seconds = Seconds(Clock::now() - start);
    modbus_close(ctx);
    modbus_free(ctx);
    if (failures > 0) state.SkipWithError("some reads failed");
    ReportPerRegister(state, seconds);
}

BENCHMARK(BM_GroupReadOf50)->ArgName("baud")->Arg(0)->Arg(9600)->Arg(115200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibmodbusReadsOf50)->ArgName("baud")->Arg(0)->Arg(9600)->Arg(115200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
