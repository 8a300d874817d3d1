#include "sim/request_server.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "serial/arbitrary_rate.h"
#include "sim/stop_signals.h"

namespace kvb::sim {
namespace {

using Clock = PacedLine::Clock;
using namespace std::chrono_literals;

// A pause this long (or ten characters on a slow line) ends a burst of bytes: longer than 3.5
// characters, short enough that a cut frame is given up before the next request comes.
constexpr auto kSilence = 10ms;
constexpr int kSilenceCharacters = 10;
// With nobody on the other end the line reports a hang-up at once; look again this much later.
constexpr int kHangupRetryMs = 20;
// Bytes nobody reads are given up after this long, so a stalled client cannot stall the device.
constexpr int kSendTimeoutMs = 200;

timespec Span(Clock::duration span) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(span, Clock::duration::zero())).count();
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

}  // namespace

RequestServer::RequestServer(int lineDescriptor, ModbusResponder& responder, const FaultPlan& faults, const WirePlan& wire)
    : line_(lineDescriptor), responder_(responder), wire_(wire), counter_(faults), paced_(wire.line) {}

void RequestServer::Run() {
    while (!StopRequested()) {
        pollfd watch{line_, POLLIN, 0};
        const int ready = Wait(watch);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "ppoll");
        }
        if (ready > 0 && (watch.revents & POLLIN) != 0) {
            Receive();
        } else if (ready > 0) {
            Pause(kHangupRetryMs);
        } else if (framer_.HasPartial() && Clock::now() >= SilenceEnd()) {
            framer_.LineFellSilent();
            AnswerPending(Clock::now());
        }
        Send(paced_.TakeDue(Clock::now()));
    }
}

int RequestServer::Wait(pollfd& watch) {
    std::optional<Clock::time_point> until = paced_.NextDue();
    if (framer_.HasPartial()) until = until ? std::min(*until, SilenceEnd()) : SilenceEnd();
    const timespec left = Span(until ? *until - Clock::now() : Clock::duration::zero());
    return ppoll(&watch, 1, until ? &left : nullptr, &WaitMask());
}

Clock::time_point RequestServer::SilenceEnd() const {
    return lastArrival_ + std::max<Clock::duration>(kSilence, paced_.CharacterTime() * kSilenceCharacters);
}

void RequestServer::Receive() {
    std::uint8_t bytes[512];
    const ssize_t got = read(line_, bytes, sizeof bytes);
    if (got <= 0) {
        if (got == 0 || (errno != EAGAIN && errno != EINTR)) Pause(kHangupRetryMs);
        return;
    }
    const auto count = static_cast<std::size_t>(got);
    lastArrival_ = Clock::now();
    const Clock::time_point over = paced_.Received(count, lastArrival_);
    // An echoing adapter sends each byte back as it crosses the line.
    if (wire_.echo) paced_.Send(std::vector<std::uint8_t>(bytes, bytes + count), lastArrival_);
    if (!HearsMaster()) return;
    framer_.Append(bytes, count);
    AnswerPending(over);
}

bool RequestServer::HearsMaster() const {
    if (wire_.line.baud == 0) return true;
    const std::optional<std::uint32_t> rate = TerminalRate(line_);
    return !rate || *rate == wire_.line.baud;
}

void RequestServer::AnswerPending(Clock::time_point requestEnd) {
    while (auto request = framer_.NextRequest()) {
        if (!responder_.Addressed(*request) || counter_.DropNextRequest()) continue;
        std::vector<std::uint8_t> reply = responder_.Answer(*request);
        if (reply.empty()) continue;
        if (counter_.CorruptNextReply()) reply.back() ^= 0xFF;
        paced_.Send(reply, requestEnd + ReplyDelay(wire_, *request));
    }
}

void RequestServer::Pause(int ms) {
    const timespec duration = Span(std::chrono::milliseconds(ms));
    ppoll(nullptr, 0, &duration, &WaitMask());
}

void RequestServer::Send(const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t wrote = write(line_, bytes.data() + sent, bytes.size() - sent);
        if (wrote > 0) {
            sent += static_cast<std::size_t>(wrote);
            continue;
        }
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0 && errno != EAGAIN) return;
        pollfd watch{line_, POLLOUT, 0};
        const timespec limit = Span(std::chrono::milliseconds(kSendTimeoutMs));
        if (ppoll(&watch, 1, &limit, &WaitMask()) <= 0 || (watch.revents & POLLOUT) == 0) return;
    }
}

}  // namespace kvb::sim
