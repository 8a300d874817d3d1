/*
 * Sets or reads the rate through termios2 where the kernel headers define it; without those
 * definitions, setting reports failure and reading gives nothing.
 */
#include "serial/arbitrary_rate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace kvb {

bool SetArbitraryRate(int fd, std::uint32_t baud) {
#if defined(TCGETS2) && defined(TCSETS2) && defined(BOTHER)
    termios2 attributes{};
    if (ioctl(fd, TCGETS2, &attributes) != 0) return false;
    // Clears the standard rate code for output and input, then sets BOTHER for both, so the kernel
    // takes c_ispeed and c_ospeed as plain numbers.
    attributes.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    attributes.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    attributes.c_ispeed = baud;
    attributes.c_ospeed = baud;
    return ioctl(fd, TCSETS2, &attributes) == 0;
#else
    (void)fd;
    (void)baud;
    return false;
#endif
}

std::optional<std::uint32_t> TerminalRate(int fd) {
#if defined(TCGETS2)
    termios2 attributes{};
    if (ioctl(fd, TCGETS2, &attributes) != 0) return std::nullopt;
    return attributes.c_ospeed;
#else
    (void)fd;
    return std::nullopt;
#endif
}

}  // namespace kvb
