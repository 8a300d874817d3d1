/*
 * Holds the TcpSocket and turns its statuses into the link's state. A Closed status from any send,
 * receive or discard sets lost_. While lost_ is set, SendFresh and ReceiveSome do nothing, until
 * Close clears it. Subclasses call ReplyDeadline after SendFresh, because the deadline counts from
 * sentAt_.
 */
#include "net/network_link.h"

namespace kvb {

NetworkLink::NetworkLink(const std::string& host, std::uint16_t port, std::chrono::milliseconds connectTimeout) {
    std::string why;
    // When the connect fails, the socket stays closed, so Opened() is false and error_ names
    // host:port and the reason.
    if (!socket_.Connect(host, port, Deadline::After(connectTimeout), why))
        error_ = {LinkErrorKind::ConnectFailed, host + ":" + std::to_string(port), why};
}

void NetworkLink::AfterFailedExchange(std::size_t) {
    // A late reply may still be on its way: SendFresh drops it before the next request goes.
    if (Usable() && socket_.Discard() == NetStatus::Closed) lost_ = true;
}

// Refused when the connection is closed or lost, and NotConnected is recorded.
bool NetworkLink::SetReplyTimeout(std::uint16_t ms) {
    if (!Usable()) {
        error_ = {LinkErrorKind::NotConnected, {}, {}};
        return false;
    }
    replyTimeout_ = std::chrono::milliseconds(ms);
    return true;
}

void NetworkLink::Close() {
    socket_.Close();
    lost_ = false;
}

// Checks for a hang-up without reading, so a device that went away between exchanges is noticed.
// lost_ stays set until Close.
bool NetworkLink::CheckLost() {
    if (socket_.IsOpen() && !lost_ && socket_.PeerGone()) lost_ = true;
    return lost_;
}

bool NetworkLink::SendFresh(const std::uint8_t* bytes, std::size_t count) {
    if (!Usable()) return false;
    // The request goes only if the stale bytes were drained with the connection still up. The send
    // itself may take up to the reply time-out.
    NetStatus status = socket_.Discard();
    if (status == NetStatus::Done) status = socket_.Send(bytes, count, Deadline::After(replyTimeout_));
    // Set even when the send failed.
    sentAt_ = Deadline::Clock::now();
    if (status == NetStatus::Closed) lost_ = true;
    return status == NetStatus::Done;
}

std::size_t NetworkLink::ReceiveSome(std::uint8_t* buffer, std::size_t capacity, const Deadline& deadline) {
    if (!Usable()) return 0;
    const NetRead read = socket_.Receive(buffer, capacity, deadline);
    if (read.status == NetStatus::Closed) lost_ = true;
    // A time-out and a lost connection both give 0; Lost() tells them apart.
    return read.status == NetStatus::Done ? read.count : 0;
}

Deadline NetworkLink::ReplyDeadline() const { return Deadline::At(sentAt_ + replyTimeout_); }

}  // namespace kvb
