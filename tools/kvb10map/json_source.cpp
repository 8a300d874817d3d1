#include "tools/kvb10map/json_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kvb {
namespace {

// What a path that is no regular file leads to.
const char* KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "no regular file";
}

std::string CannotRead(const std::string& path, const std::string& why) {
    return "Cannot open file \"" + path + "\". " + why;
}

// Reads to the end, but never more than the limit and one byte, in case the file grows.
bool ReadAll(int fd, std::string& bytes) {
    char chunk[65536];
    while (bytes.size() <= kMaxJsonSourceBytes) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
}

}  // namespace

std::optional<std::string> ReadJsonSource(const std::string& path, std::string& bytes) {
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return CannotRead(path, std::strerror(errno));
    struct stat info {};
    std::optional<std::string> error;
    if (fstat(fd, &info) != 0) {
        error = CannotRead(path, std::strerror(errno));
    } else if (S_ISDIR(info.st_mode)) {
        error = CannotRead(path, std::strerror(EISDIR));
    } else if (!S_ISREG(info.st_mode)) {
        error = CannotRead(path, std::string("It is ") + KindOf(info.st_mode) + ", not a JSON file");
    } else if (!ReadAll(fd, bytes)) {
        error = CannotRead(path, std::strerror(errno));
    } else if (bytes.size() > kMaxJsonSourceBytes) {
        error = CannotRead(path, "It is larger than " + std::to_string(kMaxJsonSourceBytes / (1024 * 1024)) +
                                     " MiB, far beyond any register map");
    }
    close(fd);
    return error;
}

}  // namespace kvb
