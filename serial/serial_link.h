#pragma once
// The one serial port of the program: open with a mode text, time-outs, one blocking write and
// one blocking read per exchange, close. No messages and no exceptions: results are booleans and
// byte counts, and the callers decide what the user sees.
#include <cstddef>
#include <cstdint>
#include <string>

#include "serial/deadline.h"
#include "serial/line_settings.h"
#include "link/read_watch.h"

namespace kvb {

constexpr std::size_t kSerialBufferSize = 128;

// Whether the adapter sends every request back to the master before the reply (common on
// RS-485); learnt from the exchanges, forgotten when the port is opened again.
enum class LocalEcho : std::uint8_t { Unknown, Present, Absent };

struct TCOM {
    bool Opened = false;
    // The device went away while open (adapter pulled); set by a failed read or write.
    bool Lost = false;
    LocalEcho Echo = LocalEcho::Unknown;
    std::uint32_t BytesWritten = 0;
    std::uint32_t BytesRead = 0;
    std::string PortPath;
    std::string Mode;
    // Why the last ComOpen or ComSetTimeouts failed, in the user's words; empty after success.
    std::string OpenError;
};

// Milliseconds, with the meaning of the platform these time-outs come from (see ComSetTimeouts).
struct SerialTimeouts {
    std::uint32_t ReadIntervalTimeout = 0;
    std::uint32_t ReadTotalTimeoutMultiplier = 0;
    std::uint32_t ReadTotalTimeoutConstant = 0;
    std::uint32_t WriteTotalTimeoutMultiplier = 0;
    std::uint32_t WriteTotalTimeoutConstant = 0;
};

struct SerialLink {
    TCOM Com;
    int Handle = -1;
    LineSettings Dcb;
    SerialTimeouts Timeouts;
    std::uint8_t Reply[kSerialBufferSize] = {};  // the reply buffer (ResponseFrame)
    std::uint8_t TxBuffer[kSerialBufferSize] = {};
    // When the last request will have left the line at its rate; a read's time-outs count from here.
    Deadline::Clock::time_point LineFreeAt{};
    // The last exchange got no valid reply: the next write first waits for a quiet line, at
    // most until QuietBound (ComRequireQuiet).
    bool QuietNeeded = false;
    Deadline QuietBound = Deadline::Never();
};

// The program's one link.
SerialLink& TheSerialLink();

int ComCreate(const std::string& devicePath);
bool ComOpen(const std::string& devicePath, const std::string& mode);
bool ComSetTimeouts(std::uint16_t readInterval, std::uint16_t readTotalMultiplier,
                    std::uint16_t readTotalConstant, std::uint16_t writeTotalMultiplier,
                    std::uint16_t writeTotalConstant);
void ComClose();
// Before it sends, waits for a quiet line when ComRequireQuiet asked for one.
std::uint16_t ComWrite(const std::uint8_t* bytes, std::uint16_t length);
// The total time-out counts from when the request has left the line and makes room for the wire
// time of the reply `watch` expects; `watch` may end the read early or set an echo aside.
bool ComRead(ReadWatch* watch = nullptr);
// The exchange just ended without a valid reply: a late reply may still come. The next request
// goes out only once the line has been silent for 3.5 characters (at least 2 ms), bytes that come
// meanwhile being dropped; the wait lasts at most one more read total time-out (with the wire
// time of `expectedReplyLength` bytes) from now, and is cut short once a late reply is over.
void ComRequireQuiet(std::size_t expectedReplyLength);
// Looks, without waiting, whether the open device has hung up or failed, and records that in
// TCOM.Lost. Lets an idle window notice a pulled adapter before the next exchange.
bool ComCheckLost();

}  // namespace kvb
