/*
 * Spawns a program from the build's binary directory with posix_spawn, sending its standard input
 * from /dev/null and its output and errors into files. It then waits for the program and reads the
 * files back into the result. When a standard-output path is given, output goes there instead and
 * is not read back.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

extern char** environ;

namespace kvb::test {

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& scratchDir, const std::filesystem::path& standardOutput) {
    // The path is used as it stands, with no PATH search, since posix_spawn rather than
    // posix_spawnp is called.
    const std::string path = std::string(KVB_BIN_DIR) + "/" + program;
    std::vector<std::string> all = args;
    all.insert(all.begin(), path);
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string outPath =
        standardOutput.empty() ? (scratchDir / (program + ".out")).string() : standardOutput.string();
    const std::string errPath = (scratchDir / (program + ".err")).string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The output files are created with mode 0600 and truncated, so each run starts with empty
    // files.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ProgramRun run;
    // A failed spawn returns status -1 with empty output.
    if (spawned != 0) return run;
    int status = 0;
    // Retries waitpid only when a signal interrupted it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (standardOutput.empty()) run.out = ReadWholeFile(outPath);
    run.err = ReadWholeFile(errPath);
    return run;
}

}  // namespace kvb::test
