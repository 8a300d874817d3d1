#include "sim/request_server.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "sim/stop_signals.h"

namespace kvb::sim {
namespace {

// A pause this long ends a burst of bytes: longer than 3.5 characters at any usual baud rate,
// short enough that a cut frame is given up before the next request comes.
constexpr int kSilenceMs = 10;
// With nobody on the other end the line reports a hang-up at once; look again this much later.
constexpr int kHangupRetryMs = 20;
// A reply nobody reads is given up after this long, so a stalled client cannot stall the device.
constexpr int kSendTimeoutMs = 200;

timespec Milliseconds(int ms) { return timespec{ms / 1000, static_cast<long>(ms % 1000) * 1000000L}; }

}  // namespace

RequestServer::RequestServer(int lineDescriptor, ModbusResponder& responder, const FaultPlan& faults)
    : line_(lineDescriptor), responder_(responder), faults_(faults), counter_(faults) {}

void RequestServer::Run() {
    while (!StopRequested()) {
        pollfd watch{line_, POLLIN, 0};
        const timespec silence = Milliseconds(kSilenceMs);
        const int ready = ppoll(&watch, 1, framer_.HasPartial() ? &silence : nullptr, &WaitMask());
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "ppoll");
        }
        if (ready == 0) {
            framer_.LineFellSilent();
            AnswerPending();
            continue;
        }
        if ((watch.revents & POLLIN) == 0) {
            Pause(kHangupRetryMs);
            continue;
        }
        std::uint8_t bytes[512];
        const ssize_t got = read(line_, bytes, sizeof bytes);
        if (got > 0) {
            framer_.Append(bytes, static_cast<std::size_t>(got));
            AnswerPending();
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            Pause(kHangupRetryMs);
        }
    }
}

void RequestServer::AnswerPending() {
    while (auto request = framer_.NextRequest()) {
        if (!responder_.Addressed(*request) || counter_.DropNextRequest()) continue;
        std::vector<std::uint8_t> reply = responder_.Answer(*request);
        if (reply.empty()) continue;
        if (counter_.CorruptNextReply()) reply.back() ^= 0xFF;
        if (faults_.delayMs > 0 && !Pause(faults_.delayMs)) return;
        Send(reply);
    }
}

bool RequestServer::Pause(int ms) {
    const timespec duration = Milliseconds(ms);
    ppoll(nullptr, 0, &duration, &WaitMask());
    return !StopRequested();
}

void RequestServer::Send(const std::vector<std::uint8_t>& reply) {
    std::size_t sent = 0;
    while (sent < reply.size()) {
        const ssize_t wrote = write(line_, reply.data() + sent, reply.size() - sent);
        if (wrote > 0) {
            sent += static_cast<std::size_t>(wrote);
            continue;
        }
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0 && errno != EAGAIN) return;
        pollfd watch{line_, POLLOUT, 0};
        const timespec limit = Milliseconds(kSendTimeoutMs);
        if (ppoll(&watch, 1, &limit, &WaitMask()) <= 0 || (watch.revents & POLLOUT) == 0) return;
    }
}

}  // namespace kvb::sim
