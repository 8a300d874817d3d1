#include "modbus/reply_watch.h"

#include <algorithm>
#include <span>

#include "modbus/function_codes.h"
#include "modbus/reply_match.h"

namespace kvb {

bool ReplyWatch::IsRead() const { return request_.Bytes[1] == kFunctionReadHoldingRegisters; }

bool ReplyWatch::CopyOfRequest(const std::uint8_t* bytes, std::size_t count) const {
    return count >= request_.FrameLength && std::equal(bytes, bytes + request_.FrameLength, request_.Bytes);
}

// The first bytes of a copy of the request, while an echo is possible: wait for the rest before
// judging, since a short reply can begin like the request does.
bool ReplyWatch::MayStillBeEcho(const std::uint8_t* bytes, std::size_t count) const {
    return echo_ != LocalEcho::Absent && count < request_.FrameLength && std::equal(bytes, bytes + count, request_.Bytes);
}

std::size_t ReplyWatch::ExpectedLength() const { return ExpectedReplyLength(request_); }

ReadWatch::Step ReplyWatch::Look(const std::uint8_t* bytes, std::size_t count) {
    bool echoEnded = false;
    if (echoLength_ == 0 && CopyOfRequest(bytes, count) && (IsRead() || echo_ != LocalEcho::Absent)) {
        echoLength_ = request_.FrameLength;
        echoUnsure_ = !IsRead() && echo_ == LocalEcho::Unknown;
        echoEnded = true;
    }
    if (echoLength_ == 0 && MayStillBeEcho(bytes, count)) return Step::More;
    const std::span<const std::uint8_t> reply(bytes + echoLength_, count - echoLength_);
    if (AnsweringLength(request_, reply) > 0) return Step::Whole;
    return echoEnded ? Step::EchoEnded : Step::More;
}

std::size_t ReplyWatch::Settle(const std::uint8_t* bytes, std::size_t count) {
    const std::span<const std::uint8_t> received(bytes, count);
    if (echoUnsure_) {
        if (count == echoLength_ && AnsweringLength(request_, received) > 0) {
            echoLength_ = 0;  // one copy only: the device's reply
        } else if (AnsweringLength(request_, received.subspan(echoLength_)) > 0) {
            echo_ = LocalEcho::Present;  // two copies, or the copy and an exception: echo and reply
        }
        // Anything else after the copy tells nothing, and the exchange fails.
    } else if (IsRead() && echoLength_ > 0) {
        echo_ = LocalEcho::Present;
    } else if (IsRead() && AnsweringLength(request_, received) > 0) {
        echo_ = LocalEcho::Absent;
    }
    return echoLength_;
}

}  // namespace kvb
