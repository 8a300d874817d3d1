/*
 * Sends the RTU frame unchanged and collects the reply's bytes in a buffer of its own.
 */
#include "net/rtu_over_tcp_link.h"

namespace kvb {

std::size_t RtuOverTcpLink::Send(std::span<const std::uint8_t> request) {
    return SendFresh(request.data(), request.size()) ? request.size() : 0;
}

std::span<const std::uint8_t> RtuOverTcpLink::Receive(ReadWatch& watch) {
    const Deadline deadline = ReplyDeadline();
    std::size_t received = 0;
    // The read stops at the reply deadline, when the 256-byte buffer is full, or when the watch
    // sees the frame whole. An incomplete frame is still returned.
    while (received < kBufferSize) {
        const std::size_t got = ReceiveSome(reply_ + received, kBufferSize - received, deadline);
        if (got == 0) break;
        received += got;
        if (watch.Look(reply_, received) == ReadWatch::Step::Whole) break;
    }
    return {reply_, received};
}

}  // namespace kvb
