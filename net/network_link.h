#pragma once
// What the two network links share: the connection to HOST:PORT made within a bounded time,
// the reply time-out, a dropped connection taken for a vanished device, and no echo ever. The
// links differ only in how a request and its reply travel (MBAP or bare RTU frames).
#include <chrono>
#include <cstdint>
#include <string>

#include "link/link.h"
#include "net/tcp_socket.h"

namespace kvb {

// A gateway forwards the request on its own serial line first: more than a device on ours needs.
constexpr std::uint16_t kNetworkReplyTimeoutMs = 1000;
// A host that does not answer holds the caller no longer than this.
constexpr std::chrono::milliseconds kConnectTimeout{3000};

class NetworkLink : public Link {
public:
    bool Opened() const override { return socket_.IsOpen(); }
    const LinkError& Error() const override { return error_; }
    void AfterFailedExchange(std::size_t expectedReplyLength) override;
    LocalEcho Echo() const override { return LocalEcho::Absent; }
    void SetEcho(LocalEcho) override {}
    bool SetReplyTimeout(std::uint16_t ms) override;
    void Close() override;
    bool Lost() const override { return lost_; }
    bool CheckLost() override;

protected:
    // Connects at once; Opened() and Error() tell how it went.
    NetworkLink(const std::string& host, std::uint16_t port, std::chrono::milliseconds connectTimeout);

    // Sends after dropping whatever came since the last exchange (a late reply is not the next
    // request's). False when the connection is closed or lost.
    bool SendFresh(const std::uint8_t* bytes, std::size_t count);
    // The next bytes into `buffer`, until `deadline`; 0 when none came (the connection being
    // lost, if so, is recorded).
    std::size_t ReceiveSome(std::uint8_t* buffer, std::size_t capacity, const Deadline& deadline);
    // When a reply to the request just sent must be whole.
    Deadline ReplyDeadline() const;

private:
    bool Usable() const { return socket_.IsOpen() && !lost_; }

    TcpSocket socket_;
    LinkError error_;
    std::chrono::milliseconds replyTimeout_{kNetworkReplyTimeoutMs};
    Deadline::Clock::time_point sentAt_{};
    bool lost_ = false;
};

}  // namespace kvb
