/*
 * Opens a pseudo-terminal pair in raw mode and lets a test act on the master side, while the code
 * under test opens the slave's path. The test can read with a deadline, write everything at once,
 * or write pieces with pauses between them. The master may be closed early, after which Read
 * returns at once and the destructor skips it.
 */
#include "tests/support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <thread>

namespace kvb::test {
namespace {

void MakeRaw(int fd) {
    termios attributes{};
    if (tcgetattr(fd, &attributes) != 0) throw std::runtime_error("tcgetattr on a pseudo-terminal failed");
    cfmakeraw(&attributes);
    // CLOCAL ignores modem control lines and CREAD enables the receiver, neither of which
    // cfmakeraw sets.
    attributes.c_cflag |= CLOCAL | CREAD;
    if (tcsetattr(fd, TCSANOW, &attributes) != 0) throw std::runtime_error("tcsetattr on a pseudo-terminal failed");
}

}  // namespace

PtyPair::PtyPair() {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    slavePath_ = name;
    // Close-on-exec keeps both ends out of any program the test starts.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    MakeRaw(master_);
    MakeRaw(slave_);
}

PtyPair::~PtyPair() {
    CloseMaster();
    close(slave_);
}

Bytes PtyPair::Read(std::size_t count, std::chrono::milliseconds timeout) {
    Bytes bytes;
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::uint8_t chunk[256];
    while (bytes.size() < count && master_ >= 0) {
        // Rounds the remaining time up, so a fraction of a millisecond still gives poll a nonzero
        // wait; zero or less ends the read.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd watched{master_, POLLIN, 0};
        const int ready = poll(&watched, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        // A timeout, an error, or a hangup without data ends the read with what has arrived so
        // far.
        if (ready <= 0 || !(watched.revents & POLLIN)) break;
        // Never asks for more than count in total, so later bytes stay for the next call.
        const std::size_t wanted = std::min(sizeof chunk, count - bytes.size());
        const ssize_t got = read(master_, chunk, wanted);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

void PtyPair::Write(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = write(master_, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        // A write of zero bytes or any error other than an interruption throws.
        if (count <= 0) throw std::runtime_error("writing to the pseudo-terminal master failed");
        done += static_cast<std::size_t>(count);
    }
}

void PtyPair::WritePieces(const std::vector<Bytes>& pieces, std::chrono::milliseconds gap) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // The gap falls only between pieces, with none before the first or after the last.
        if (i > 0) std::this_thread::sleep_for(gap);
        Write(pieces[i]);
    }
}

void PtyPair::CloseMaster() {
    if (master_ < 0) return;
    close(master_);
    master_ = -1;
}

}  // namespace kvb::test
