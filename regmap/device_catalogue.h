#pragma once
// Device types are the "*.dat" map files in the program's directory.
#include <string>
#include <vector>

#include "regmap/map_file.h"

namespace kvb {

// Bare names matching "*.dat" in any letter case, hidden files and directories included, in the
// order the directory listing returns them.
std::vector<std::string> ListDeviceTypes(const std::string& directory);

// The name as a file in `directory`; a text that already is a full path is used unchanged.
std::string DeviceTypePath(const std::string& directory, const std::string& name);

// Clears the expanded flag of every node, hidden ones included.
void CollapseAll(RegisterMap& map);

// Opens the chosen type (an open failure keeps `map` as it was), reads it, then collapses it.
void LoadDeviceType(RegisterMap& map, const std::string& directory, const std::string& name,
                    const CalibrationNodeSeen& onCalibrationNode = {});

}  // namespace kvb
