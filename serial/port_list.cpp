/*
 * Builds the port list in two parts: real serial devices from a /sys/class/tty tree, then virtual
 * ports published as symlinks in the per-user port directory. Each part is sorted with NaturalLess
 * on its own, so real ports come before virtual ones in the joined list. A ttyS name is kept only
 * when the probe finds a UART behind it; the probe is passed in as a function pointer so that a
 * fake can replace it. ComListPorts turns the joined list into comma text.
 */
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "serial/natural_order.h"
#include "serial/port_names.h"
#include "serial/port_scan.h"
#include "serial/virtual_port_directory.h"
#include "serial/virtual_port_lock.h"

namespace kvb {
namespace {

namespace fs = std::filesystem;

// True only for "ttyS" followed by at least one character, all of them digits: ttyS10 passes,
// while ttyS and ttySA0 do not. Only these names are probed.
bool IsNumberedUartName(const std::string& name) {
    return name.size() > 4 && name.compare(0, 4, "ttyS") == 0 &&
           std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void SortNaturally(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
}

}  // namespace

bool HasUartBehind(const std::string& name) {
    // O_NONBLOCK keeps the open from waiting on modem lines, and O_NOCTTY keeps the port from
    // becoming the controlling terminal.
    const int fd = open(("/dev/" + name).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Busy means held exclusively, by this program among others: a port is there.
    if (fd < 0) return errno == EBUSY;
    serial_struct info{};
    const bool present = ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    close(fd);
    return present;
}

std::vector<std::string> ListSerialDeviceNames(const fs::path& ttyClassDirectory, UartProbe hasUart) {
    std::vector<std::string> names;
    std::error_code error;
    // A directory that cannot be opened, or a failed step of the iteration, ends the loop with
    // whatever names were gathered so far.
    for (fs::directory_iterator entry(ttyClassDirectory, error), end; !error && entry != end; entry.increment(error)) {
        std::string name = entry->path().filename().string();
        std::error_code ignored;
        if (!fs::exists(entry->path() / "device", ignored)) continue;  // virtual terminals, consoles
        if (IsNumberedUartName(name) && !hasUart(name)) continue;
        names.push_back(std::move(name));
    }
    SortNaturally(names);
    return names;
}

std::vector<std::string> ListVirtualPortNames(const fs::path& directory) {
    std::vector<std::string> names;
    if (!IsTrustedPortDirectory(directory.string())) return names;
    std::error_code error;
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code ignored;
        std::string name = entry->path().filename().string();
        // A link left behind by a simulator that has ended is removed, not listed.
        if (entry->is_symlink(ignored) && VirtualPortAlive(directory.string(), name)) names.push_back(std::move(name));
    }
    SortNaturally(names);
    return names;
}

std::vector<std::string> ListPortNames() {
    std::vector<std::string> names = ListSerialDeviceNames("/sys/class/tty", HasUartBehind);
    const std::vector<std::string> virtualNames = ListVirtualPortNames(VirtualPortDirectory());
    names.insert(names.end(), virtualNames.begin(), virtualNames.end());
    return names;
}

std::string ComListPorts() { return JoinCommaText(ListPortNames()); }

}  // namespace kvb
