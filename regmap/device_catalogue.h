#pragma once
// Device types are the "*.dat" map files in the program's directory, or in the folders an installed
// copy searches.
#include <string>
#include <vector>

#include "regmap/map_file.h"

namespace kvb {

// Bare names matching "*.dat" in any letter case, hidden files and directories included, in the
// order the directory listing returns them.
std::vector<std::string> ListDeviceTypes(const std::string& directory);

// The names of every directory, each once: a name in an earlier directory hides the same name in a
// later one (a user's own map wins over the shared one).
std::vector<std::string> ListDeviceTypes(const std::vector<std::string>& directories);

// The name as a file in `directory`; a text that already is a full path is used unchanged.
std::string DeviceTypePath(const std::string& directory, const std::string& name);

// The name as a file of the first directory that has it; of the first directory when none has it.
std::string FindDeviceType(const std::vector<std::string>& directories, const std::string& name);

// Clears the expanded flag of every node, hidden ones included.
void CollapseAll(RegisterMap& map);

// Opens the chosen type (an open failure keeps `map` as it was), reads it, then collapses it.
void LoadDeviceType(RegisterMap& map, const std::string& directory, const std::string& name,
                    const CalibrationNodeSeen& onCalibrationNode = {});

}  // namespace kvb
