/*
 * Starts a program as a forked child with its input from /dev/null and its output into a file, and
 * reaps it either by polling waitpid until a deadline or through Stop's SIGTERM-then-SIGKILL
 * sequence. Once reaped, the exit code is cached in exitCode_, so later WaitForExit and Stop calls
 * return it without calling waitpid again. RunCommand builds on both: it waits up to its timeout,
 * stops the command either way, and reads the output file only after the child is gone.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "tests/support/program_run.h"

namespace kvb::test {

namespace {

constexpr auto kPollStep = std::chrono::milliseconds(10);
constexpr auto kTermGrace = std::chrono::seconds(5);

// A normal exit gives its code and death by a signal gives 128 plus the signal number, so SIGKILL
// gives 137.
int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv, const std::filesystem::path& outputFile, int passFd) {
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    // Opened in the parent before fork with O_CLOEXEC, so across exec the file stays open only
    // through the dup2 copies, which do not carry that flag.
    const int output = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (output < 0) throw std::runtime_error("cannot create " + outputFile.string());
    // Recorded before fork for the child's orphan check.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls from here on. The child ends with the test.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, the child is already orphaned and would
        // never get the death signal, so it exits at once.
        if (getppid() != parent) _exit(127);
        const int input = open("/dev/null", O_RDONLY);
        dup2(input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        // Every descriptor from 3 up is closed except passFd when it is 3 or more, whose
        // close-on-exec flag is cleared so it survives exec under its own number.
        if (passFd < 3) {
            syscall(SYS_close_range, 3U, ~0U, 0U);
        } else {
            fcntl(passFd, F_SETFD, 0);
            if (passFd > 3) syscall(SYS_close_range, 3U, static_cast<unsigned>(passFd) - 1, 0U);
            syscall(SYS_close_range, static_cast<unsigned>(passFd) + 1, ~0U, 0U);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    // The parent's copy of the output file is closed whether or not fork succeeded.
    close(output);
    if (pid_ < 0) throw std::runtime_error("fork failed for " + argv[0]);
}

ChildProcess::~ChildProcess() { Stop(); }

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    // Once reaped, or when no child was started, the cached code is returned without waiting.
    if (exitCode_ || pid_ <= 0) return exitCode_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exitCode_ = ExitCodeOf(status);
            return exitCode_;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(kPollStep);
    }
}

int ChildProcess::Stop() {
    // Returns -1 when no child was ever started.
    if (exitCode_ || pid_ <= 0) return exitCode_.value_or(-1);
    kill(pid_, SIGTERM);
    if (const auto code = WaitForExit(kTermGrace)) return *code;
    kill(pid_, SIGKILL);
    int status = 0;
    // Waits without a time limit after SIGKILL, and records -1 if waitpid fails.
    exitCode_ = waitpid(pid_, &status, 0) == pid_ ? ExitCodeOf(status) : -1;
    return *exitCode_;
}

CommandResult RunCommand(const std::vector<std::string>& argv, const std::filesystem::path& scratchFile,
                         std::chrono::milliseconds timeout) {
    CommandResult result;
    {
        ChildProcess command(argv, scratchFile);
        const auto code = command.WaitForExit(timeout);
        // Kills the command if it is still running; the code taken before is kept, so a command
        // that ran out of time reports -1.
        command.Stop();
        result.status = code.value_or(-1);
    }
    result.output = ReadWholeFile(scratchFile);
    return result;
}

}  // namespace kvb::test
