/*
 * A non-blocking TCP socket. Every wait goes through PollInterruptibly with a Deadline, so a
 * connect, send or receive ends at the deadline or when this thread's waits are interrupted.
 * Connect resolves the host through LookUpHost and tries each address in order while time is left.
 * Send, Receive and Discard report Done, TimedOut or Closed. Closed means the peer hung up or an
 * error other than would-block or EINTR occurred.
 */
#include "net/tcp_socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "serial/wait_interrupt.h"

namespace kvb {
namespace {

// Waits for `events` on `descriptor` until `deadline`; the revents, 0 when the time ran out or
// this thread's waits were interrupted.
short WaitFor(int descriptor, short events, const Deadline& deadline) {
    pollfd watch{descriptor, events, 0};
    for (;;) {
        bool interrupted = false;
        const int ready = PollInterruptibly(watch, deadline.PollMilliseconds(), interrupted);
        if (interrupted) return 0;
        if (ready > 0) return watch.revents;
        if (ready == 0) return 0;
        // A poll failure other than EINTR is reported as POLLERR, which callers take as a closed
        // connection. EINTR polls again with the time that is left.
        if (errno != EINTR) return POLLERR;
    }
}

// Would-block and EINTR pass; any other errno means the connection is unusable.
bool Gone(int error) { return error != EAGAIN && error != EWOULDBLOCK && error != EINTR; }

}  // namespace

bool TcpSocket::Connect(const std::string& host, std::uint16_t port, const Deadline& deadline, std::string& error,
                        const HostResolver& resolve) {
    Close();
    const HostAddresses found = LookUpHost(host, port, deadline, resolve);
    if (found.addresses.empty()) {
        error = found.error;
        return false;
    }
    // Starts as ETIMEDOUT, so a deadline that ran out before any attempt reports a time-out.
    // Otherwise the last address's error is reported.
    int failure = ETIMEDOUT;
    for (const SocketAddress& address : found.addresses) {
        if (deadline.Expired()) break;
        if (ConnectOne(address, deadline, failure)) {
            error.clear();
            return true;
        }
    }
    error = std::strerror(failure);
    return false;
}

bool TcpSocket::ConnectOne(const SocketAddress& address, const Deadline& deadline, int& failure) {
    // Non-blocking, so connect returns EINPROGRESS and the wait is bounded by the deadline.
    descriptor_ = socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor_ < 0) {
        failure = errno;
        return false;
    }
    int result = connect(descriptor_, reinterpret_cast<const sockaddr*>(&address.storage), address.length);
    if (result != 0 && errno == EINPROGRESS) {
        // Writability means the connect attempt has ended. The outcome comes from SO_ERROR: 0 is
        // success.
        if (WaitFor(descriptor_, POLLOUT, deadline) == 0) {
            errno = ETIMEDOUT;
        } else {
            socklen_t length = sizeof result;
            // Overwrites result with the pending error, so a result of 0 below means connected.
            getsockopt(descriptor_, SOL_SOCKET, SO_ERROR, &result, &length);
            errno = result;
        }
    }
    if (result != 0) {
        failure = errno;
        // Frees this attempt's descriptor before the next address is tried.
        Close();
        return false;
    }
    // Requests are small and each waits for its reply: send them at once.
    const int on = 1;
    setsockopt(descriptor_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

void TcpSocket::Close() {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = -1;
}

NetStatus TcpSocket::Send(const std::uint8_t* bytes, std::size_t count, const Deadline& deadline) {
    std::size_t sent = 0;
    while (sent < count) {
        // MSG_NOSIGNAL makes a closed peer give EPIPE, which counts as gone, instead of raising
        // SIGPIPE.
        const ssize_t n = send(descriptor_, bytes + sent, count - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && Gone(errno)) return NetStatus::Closed;
        // Partial writes simply continue. A full send buffer (would-block), or a send of 0, waits
        // for space until the deadline.
        const short revents = WaitFor(descriptor_, POLLOUT, deadline);
        if (revents == 0) return NetStatus::TimedOut;
        if ((revents & (POLLERR | POLLHUP)) != 0) return NetStatus::Closed;
    }
    return NetStatus::Done;
}

NetRead TcpSocket::Receive(std::uint8_t* buffer, std::size_t capacity, const Deadline& deadline) {
    for (;;) {
        // Waiting first: a reply is seldom in before its request was answered. POLLIN comes with
        // a hang-up too; the recv tells the two apart.
        if (WaitFor(descriptor_, POLLIN, deadline) == 0) return {NetStatus::TimedOut, 0};
        const ssize_t n = recv(descriptor_, buffer, capacity, 0);
        if (n > 0) return {NetStatus::Done, static_cast<std::size_t>(n)};
        // A would-block after POLLIN loops back to wait again.
        if (n == 0 || Gone(errno)) return {NetStatus::Closed, 0};
    }
}

// Reads until the socket would block. Done means nothing more is waiting; a recv of 0 means the
// peer closed.
NetStatus TcpSocket::Discard() {
    std::uint8_t sink[256];
    for (;;) {
        const ssize_t n = recv(descriptor_, sink, sizeof sink, 0);
        if (n == 0 || (n < 0 && Gone(errno))) return NetStatus::Closed;
        if (n < 0) return NetStatus::Done;
    }
}

bool TcpSocket::PeerGone() {
    // A closed socket counts as gone.
    if (descriptor_ < 0) return true;
    pollfd watch{descriptor_, POLLRDHUP, 0};
    // A timeout of 0 only checks and never waits. POLLRDHUP, a Linux flag, reports that the peer
    // shut down its sending side.
    if (poll(&watch, 1, 0) <= 0) return false;
    return (watch.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

}  // namespace kvb
