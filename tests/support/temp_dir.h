#pragma once
// A fresh directory under the system's temporary directory, removed with everything in it.
#include <filesystem>
#include <string>

namespace kvb::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    void WriteFile(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

// Points XDG_RUNTIME_DIR at a private 0700 directory made for this process (Qt insists on one),
// once per process. Returns it.
const std::filesystem::path& EnsurePrivateRuntimeDir();

}  // namespace kvb::test
