/*
 * Send wraps the request in an ADU under a new transaction id and empties the receive buffer.
 * Receive collects bytes until a whole ADU is in, then hands it back in RTU form, skipping ADUs
 * from other transactions.
 */
#include "net/tcp_link.h"

#include <cstring>

namespace kvb {

std::size_t TcpLink::Send(std::span<const std::uint8_t> request) {
    // As a 16-bit value it wraps from 65535 to 0.
    ++transactionId_;
    const std::size_t length = MbapFromRtu(request.data(), request.size(), transactionId_, adu_, sizeof adu_);
    received_ = 0;
    if (length == 0 || !SendFresh(adu_, length)) return 0;
    return request.size();
}

std::span<const std::uint8_t> TcpLink::Receive(ReadWatch& watch) {
    const Deadline deadline = ReplyDeadline();
    for (;;) {
        const std::size_t whole = MbapAduLength(adu_, received_);
        // An ADU with another transaction id fails RtuFromMbap and is dropped; the bytes after it
        // stay for the next pass.
        if (whole != 0 && received_ >= whole) {
            const std::size_t length = RtuFromMbap(adu_, whole, transactionId_, reply_, sizeof reply_);
            if (length > 0) {
                watch.Look(reply_, length);
                return {reply_, length};
            }
            DropFirstAdu();  // an earlier request's late reply
            continue;
        }
        if (whole == 0 && received_ >= 6) received_ = 0;  // not Modbus TCP: nothing to resynchronise on
        const std::size_t got = ReceiveSome(adu_ + received_, sizeof adu_ - received_, deadline);
        // On a time-out or lost connection, a partial ADU stays in adu_ until the next Send resets
        // received_.
        if (got == 0) return {};
        received_ += got;
    }
}

// Only called with a whole ADU at the front, so whole is nonzero and no larger than received_.
void TcpLink::DropFirstAdu() {
    const std::size_t whole = MbapAduLength(adu_, received_);
    std::memmove(adu_, adu_ + whole, received_ - whole);
    received_ -= whole;
}

}  // namespace kvb
