/*
 * Finds the user's home and XDG base folders from the environment, tells an installed copy from
 * one run elsewhere, and builds the ProgramFiles paths for each case. The environment feeds
 * UserFolders, which only InstalledProgramFiles uses; ProgramFilesFor instead takes its fallback
 * configuration directory from its caller.
 */
#include "ui/program_files.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace kvb {
namespace {

namespace fs = std::filesystem;

// $HOME counts only when it is absolute; otherwise the real user's password entry gives the home,
// and "/" when it has none.
fs::path HomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home == '/') return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? fs::path(entry->pw_dir) : fs::path("/");
}

// The XDG rules ignore a relative path as well as an empty one.
fs::path XdgDirectory(const char* variable, const fs::path& fallback) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value == '/' ? fs::path(value) : fallback;
}

}  // namespace

UserFolders UserFoldersFromEnvironment() {
    const fs::path home = HomeDirectory();
    return {home, XdgDirectory("XDG_DATA_HOME", home / ".local/share"),
            XdgDirectory("XDG_CONFIG_HOME", home / ".config"), XdgDirectory("XDG_STATE_HOME", home / ".local/state")};
}

InstallLayout BuiltInstallLayout() { return {KVB_INSTALL_BINDIR, KVB_INSTALL_MAPDIR}; }

bool IsInstalledCopy(const fs::path& executableDirectory, const InstallLayout& layout) {
    // The error_code overloads report a missing path through `error` instead of throwing. A failed
    // comparison, or a map directory that is absent, gives false.
    std::error_code error;
    return fs::equivalent(executableDirectory, layout.binDirectory, error) && !error &&
           fs::is_directory(layout.mapDirectory, error);
}

fs::path ChooseWritableDirectory(const fs::path& programDirectory, const fs::path& fallback) {
    // access() asks with the real user's rights, which is what matters for a user's own files.
    return ::access(programDirectory.c_str(), W_OK | X_OK) == 0 ? programDirectory : fallback;
}

ProgramFiles ProgramFilesFor(const fs::path& programDirectory, const std::string& executableName,
                             const fs::path& userConfigDirectory) {
    // Settings and log share one directory, while saving still starts in the program's directory
    // even when that directory is read-only.
    const fs::path dataDirectory = ChooseWritableDirectory(programDirectory, userConfigDirectory);
    return {{programDirectory},
            dataDirectory / (executableName + ".INI"),
            dataDirectory / (executableName + ".log"),
            programDirectory};
}

ProgramFiles InstalledProgramFiles(const InstallLayout& layout, const std::string& executableName,
                                   const UserFolders& user) {
    // A user's map comes before a shared map of the same name. With executable name "app" and
    // XDG_CONFIG_HOME unset, the settings file is ~/.config/kvb10cfg/app.INI.
    return {{user.dataHome / "kvb10cfg/maps", layout.mapDirectory},
            user.configHome / "kvb10cfg" / (executableName + ".INI"),
            user.stateHome / "kvb10cfg" / (executableName + ".log"),
            user.home};
}

}  // namespace kvb
