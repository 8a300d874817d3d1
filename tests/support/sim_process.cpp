/*
 * Starts kvb10sim with fork and execv, with its standard output piped back so the constructor can
 * wait for the first line, the device path, and then drop the pipe. Port names come from a
 * per-process counter unless the options name one or turn publishing off. Stop sends SIGTERM,
 * polls waitpid, escalates to SIGKILL and stores the exit code, which the destructor and later
 * calls then reuse.
 */
#include "tests/support/sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "tests/support/temp_dir.h"

namespace kvb::test {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);
constexpr auto kStopTimeout = std::chrono::seconds(10);

// A death by signal maps to 128 plus the signal, as shells report it: SIGKILL (9) gives 137.
int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

bool HasOption(const std::vector<std::string>& options, std::string_view option) {
    return std::any_of(options.begin(), options.end(), [&](const std::string& o) {
        return o == option || o.starts_with(std::string(option) + "=");
    });
}

// The separate form yields the next argument and the joined form the text after '='. A flag given
// last with no value yields an empty string.
std::string OptionValue(const std::vector<std::string>& options, std::string_view option) {
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i] == option && i + 1 < options.size()) return options[i + 1];
        if (options[i].starts_with(std::string(option) + "=")) return options[i].substr(option.size() + 1);
    }
    return {};
}

// Reads up to the first newline; empty when the pipe closes or the deadline passes first.
std::string ReadLine(int fd, std::chrono::steady_clock::time_point deadline) {
    std::string line;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd watch{fd, POLLIN, 0};
        // A poll timeout or error loops back to recompute the time left, so only the deadline ends
        // the wait.
        if (poll(&watch, 1, static_cast<int>(left.count())) <= 0) continue;
        char c = 0;
        const ssize_t got = read(fd, &c, 1);
        if (got <= 0) return {};
        if (c == '\n') return line;
        line += c;
    }
}

}  // namespace

SimProcess::SimProcess(const std::filesystem::path& mapPath, std::vector<std::string> options) {
    // The counter is bumped for every simulator, published or not, so names are unique within the
    // process but numbers may skip.
    static int started = 0;
    EnsurePrivateRuntimeDir();
    const bool publishes = !HasOption(options, "--no-publish");
    if (publishes && HasOption(options, "--name")) {
        portName_ = OptionValue(options, "--name");
    } else if (publishes) {
        portName_ = "sim" + std::to_string(started);
        options.insert(options.end(), {"--name", portName_});
    }
    ++started;

    const std::string program = std::string(KVB_BIN_DIR) + "/kvb10sim";
    std::vector<std::string> args{program};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(mapPath.string());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    // O_CLOEXEC keeps both ends out of the simulator, except stdout: dup2 gives it a copy of the
    // write end without the flag.
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) {
        close(out[0]);
        close(out[1]);
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        // Only async-signal-safe calls from here on. The simulator ends with the test.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, the death signal would never come, so the
        // child quits at once.
        if (getppid() != parent) _exit(127);
        dup2(out[1], STDOUT_FILENO);
        // Closes every descriptor from 3 up, so the simulator holds nothing of the test's beyond
        // stdin, stdout and stderr.
        syscall(SYS_close_range, 3U, ~0U, 0U);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent must drop its write end, or ReadLine would never see end of file when the child
    // dies early.
    close(out[1]);
    devicePath_ = ReadLine(out[0], std::chrono::steady_clock::now() + kStartTimeout);
    close(out[0]);
    if (devicePath_.empty()) {
        const int code = Stop();
        throw std::runtime_error("kvb10sim did not report its device (exit code " + std::to_string(code) + ")");
    }
}

SimProcess::~SimProcess() { Stop(); }

int SimProcess::Stop() {
    if (pid_ <= 0) return exitCode_;
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done == 0) {
        kill(pid_, SIGKILL);
        done = waitpid(pid_, &status, 0);
    }
    exitCode_ = done == pid_ ? ExitCodeOf(status) : -1;
    // Setting pid_ to -1 marks the child as reaped, so every later call returns the stored code at
    // once.
    pid_ = -1;
    return exitCode_;
}

std::filesystem::path SampleMapPath(std::string_view name) {
    return std::filesystem::path(KVB_BIN_DIR) / (std::string(name) + ".dat");
}

}  // namespace kvb::test
