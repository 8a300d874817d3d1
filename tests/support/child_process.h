#pragma once
// Programs a test starts and ends itself: a long-running child (a display server, the program under
// test) ended with SIGTERM, then SIGKILL, when its object goes or the test's thread ends; and a
// short command run to its end within a time limit.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kvb::test {

class ChildProcess {
public:
    // Runs argv[0] (looked up in PATH) with the test's environment, standard input from /dev/null
    // and standard output and error into `outputFile`. `passFd`, when not -1, is handed to the
    // child under the same number. Throws std::runtime_error when the program cannot be started.
    ChildProcess(std::vector<std::string> argv, const std::filesystem::path& outputFile, int passFd = -1);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // The exit code (128 + signal number when a signal ended it) once the child has ended within
    // `timeout`; nothing while it still runs.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    // SIGTERM, then SIGKILL after 5 s. Returns the exit code; later calls return the same.
    int Stop();

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};

struct CommandResult {
    int status = -1;  // exit code, 128 + signal number, or -1 when it did not end in time (it was killed)
    std::string output;  // standard output and error together
};

// Runs a command to its end, killing it after `timeout`; its output passes through `scratchFile`.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::filesystem::path& scratchFile,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace kvb::test
