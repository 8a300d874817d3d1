#pragma once
// A virtual port: a symbolic link named after the port in the per-user directory where the tool
// lists virtual ports (VirtualPortDirectory), pointing at the simulator's device. The name's lock
// (serial/virtual_port_lock.h), held while the simulator runs, says that the name is owned, so
// the link of a simulator that was killed is told apart from a live one even when its device
// number has been given out again.
#include <string>

namespace kvb::sim {

class PublishedPort {
public:
    // Creates the directories (0700), takes the name and makes the link. Throws
    // std::runtime_error when the name is not a plain file name, the directory is not safely the
    // user's own, or a running simulator owns the name.
    PublishedPort(const std::string& name, const std::string& devicePath);
    // Removes the link and gives the name up.
    ~PublishedPort();
    PublishedPort(const PublishedPort&) = delete;
    PublishedPort& operator=(const PublishedPort&) = delete;

private:
    std::string linkPath_;
    std::string lockPath_;
    std::string devicePath_;
    int lock_ = -1;
};

}  // namespace kvb::sim
