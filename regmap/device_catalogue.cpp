/*
 * Finds and loads device type maps, the ".dat" files in a list of directories. It lists them,
 * resolves a name to a path, and loads a map with every node folded. Listing and finding walk the
 * directories in the given order, so an earlier directory wins over a later one.
 */
#include "regmap/device_catalogue.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace kvb {
namespace {

bool HasMapExtension(std::string_view name) {
    constexpr std::string_view kExtension = ".dat";
    if (name.size() < kExtension.size()) return false;
    const std::string_view tail = name.substr(name.size() - kExtension.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        // ASCII letters are lowered one by one, so "PUMP.DAT" matches as well as "pump.dat".
        const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
        if (c != kExtension[i]) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> ListDeviceTypes(const std::string& directory) {
    std::vector<std::string> names;
    // closedir runs when the pointer goes out of scope, on every return path.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
    // A directory that cannot be opened gives an empty list rather than an error.
    if (!dir) return names;
    while (const dirent* entry = readdir(dir.get())) {
        // readdir gives names in no set order, and they are not sorted here.
        if (HasMapExtension(entry->d_name)) names.emplace_back(entry->d_name);
    }
    return names;
}

std::vector<std::string> ListDeviceTypes(const std::vector<std::string>& directories) {
    std::vector<std::string> names;
    for (const std::string& directory : directories) {
        for (std::string& name : ListDeviceTypes(directory)) {
            // A name already found in an earlier directory is skipped, so the first directory's
            // file stands.
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
        }
    }
    return names;
}

std::string DeviceTypePath(const std::string& directory, const std::string& name) {
    // A name starting with '/' is an absolute path and is used as it stands.
    if (!name.empty() && name.front() == '/') return name;
    // No second '/' is added when the directory already ends in one.
    if (!directory.empty() && directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

std::string FindDeviceType(const std::vector<std::string>& directories, const std::string& name) {
    for (const std::string& directory : directories) {
        std::string path = DeviceTypePath(directory, name);
        // The first directory holding the file gives its path.
        if (::access(path.c_str(), F_OK) == 0) return path;
    }
    // When no directory holds the file, the path is built in the first directory.
    return DeviceTypePath(directories.empty() ? std::string() : directories.front(), name);
}

void CollapseAll(RegisterMap& map) {
    // Clears only the expanded bit of each node, leaving its other state bits as they were.
    map.ForEachNode([](RegisterNode& node) { node.states &= static_cast<std::uint16_t>(~kStateExpanded); });
}

void LoadDeviceType(RegisterMap& map, const std::string& directory, const std::string& name,
                    const CalibrationNodeSeen& onCalibrationNode) {
    LoadRegisterMap(map, DeviceTypePath(directory, name), onCalibrationNode);
    // Every node is folded after loading, whatever expanded state the file left.
    CollapseAll(map);
}

}  // namespace kvb
