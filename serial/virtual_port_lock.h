#pragma once
// The lock that tells a published virtual port's simulator is running: the simulator holds it on
// the hidden file ".NAME.lock" beside the link for as long as it lives, and the kernel lets it go
// however the simulator ends, so a link left by a killed simulator is told apart from a live one.
#include <string>

namespace kvb {

std::string PortLockPath(const std::string& directory, const std::string& name);

// Takes the lock of a port name without waiting, creating the lock file when it is missing:
// its descriptor, or -1 with errno set (EWOULDBLOCK: a running simulator holds it).
int TakePortNameLock(const std::string& lockPath);

// True while a simulator holds the name. Otherwise the port is dead: its link and lock file are
// removed (under the lock, so a simulator starting meanwhile keeps its new link) and the result
// is false; false too, with nothing removed, when the lock cannot be looked at.
bool VirtualPortAlive(const std::string& directory, const std::string& name);

}  // namespace kvb
