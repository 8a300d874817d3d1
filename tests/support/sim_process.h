#pragma once
// The simulator kvb10sim as a child process of a test: started on a map, ready once it has
// printed its device path, stopped with SIGTERM (SIGKILL if it does not end) when the object goes.
// The child runs with the test's private runtime directory (EnsurePrivateRuntimeDir), so it
// publishes its virtual port there, under the name PortName(). It is also ended when the thread
// that started it ends, so a crashed test leaves no simulator behind.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kvb::test {

class SimProcess {
public:
    // `options` go before the map path, e.g. {"--slave", "3", "--drop", "2"}. Without --name or
    // --no-publish the port gets the name sim0, sim1, ... (one number per simulator started by
    // this process). Throws std::runtime_error when the simulator does not report its device
    // within 20 s or ends first.
    explicit SimProcess(const std::filesystem::path& mapPath, std::vector<std::string> options = {});
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The pseudo-terminal device the simulator serves, such as /dev/pts/3.
    const std::string& DevicePath() const { return devicePath_; }
    // The virtual port name; empty with --no-publish.
    const std::string& PortName() const { return portName_; }
    pid_t Pid() const { return pid_; }

    // SIGTERM, then waits (SIGKILL after 10 s). Returns the exit code, or 128 + the signal that
    // ended it. Later calls return the same.
    int Stop();

private:
    pid_t pid_ = -1;
    int exitCode_ = -1;
    std::string devicePath_;
    std::string portName_;
};

// A sample map built beside the programs: SampleMapPath("demo") is KVB_BIN_DIR/demo.dat.
std::filesystem::path SampleMapPath(std::string_view name);

}  // namespace kvb::test
