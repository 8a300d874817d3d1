#pragma once
// What the exchange benchmarks share: a group of kRegisters WORD registers and kvb10sim serving
// it, for the length of one benchmark.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "regmap/register_model.h"

namespace kvb::bench {

constexpr int kRegisters = 50;
constexpr int kFirstAddress = 100;
constexpr int kTurnaroundMs = 2;

// One group "POMIARY" of kRegisters read-only WORD registers from kFirstAddress, each holding its index.
void BuildWordGroup(RegisterMap& map);

class Simulator {
public:
    // On an unpublished pseudo-terminal: at `baud` 8E1 with a turnaround of kTurnaroundMs, or at
    // the pseudo-terminal's pace (baud 0).
    explicit Simulator(long baud);
    // The same line, with more options before the map path.
    static std::vector<std::string> SerialOptions(long baud);
    // With `options` before the map path, such as {"--no-pty", "--tcp", "127.0.0.1:1502"}; serving
    // the map file `mapPath`, or the group of BuildWordGroup when that is empty.
    explicit Simulator(const std::vector<std::string>& options, const std::filesystem::path& mapPath = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // The first line the simulator printed: its pseudo-terminal, or with --no-pty the first
    // network address it serves.
    const std::string& DevicePath() const { return devicePath_; }

private:
    void Stop();

    std::filesystem::path dir_;
    pid_t pid_ = -1;
    std::string devicePath_;
};

// A port on 127.0.0.1 that was free a moment ago.
int FreeLoopbackPort();

}  // namespace kvb::bench
