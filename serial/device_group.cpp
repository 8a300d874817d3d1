/*
 * Looks up a device node's group through stat and getgrgid, and falls back to "dialout" when
 * either step fails or the group is 0.
 */
#include "serial/device_group.h"

#include <grp.h>
#include <sys/stat.h>

namespace kvb {

std::string DeviceGroup(const std::string& devicePath) {
    struct stat info {};
    if (stat(devicePath.c_str(), &info) == 0)
        if (const group* owner = getgrgid(info.st_gid); owner != nullptr && info.st_gid != 0) return owner->gr_name;
    return "dialout";
}

}  // namespace kvb
