#include "ui/program_files.h"

#include <unistd.h>

namespace kvb {

std::filesystem::path ChooseWritableDirectory(const std::filesystem::path& programDirectory,
                                              const std::filesystem::path& fallback) {
    // access() asks with the real user's rights, which is what matters for a user's own files.
    return ::access(programDirectory.c_str(), W_OK | X_OK) == 0 ? programDirectory : fallback;
}

ProgramFiles ProgramFilesFor(const std::filesystem::path& programDirectory, const std::string& executableName,
                             const std::filesystem::path& userConfigDirectory) {
    const std::filesystem::path dataDirectory = ChooseWritableDirectory(programDirectory, userConfigDirectory);
    return {programDirectory, dataDirectory / (executableName + ".INI"), dataDirectory / (executableName + ".log")};
}

}  // namespace kvb
