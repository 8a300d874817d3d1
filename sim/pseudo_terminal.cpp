/*
 * Opens a pseudo-terminal master, unlocks it and opens its slave, holding both descriptors until
 * destruction; the slave's name exists only after grantpt and unlockpt succeed, which fixes the
 * order of steps.
 */
#include "sim/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kvb::sim {

PseudoTerminal::PseudoTerminal() {
    // A throwing constructor runs no destructor, so the descriptors opened so far are closed here;
    // errno is saved first because close may change it.
    auto fail = [this](const char* what) {
        const int error = errno;
        if (heldSlave_ >= 0) close(heldSlave_);
        if (master_ >= 0) close(master_);
        throw std::system_error(error, std::generic_category(), what);
    };
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master_ < 0) fail("posix_openpt");
    if (grantpt(master_) != 0) fail("grantpt");
    if (unlockpt(master_) != 0) fail("unlockpt");
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) fail("ptsname_r");
    devicePath_ = name;
    heldSlave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (heldSlave_ < 0) fail("open pseudo-terminal slave");
    // Raw from the start: an echoing line discipline would hand the replies back as requests.
    termios settings{};
    if (tcgetattr(heldSlave_, &settings) != 0) fail("tcgetattr");
    cfmakeraw(&settings);
    if (tcsetattr(heldSlave_, TCSANOW, &settings) != 0) fail("tcsetattr");
}

PseudoTerminal::~PseudoTerminal() {
    close(heldSlave_);
    close(master_);
}

}  // namespace kvb::sim
