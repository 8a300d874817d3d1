#include "serial/serial_link.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "serial/line_apply.h"
#include "serial/line_timing.h"
#include "serial/port_error.h"

namespace kvb {

namespace {

// The pseudo-terminal multiplexer (character device 5, 2), whatever path leads to it.
bool IsMultiplexer(const struct stat& info) { return major(info.st_rdev) == 5 && minor(info.st_rdev) == 2; }

// ComCreate's work; when it fails, `why` tells the reason.
int OpenPortDevice(const std::string& devicePath, LinkError& why) {
    // A name with a zero byte would silently open the device named by its first part.
    if (devicePath.find('\0') != std::string::npos) {
        why = PortError(ENOENT, devicePath);
        return -1;
    }
    // Only terminal devices: a mistyped path must not open, and later write into, an ordinary
    // file; a FIFO or a directory would also block or fail in odd ways.
    struct stat info {};
    if (stat(devicePath.c_str(), &info) != 0) {
        why = PortError(errno, devicePath);
        return -1;
    }
    if (!S_ISCHR(info.st_mode) || IsMultiplexer(info)) {
        why = PortError(S_ISCHR(info.st_mode) ? LinkErrorKind::Multiplexer : LinkErrorKind::NotATerminal, devicePath);
        return -1;
    }
    const int fd = open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = PortError(errno, devicePath);
        return -1;
    }
    // TIOCEXCL keeps out other users; the lock on the device node also keeps out root, which
    // TIOCEXCL lets through, and covers every path (symlink) that leads to the same node.
    const bool terminal = isatty(fd);
    if (!terminal || flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
        why = terminal ? PortError(errno == EWOULDBLOCK ? EBUSY : errno, devicePath)
                       : PortError(LinkErrorKind::NotATerminal, devicePath);
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int ComCreate(const std::string& devicePath) {
    LinkError ignored;
    return OpenPortDevice(devicePath, ignored);
}

bool SerialLink::Open(const std::string& devicePath, const std::string& mode) {
    Close();  // does nothing unless a port is open
    // Whatever was learnt of the previous line does not hold for this one.
    com_.Lost = false;
    com_.Echo = LocalEcho::Unknown;
    com_.PortPath = devicePath;
    com_.Mode = mode;
    quietNeeded_ = false;
    com_.Error = {};

    handle_ = OpenPortDevice(devicePath, com_.Error);
    if (handle_ < 0) return false;

    line_ = LineSettings{};
    const auto settings = ParseModeText(mode);
    if (!settings) {
        Close();
        com_.Error = {LinkErrorKind::BadLineSettings, mode, {}};
        return false;
    }
    line_ = *settings;
    // A pseudo-terminal refuses parity; the port is usable all the same.
    ApplyLineSettings(handle_, line_);
    com_.Opened = true;
    return true;
}

bool SerialLink::SetTimeouts(const SerialTimeouts& timeouts) {
    timeouts_ = timeouts;
    // The time-outs live in this layer; what can fail is the port itself, closed or gone.
    termios attributes{};
    if (handle_ < 0 || tcgetattr(handle_, &attributes) != 0) {
        const int error = handle_ < 0 ? EBADF : errno;
        Close();
        com_.Error = PortError(error, com_.PortPath);
        return false;
    }
    return true;
}

bool SerialLink::SetReplyTimeout(std::uint16_t ms) { return SetTimeouts(TimeoutsForLine(line_, ms)); }

void SerialLink::Close() {
    if (handle_ < 0) return;
    tcflush(handle_, TCIOFLUSH);
    // The exclusive mark belongs to the device, not to this descriptor: clear it, or others
    // would stay locked out while anyone else still holds the device open.
    ioctl(handle_, TIOCNXCL);
    close(handle_);
    com_.Opened = false;
    com_.Lost = false;
    handle_ = -1;
}

std::size_t SerialLink::Send(std::span<const std::uint8_t> request) {
    if (request.size() > kSerialBufferSize) return 0;
    return Write(request.data(), static_cast<std::uint16_t>(request.size()));
}

std::span<const std::uint8_t> SerialLink::Receive(ReadWatch& watch) {
    Read(&watch);
    return std::span<const std::uint8_t>(reply_, std::min<std::size_t>(com_.BytesRead, kSerialBufferSize));
}

}  // namespace kvb
