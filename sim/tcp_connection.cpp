/*
 * Replies are queued in a PacedLine with default settings, due their reply delay after the
 * request, and sent once due.
 */
#include "sim/tcp_connection.h"

#include <sys/socket.h>

namespace kvb::sim {

void TcpConnection::SendDue(Clock::time_point now) {
    const std::vector<std::uint8_t> due = replies_.TakeDue(now);
    std::size_t sent = 0;
    while (sent < due.size()) {
        const ssize_t n = send(socket_, due.data() + sent, due.size() - sent, MSG_NOSIGNAL);
        // Whatever stays unsent after a failed or would-block send is lost; nothing is queued
        // again.
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

void TcpConnection::Reply(const std::vector<std::uint8_t>& request, const std::vector<std::uint8_t>& reply) {
    if (!reply.empty()) replies_.Send(reply, Clock::now() + ReplyDelay(wire_, request));
}

}  // namespace kvb::sim
