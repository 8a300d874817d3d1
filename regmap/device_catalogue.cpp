#include "regmap/device_catalogue.h"

#include <dirent.h>

#include <memory>

namespace kvb {
namespace {

bool HasMapExtension(std::string_view name) {
    constexpr std::string_view kExtension = ".dat";
    if (name.size() < kExtension.size()) return false;
    const std::string_view tail = name.substr(name.size() - kExtension.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
        if (c != kExtension[i]) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> ListDeviceTypes(const std::string& directory) {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
    if (!dir) return names;
    while (const dirent* entry = readdir(dir.get())) {
        if (HasMapExtension(entry->d_name)) names.emplace_back(entry->d_name);
    }
    return names;
}

std::string DeviceTypePath(const std::string& directory, const std::string& name) {
    if (!name.empty() && name.front() == '/') return name;
    if (!directory.empty() && directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

void CollapseAll(RegisterMap& map) {
    map.ForEachNode([](RegisterNode& node) { node.states &= static_cast<std::uint16_t>(~kStateExpanded); });
}

void LoadDeviceType(RegisterMap& map, const std::string& directory, const std::string& name,
                    const CalibrationNodeSeen& onCalibrationNode) {
    LoadRegisterMap(map, DeviceTypePath(directory, name), onCalibrationNode);
    CollapseAll(map);
}

}  // namespace kvb
