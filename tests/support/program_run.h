#pragma once
// Runs one of the project's programs and collects its exit status and output.
#include <filesystem>
#include <string>
#include <vector>

namespace kvb::test {

struct ProgramRun {
    int status = -1;  // exit code, or 128 + signal number
    std::string out;
    std::string err;
};

// Runs KVB_BIN_DIR/`program` with `args` and standard input from /dev/null; its output passes
// through files in `scratchDir`. With `standardOutput`, the program writes its standard output
// there instead (such as /dev/full), and `out` stays empty.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& scratchDir, const std::filesystem::path& standardOutput = {});

std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace kvb::test
