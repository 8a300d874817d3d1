#pragma once
// The one serial port of the program: open with a mode text, time-outs, one blocking write and
// one blocking read per exchange, close. No messages and no exceptions: results are booleans and
// byte counts, and the callers decide what the user sees.
#include <cstddef>
#include <cstdint>
#include <string>

#include "serial/line_settings.h"

namespace kvb {

constexpr std::size_t kSerialBufferSize = 128;

struct TCOM {
    bool Opened = false;
    // The device went away while open (adapter pulled); set by a failed read or write.
    bool Lost = false;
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
};

// The program's one link.
SerialLink& TheSerialLink();

// Tells whether the bytes received so far form a whole reply, so a read may end before the
// interval time-out. Must not allocate.
using ReplyCompleteTest = bool (*)(const std::uint8_t* bytes, std::size_t count);

int ComCreate(const std::string& devicePath);
bool ComOpen(const std::string& devicePath, const std::string& mode);
bool ComSetTimeouts(std::uint16_t readInterval, std::uint16_t readTotalMultiplier,
                    std::uint16_t readTotalConstant, std::uint16_t writeTotalMultiplier,
                    std::uint16_t writeTotalConstant);
void ComClose();
std::uint16_t ComWrite(const std::uint8_t* bytes, std::uint16_t length);
bool ComRead(ReplyCompleteTest complete = nullptr);
// Looks, without waiting, whether the open device has hung up or failed, and records that in
// TCOM.Lost. Lets an idle window notice a pulled adapter before the next exchange.
bool ComCheckLost();

}  // namespace kvb
