/*
 * Each chunk from the client's socket feeds the framer, and each whole, addressed request is
 * answered in order; only a closed or failed socket ends the connection.
 */
#include "sim/rtu_tcp_connection.h"

#include <sys/socket.h>

#include <cerrno>

namespace kvb::sim {

bool RtuTcpConnection::OnReadable() {
    std::uint8_t bytes[512];
    const ssize_t got = recv(socket_, bytes, sizeof bytes, 0);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return false;
    if (got < 0) return true;
    framer_.Append(bytes, static_cast<std::size_t>(got));
    while (auto request = framer_.NextRequest()) {
        if (!responder_.Addressed(*request)) continue;
        Reply(*request, responder_.Answer(*request));
    }
    return true;
}

}  // namespace kvb::sim
