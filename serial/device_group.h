#pragma once
// The group that owns a device node: the one a user joins to be let in.
#include <string>

namespace kvb {

// The group of `devicePath`; "dialout", where most systems put serial ports, when the node
// cannot be looked at or belongs to root's group.
std::string DeviceGroup(const std::string& devicePath);

}  // namespace kvb
