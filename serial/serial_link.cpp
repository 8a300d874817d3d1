#include "serial/serial_link.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "serial/line_apply.h"
#include "serial/open_failure_text.h"

namespace kvb {

SerialLink& TheSerialLink() {
    static SerialLink link;
    return link;
}

namespace {

// The pseudo-terminal multiplexer (character device 5, 2), whatever path leads to it.
bool IsMultiplexer(const struct stat& info) { return major(info.st_rdev) == 5 && minor(info.st_rdev) == 2; }

// ComCreate's work; when it fails, `why` tells the reason.
int OpenPortDevice(const std::string& devicePath, std::string& why) {
    // A name with a zero byte would silently open the device named by its first part.
    if (devicePath.find('\0') != std::string::npos) {
        why = PortErrorText(ENOENT, devicePath);
        return -1;
    }
    // Only terminal devices: a mistyped path must not open, and later write into, an ordinary
    // file; a FIFO or a directory would also block or fail in odd ways.
    struct stat info {};
    if (stat(devicePath.c_str(), &info) != 0) {
        why = PortErrorText(errno, devicePath);
        return -1;
    }
    if (!S_ISCHR(info.st_mode) || IsMultiplexer(info)) {
        why = S_ISCHR(info.st_mode) ? kMultiplexerText : kNotATerminalText;
        return -1;
    }
    const int fd = open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = PortErrorText(errno, devicePath);
        return -1;
    }
    // TIOCEXCL keeps out other users; the lock on the device node also keeps out root, which
    // TIOCEXCL lets through, and covers every path (symlink) that leads to the same node.
    const bool terminal = isatty(fd);
    if (!terminal || flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
        why = terminal ? PortErrorText(errno == EWOULDBLOCK ? EBUSY : errno, devicePath) : kNotATerminalText;
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int ComCreate(const std::string& devicePath) {
    std::string ignored;
    return OpenPortDevice(devicePath, ignored);
}

bool ComOpen(const std::string& devicePath, const std::string& mode) {
    SerialLink& link = TheSerialLink();
    ComClose();  // does nothing unless a port is open
    // Whatever was learnt of the previous line does not hold for this one.
    link.Com.Lost = false;
    link.Com.Echo = LocalEcho::Unknown;
    link.QuietNeeded = false;
    link.Com.OpenError.clear();

    link.Handle = OpenPortDevice(devicePath, link.Com.OpenError);
    if (link.Handle < 0) return false;

    link.Dcb = LineSettings{};
    const auto settings = ParseModeText(mode);
    if (!settings) {
        ComClose();
        link.Com.OpenError = ModeRefusedText(mode);
        return false;
    }
    link.Dcb = *settings;
    // A pseudo-terminal refuses parity; the port is usable all the same.
    ApplyLineSettings(link.Handle, link.Dcb);
    link.Com.Opened = true;
    return true;
}

bool ComSetTimeouts(std::uint16_t readInterval, std::uint16_t readTotalMultiplier,
                    std::uint16_t readTotalConstant, std::uint16_t writeTotalMultiplier,
                    std::uint16_t writeTotalConstant) {
    SerialLink& link = TheSerialLink();
    link.Timeouts = SerialTimeouts{readInterval, readTotalMultiplier, readTotalConstant,
                                   writeTotalMultiplier, writeTotalConstant};
    // The time-outs live in this layer; what can fail is the port itself, closed or gone.
    termios attributes{};
    if (link.Handle < 0 || tcgetattr(link.Handle, &attributes) != 0) {
        const int error = link.Handle < 0 ? EBADF : errno;
        ComClose();
        link.Com.OpenError = PortErrorText(error, link.Com.PortPath);
        return false;
    }
    return true;
}

void ComClose() {
    SerialLink& link = TheSerialLink();
    if (link.Handle < 0) return;
    tcflush(link.Handle, TCIOFLUSH);
    // The exclusive mark belongs to the device, not to this descriptor: clear it, or others
    // would stay locked out while anyone else still holds the device open.
    ioctl(link.Handle, TIOCNXCL);
    close(link.Handle);
    link.Com.Opened = false;
    link.Com.Lost = false;
    link.Handle = -1;
}

}  // namespace kvb
