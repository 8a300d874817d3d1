/*
 * Makes unique directories with mkdtemp from a XXXXXX pattern under the system temporary
 * directory. A TempDir removes its own, with all contents, when destroyed, while
 * EnsurePrivateRuntimeDir makes one directory per process and keeps it.
 */
#include "tests/support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace kvb::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kvb-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error code is taken so that removal failures are ignored rather than thrown from a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TempDir::WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + name);
}

const std::filesystem::path& EnsurePrivateRuntimeDir() {
    // The function-local static runs the lambda once, and later calls return the same path; if it
    // throws, the next call tries again.
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvb-runtime-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        chmod(pattern.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
        return std::filesystem::path(pattern);
    }();
    return dir;
}

}  // namespace kvb::test
