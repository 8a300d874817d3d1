#pragma once
// A serial port as a link: open with a mode text, time-outs, one blocking write and one blocking
// read per exchange, close. No messages and no exceptions: results are booleans and byte counts,
// and the callers decide what the user sees. Nothing is allocated per exchange.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "link/link.h"
#include "serial/deadline.h"
#include "serial/line_settings.h"

namespace kvb {

constexpr std::size_t kSerialBufferSize = 128;

struct TCOM {
    bool Opened = false;
    // The device went away while open (adapter pulled); set by a failed read or write.
    bool Lost = false;
    LocalEcho Echo = LocalEcho::Unknown;
    std::uint32_t BytesWritten = 0;
    std::uint32_t BytesRead = 0;
    std::string PortPath;
    std::string Mode;
    // Why the last Open or SetTimeouts failed; kind None after success.
    LinkError Error;
};

// Milliseconds, with the meaning of the platform these time-outs come from (see SetTimeouts).
struct SerialTimeouts {
    std::uint32_t ReadIntervalTimeout = 0;
    std::uint32_t ReadTotalTimeoutMultiplier = 0;
    std::uint32_t ReadTotalTimeoutConstant = 0;
    std::uint32_t WriteTotalTimeoutMultiplier = 0;
    std::uint32_t WriteTotalTimeoutConstant = 0;
};

// Opens a terminal device for exclusive use, no settings applied: its descriptor, or -1.
int ComCreate(const std::string& devicePath);

class SerialLink final : public Link {
public:
    SerialLink() = default;
    ~SerialLink() override { Close(); }
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    // Closes what was open, then opens `devicePath` with the line settings of `mode`; whatever
    // was learnt of the previous line is forgotten.
    bool Open(const std::string& devicePath, const std::string& mode);
    bool SetTimeouts(const SerialTimeouts& timeouts);
    // Before it sends, waits for a quiet line when RequireQuiet asked for one.
    std::uint16_t Write(const std::uint8_t* bytes, std::uint16_t length);
    // The total time-out counts from when the request has left the line and makes room for the
    // wire time of the reply `watch` expects; `watch` may end the read early or set an echo aside.
    bool Read(ReadWatch* watch = nullptr);
    // The exchange just ended without a valid reply: a late reply may still come. The next
    // request goes out only once the line has been silent for 3.5 characters (at least 2 ms),
    // bytes that come meanwhile being dropped; the wait lasts at most one more read total
    // time-out (with the wire time of `expectedReplyLength` bytes) from now, and is cut short
    // once a late reply is over.
    void RequireQuiet(std::size_t expectedReplyLength);

    bool Opened() const override { return com_.Opened; }
    const LinkError& Error() const override { return com_.Error; }
    std::size_t Send(std::span<const std::uint8_t> request) override;
    std::span<const std::uint8_t> Receive(ReadWatch& watch) override;
    void AfterFailedExchange(std::size_t expectedReplyLength) override { RequireQuiet(expectedReplyLength); }
    std::size_t ReceiveCapacity() const override { return kSerialBufferSize; }
    LocalEcho Echo() const override { return com_.Echo; }
    void SetEcho(LocalEcho echo) override { com_.Echo = echo; }
    // The time-outs that fit the line's rate (TimeoutsForLine).
    bool SetReplyTimeout(std::uint16_t ms) override;
    void Close() override;
    bool Lost() const override { return com_.Lost; }
    // Lets an idle window notice a pulled adapter before the next exchange.
    bool CheckLost() override;

    const TCOM& Com() const { return com_; }
    int Handle() const { return handle_; }
    const LineSettings& Line() const { return line_; }
    const SerialTimeouts& Timeouts() const { return timeouts_; }
    // The reply buffer (zeroed by every write) and the copy of the last request.
    std::span<std::uint8_t, kSerialBufferSize> ReplyBuffer() { return reply_; }
    std::span<const std::uint8_t, kSerialBufferSize> ReplyBuffer() const { return reply_; }
    std::span<const std::uint8_t, kSerialBufferSize> SentBuffer() const { return txBuffer_; }

private:
    bool LoseReply();
    void AwaitQuietLine();

    TCOM com_;
    int handle_ = -1;
    LineSettings line_;
    SerialTimeouts timeouts_;
    std::uint8_t reply_[kSerialBufferSize] = {};
    std::uint8_t txBuffer_[kSerialBufferSize] = {};
    // When the last request will have left the line at its rate; a read's time-outs count from here.
    Deadline::Clock::time_point lineFreeAt_{};
    // The last exchange got no valid reply: the next write first waits for a quiet line, at
    // most until quietBound_ (RequireQuiet).
    bool quietNeeded_ = false;
    Deadline quietBound_ = Deadline::Never();
};

}  // namespace kvb
