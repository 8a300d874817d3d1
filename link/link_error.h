#pragma once
// Why a link did not open or did not take a setting: one kind for every link, what it concerns,
// and the system's own words behind it (strerror's, the resolver's). The libraries compose no
// sentences; each program words the error for its user (the window in Polish, kvb10cli in
// English).
#include <cstdint>
#include <string>

namespace kvb {

enum class LinkErrorKind : std::uint8_t {
    None,
    // A network port text that names no link; the subject is the text.
    AddressMalformed,       // neither HOST nor HOST:PORT (an IPv6 address needs brackets)
    AddressNoHost,
    AddressNoPort,          // rtu+tcp:// has no default port
    AddressPortOutOfRange,  // not a number in 1..65535
    // A serial port; the subject is its device path.
    NoSuchPort,
    PortBusy,
    NoPermission,
    NotATerminal,  // a file, a directory, a FIFO, /dev/null
    Multiplexer,   // /dev/ptmx: opening it makes a pseudo-terminal pair, it is no port
    PortFailed,    // any other system error
    BadLineSettings,  // the subject is the mode text, which does not parse
    // A network link; the subject is HOST:PORT.
    ConnectFailed,
    NotConnected,  // a setting asked of a link that is not (or no longer) connected
};

struct LinkError {
    LinkErrorKind kind = LinkErrorKind::None;
    std::string subject;
    // Empty when no system error lies behind the kind.
    std::string systemText;

    bool operator==(const LinkError&) const = default;
};

}  // namespace kvb
