#pragma once
// Reads the reply to one request: sets aside the echo of an adapter that sends the request back
// first, ends the read on the frame that answers the request and on nothing else, and learns
// from the exchange whether the adapter echoes (LocalEcho).
//
// A copy of a read request (3) is always an echo: no reply to a read can equal it. A copy of a
// write or diagnostics request (6, 8, 16) is an echo when the adapter is known to echo; before
// that is known, it is set aside for as long as a reply gets (the reply's time-outs start again)
// and only a frame answering the request after it makes it an echo; alone, it is the reply.
#include <cstddef>
#include <cstdint>

#include "link/link.h"
#include "modbus/frame.h"

namespace kvb {

class ReplyWatch final : public ReadWatch {
public:
    ReplyWatch(const RequestFrame& request, LocalEcho& echo) : request_(request), echo_(echo) {}

    std::size_t ExpectedLength() const override;
    Step Look(const std::uint8_t* bytes, std::size_t count) override;

    // Once the read is over: how many of the `count` bytes received were the echo (the reply
    // follows them). Records what the exchange showed about the adapter.
    std::size_t Settle(const std::uint8_t* bytes, std::size_t count);

private:
    bool CopyOfRequest(const std::uint8_t* bytes, std::size_t count) const;
    bool MayStillBeEcho(const std::uint8_t* bytes, std::size_t count) const;
    bool IsRead() const;

    const RequestFrame& request_;
    LocalEcho& echo_;
    std::size_t echoLength_ = 0;
    bool echoUnsure_ = false;  // a write's copy set aside before the adapter was known to echo
};

}  // namespace kvb
