#pragma once
// Where the window finds its device maps and keeps its settings and log files: beside the program
// when run from its build tree, in the user's XDG folders when installed.
#include <filesystem>
#include <string>
#include <vector>

namespace kvb {

struct ProgramFiles {
    std::vector<std::filesystem::path> mapDirectories;  // "Typ:" lists their maps; an earlier one wins a name
    std::filesystem::path settingsFile;                 // <executable name>.INI
    std::filesystem::path logFile;                      // <executable name>.log
    std::filesystem::path saveDirectory;                // where "save the log" starts
};

// The user's home and XDG base directories; an unset, empty or relative variable gives its default.
struct UserFolders {
    std::filesystem::path home;
    std::filesystem::path dataHome;    // $XDG_DATA_HOME or ~/.local/share
    std::filesystem::path configHome;  // $XDG_CONFIG_HOME or ~/.config
    std::filesystem::path stateHome;   // $XDG_STATE_HOME or ~/.local/state
};
UserFolders UserFoldersFromEnvironment();

// Where an installed copy lives: its programs' directory and its shared device maps.
struct InstallLayout {
    std::filesystem::path binDirectory;
    std::filesystem::path mapDirectory;
};
// The layout this build installs to (its install prefix).
InstallLayout BuiltInstallLayout();

// An installed copy runs from the layout's bin directory (through any symbolic link) and finds the
// shared maps there; a copy anywhere else, such as the build tree, is not installed.
bool IsInstalledCopy(const std::filesystem::path& executableDirectory, const InstallLayout& layout);

// The program's directory when this process may write into it, otherwise `fallback`: a copy in a
// read-only place keeps its settings and log in the user's configuration directory, so nothing is lost.
std::filesystem::path ChooseWritableDirectory(const std::filesystem::path& programDirectory,
                                              const std::filesystem::path& fallback);

// A copy run from its build tree: everything beside the program.
ProgramFiles ProgramFilesFor(const std::filesystem::path& programDirectory, const std::string& executableName,
                             const std::filesystem::path& userConfigDirectory);

// An installed copy: the user's maps before the shared ones, settings in the configuration folder,
// the log in the state folder.
ProgramFiles InstalledProgramFiles(const InstallLayout& layout, const std::string& executableName,
                                   const UserFolders& user);

}  // namespace kvb
