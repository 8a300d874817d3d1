/*
 * Sets up IPv4 loopback sockets for tests. A listener is bound to port 0 so the kernel picks a
 * free port, which is then read back. A set of non-blocking client sockets keeps connecting until
 * one stays pending. A close resets its connection. Failures become std::system_error carrying
 * errno.
 */
#include "tests/support/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace kvb::test {
namespace {

[[noreturn]] void Fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

LoopbackListener::LoopbackListener(int backlog) {
    descriptor_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor_ < 0) Fail("socket");
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (bind(descriptor_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(descriptor_, backlog) != 0 ||
        getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(descriptor_);
        Fail("listen on 127.0.0.1");
    }
    // Port 0 was bound, so the actual port is only known from getsockname.
    port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() { close(descriptor_); }

int LoopbackListener::Accept() {
    const int connection = accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) Fail("accept");
    return connection;
}

// The listener closes at once, so the port stays free only until something else takes it.
std::uint16_t FreeLoopbackPort() { return LoopbackListener().Port(); }

FullAcceptQueue::FullAcceptQueue(std::uint16_t port) {
    const sockaddr_in address = Loopback(port);
    // The queue's length is the kernel's business: connect until a connection does not complete.
    for (int i = 0; i < 8; ++i) {
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (s < 0) Fail("socket");
        sockets_.push_back(s);
        // A connect that completes at once means the queue still had room, so the loop tries
        // another.
        if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) continue;
        pollfd watch{s, POLLOUT, 0};
        // Stops when a connection stays pending for 100 ms or fails outright; every socket made so
        // far stays open until destruction.
        if (errno != EINPROGRESS || poll(&watch, 1, 100) == 0) return;
    }
    // Reached when all eight connections completed or became writable within 100 ms.
    throw std::runtime_error("the accept queue does not fill");
}

FullAcceptQueue::~FullAcceptQueue() {
    for (int s : sockets_) close(s);
}

void CloseWithReset(int descriptor) {
    // A linger of zero seconds makes close send a reset and discard any unsent data.
    const linger abort{1, 0};
    setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close(descriptor);
}

}  // namespace kvb::test
