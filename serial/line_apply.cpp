#include "serial/line_apply.h"

#include <termios.h>

#include <array>
#include <utility>

#include "serial/arbitrary_rate.h"

namespace kvb {
namespace {

constexpr std::array<std::pair<std::uint32_t, speed_t>, 30> kStandardRates{{
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
}};

// B0 (hang up) never stands for a rate, so it marks "not a standard rate".
speed_t StandardRate(std::uint32_t baud) {
    for (const auto& [rate, constant] : kStandardRates) {
        if (rate == baud) return constant;
    }
    return B0;
}

tcflag_t DataBitsFlag(std::uint8_t dataBits) {
    switch (dataBits) {
        case 5: return CS5;
        case 6: return CS6;
        case 7: return CS7;
        default: return CS8;
    }
}

tcflag_t ParityFlags(Parity parity) {
    switch (parity) {
        case Parity::Even: return PARENB;
        case Parity::Odd: return PARENB | PARODD;
        case Parity::Mark: return PARENB | CMSPAR | PARODD;
        case Parity::Space: return PARENB | CMSPAR;
        case Parity::None: break;
    }
    return 0;
}

termios RawAttributes(termios attributes, speed_t rate) {
    cfmakeraw(&attributes);
    attributes.c_iflag &= ~(IXON | IXOFF | IXANY);
    attributes.c_cflag &= ~(CRTSCTS | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    attributes.c_cflag |= CLOCAL | CREAD | CS8;
    // One byte is enough for a read; poll() and the time-outs decide how long to wait.
    attributes.c_cc[VMIN] = 1;
    attributes.c_cc[VTIME] = 0;
    if (rate != B0) cfsetspeed(&attributes, rate);
    return attributes;
}

}  // namespace

bool ApplyLineSettings(int fd, const LineSettings& settings) {
    termios current{};
    if (tcgetattr(fd, &current) != 0) return false;
    const speed_t rate = StandardRate(settings.baud);
    const termios raw = RawAttributes(current, rate);

    termios framed = raw;
    framed.c_cflag &= ~CSIZE;
    framed.c_cflag |= DataBitsFlag(settings.dataBits) | ParityFlags(settings.parity);
    if (settings.stopBits != StopBits::One) framed.c_cflag |= CSTOPB;  // 1.5 with 5 data bits

    bool applied = tcsetattr(fd, TCSANOW, &framed) == 0;
    // A pseudo-terminal refuses a frame it cannot keep (parity, fewer data bits); raw mode at
    // least must hold, or echo and line editing would garble the exchange.
    if (!applied) tcsetattr(fd, TCSANOW, &raw);
    if (rate == B0) applied = SetArbitraryRate(fd, settings.baud) && applied;
    return applied;
}

}  // namespace kvb
