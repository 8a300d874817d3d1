#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "regmap/errors.h"
#include "regmap/map_file.h"
#include "regmap/map_reading.h"

namespace kvb {
namespace {

[[noreturn]] void ThrowCannotOpen(const std::string& path, int error) {
    throw MapLoadError("Cannot open file \"" + path + "\". " + std::strerror(error));
}

}  // namespace

OpenedMapFile::OpenedMapFile(const std::string& path) : path_(path) {
    // Non-blocking so that a FIFO named like a map cannot stall the open.
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) ThrowCannotOpen(path, errno);
    int error = 0;
    struct stat info {};
    if (fstat(fd_, &info) != 0) {
        error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        // A device or a FIFO could deliver bytes without end.
        error = EINVAL;
    } else if (flock(fd_, LOCK_SH | LOCK_NB) != 0) {
        // Someone holds it for writing: readers share, a writer's exclusive lock keeps us out.
        error = errno;
    }
    if (error != 0) {
        close(fd_);
        ThrowCannotOpen(path, error);
    }
}

OpenedMapFile::~OpenedMapFile() { close(fd_); }

void ReadOpenedMap(RegisterMap& map, OpenedMapFile& file, const CalibrationNodeSeen& onCalibrationNode) {
    map.Clear();
    std::string bytes;
    struct stat info {};
    if (fstat(file.Descriptor(), &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(file.Descriptor(), chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw MapLoadError("Stream read error");
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ReadMapBytes(map, bytes, onCalibrationNode);
}

void LoadRegisterMap(RegisterMap& map, const std::string& path, const CalibrationNodeSeen& onCalibrationNode) {
    OpenedMapFile file(path);
    ReadOpenedMap(map, file, onCalibrationNode);
}

}  // namespace kvb
