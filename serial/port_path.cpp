/*
 * Resolves a port name to a device path. A live virtual-port symlink in the per-user directory is
 * preferred over /dev. The file also decides whether that directory may be used at all.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "serial/port_names.h"
#include "serial/virtual_port_directory.h"
#include "serial/virtual_port_lock.h"

namespace kvb {
namespace {

// Rejects empty names, "." and "..", and any slash, so the name cannot lead outside the port
// directory.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace

std::string VirtualPortDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0') return std::string(runtime) + "/kvb10cfg/ports";
    return "/tmp/kvb10cfg-" + std::to_string(getuid()) + "/ports";
}

// lstat does not follow a symlink in the path itself. The directory is accepted only when it is a
// real directory owned by the current user and writable by neither group nor others.
bool IsTrustedPortDirectory(const std::string& directory) {
    struct stat info {};
    return lstat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string PortPathForName(std::string_view name) {
    if (!name.empty() && name.front() == '/') return std::string(name);
    if (IsPlainName(name)) {
        const std::string directory = VirtualPortDirectory();
        const std::string link = directory + "/" + std::string(name);
        struct stat info {};
        // A link whose simulator has ended may lead to a device number given to someone else since.
        if (IsTrustedPortDirectory(directory) && lstat(link.c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
            VirtualPortAlive(directory, std::string(name)))
            return link;
    }
    return "/dev/" + std::string(name);
}

}  // namespace kvb
