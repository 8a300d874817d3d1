#pragma once
// Where the window finds its device maps and keeps its settings and log files.
#include <filesystem>
#include <string>

namespace kvb {

struct ProgramFiles {
    std::filesystem::path programDirectory;  // the device maps are listed here
    std::filesystem::path settingsFile;      // <executable name>.INI
    std::filesystem::path logFile;           // <executable name>.log
};

// The program's directory when this process may write into it, otherwise `fallback`: an installed
// copy keeps its settings and log in the user's configuration directory, so nothing is lost.
std::filesystem::path ChooseWritableDirectory(const std::filesystem::path& programDirectory,
                                              const std::filesystem::path& fallback);

ProgramFiles ProgramFilesFor(const std::filesystem::path& programDirectory, const std::string& executableName,
                             const std::filesystem::path& userConfigDirectory);

}  // namespace kvb
