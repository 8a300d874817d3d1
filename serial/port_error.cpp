/*
 * Maps an error number to a LinkErrorKind and packs it with the device path and the strerror text
 * into a LinkError. The kind-only overload leaves the system text empty.
 */
#include "serial/port_error.h"

#include <cerrno>
#include <cstring>

namespace kvb {

namespace {

LinkErrorKind KindOf(int error) {
    switch (error) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
            return LinkErrorKind::NoSuchPort;
        case EBUSY:
        case EWOULDBLOCK:
            return LinkErrorKind::PortBusy;
        case EACCES:
        case EPERM:
            return LinkErrorKind::NoPermission;
        default:
            return LinkErrorKind::PortFailed;
    }
}

}  // namespace

LinkError PortError(int error, const std::string& devicePath) {
    return {KindOf(error), devicePath, std::strerror(error)};
}

LinkError PortError(LinkErrorKind kind, const std::string& devicePath) { return {kind, devicePath, {}}; }

}  // namespace kvb
