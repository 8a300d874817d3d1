#include "sim/published_port.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <thread>

#include "serial/port_names.h"
#include "serial/virtual_port_directory.h"
#include "serial/virtual_port_lock.h"

namespace kvb::sim {
namespace {

std::runtime_error SystemFailure(const std::string& what, int error) {
    return std::runtime_error(what + ": " + std::strerror(error));
}

// The directory must be a real directory of this user that nobody else may write into, since
// the links in it decide which device the tool opens.
void EnsurePrivateDirectory(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) throw SystemFailure("cannot create " + path, errno);
    if (!IsTrustedPortDirectory(path)) throw std::runtime_error(path + " is not a private directory of this user");
}

// Names starting with '.' are kept for the lock files.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::optional<std::string> LinkTarget(const std::string& path) {
    char target[4096];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) return std::nullopt;
    return std::string(target, static_cast<std::size_t>(length));
}

// The lock file, locked; none when another simulator holds it. A port list that looks at the
// name holds its lock for a moment only, so a refusal is only believed after a few tries.
std::optional<int> LockName(const std::string& lockPath) {
    constexpr int kTries = 20;
    for (int attempt = 1;; ++attempt) {
        const int fd = TakePortNameLock(lockPath);
        if (fd >= 0) return fd;
        if (errno != EWOULDBLOCK) throw SystemFailure("cannot lock " + lockPath, errno);
        if (attempt == kTries) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

PublishedPort::PublishedPort(const std::string& name, const std::string& devicePath) : devicePath_(devicePath) {
    if (!IsPlainName(name)) throw std::runtime_error("'" + name + "' is not a valid port name");
    const std::filesystem::path directory = VirtualPortDirectory();
    EnsurePrivateDirectory(directory.parent_path().string());
    EnsurePrivateDirectory(directory.string());
    linkPath_ = (directory / name).string();
    lockPath_ = PortLockPath(directory.string(), name);

    const std::optional<int> lock = LockName(lockPath_);
    if (!lock) throw std::runtime_error("port '" + name + "' is already published by a running simulator");
    lock_ = *lock;
    // The name is ours: a link already there was left by a simulator that did not end cleanly.
    if ((unlink(linkPath_.c_str()) != 0 && errno != ENOENT) || symlink(devicePath.c_str(), linkPath_.c_str()) != 0) {
        const int error = errno;
        unlink(lockPath_.c_str());
        close(lock_);
        throw SystemFailure("cannot publish " + linkPath_, error);
    }
}

PublishedPort::~PublishedPort() {
    if (LinkTarget(linkPath_) == devicePath_) unlink(linkPath_.c_str());
    unlink(lockPath_.c_str());
    close(lock_);
}

}  // namespace kvb::sim
