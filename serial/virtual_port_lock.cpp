/*
 * Tells a live published port from a dead one by a non-blocking exclusive flock on the port's
 * hidden lock file. TakePortNameLock reopens until the file it locked is still the one at the
 * path. VirtualPortAlive clears a dead port's link and lock file while it holds that lock.
 */
#include "serial/virtual_port_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kvb {

std::string PortLockPath(const std::string& directory, const std::string& name) {
    return directory + "/." + name + ".lock";
}

int TakePortNameLock(const std::string& lockPath) {
    while (true) {
        // O_NOFOLLOW makes open fail on a symbolic link at the lock path rather than lock whatever
        // the link points to.
        const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return -1;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(fd);
            errno = error;
            return -1;
        }
        // Whoever held it before removes the file as it ends: the lock counts only on the file
        // that is still there.
        struct stat locked {}, current {};
        // A holder that ended may have unlinked the file between open and flock; then the path
        // names another inode or nothing, and the loop opens afresh.
        if (fstat(fd, &locked) == 0 && stat(lockPath.c_str(), &current) == 0 && locked.st_dev == current.st_dev &&
            locked.st_ino == current.st_ino)
            return fd;
        close(fd);
    }
}

bool VirtualPortAlive(const std::string& directory, const std::string& name) {
    const std::string lockPath = PortLockPath(directory, name);
    const int lock = TakePortNameLock(lockPath);
    // Only EWOULDBLOCK means a holder exists; any other failure reports the port dead and removes
    // nothing.
    if (lock < 0) return errno == EWOULDBLOCK;
    unlink((directory + "/" + name).c_str());
    unlink(lockPath.c_str());
    close(lock);
    return false;
}

}  // namespace kvb
