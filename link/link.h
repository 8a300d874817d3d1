#pragma once
// A link to the devices: what a session (the window, kvb10cli, a test, the benchmark) owns and
// hands to the engine. It carries one request at a time in the RTU form (slave address, PDU,
// CRC) and gives back what came in that form too, so matching and decoding do not care whether
// a serial line or a network connection lies behind it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/link_error.h"
#include "link/read_watch.h"

namespace kvb {

// Whether the adapter sends every request back to the master before the reply (common on
// RS-485); learnt from the exchanges, forgotten when the link is opened again. A network link
// never echoes: Absent.
enum class LocalEcho : std::uint8_t { Unknown, Present, Absent };

class Link {
public:
    virtual ~Link() = default;

    virtual bool Opened() const = 0;
    // Why the last open (or SetReplyTimeout) failed; kind None after success.
    virtual const LinkError& Error() const = 0;

    // Sends one request in the RTU form; the bytes that went out (0 when none did, the link
    // being closed or lost, or the request too long).
    virtual std::size_t Send(std::span<const std::uint8_t> request) = 0;
    // Waits for the reply to the request just sent, within the link's time-outs; `watch` may end
    // the wait early on a whole reply or set an echo aside. Everything received, in the RTU form;
    // valid until the next Send or Receive. Empty when nothing came or the link was lost.
    virtual std::span<const std::uint8_t> Receive(ReadWatch& watch) = 0;
    // The exchange just ended without a valid reply, whose request expected
    // `expectedReplyLength` bytes: a late reply must not pass for the next request's (serial:
    // wait for a quiet line before the next request; network: drop stale bytes).
    virtual void AfterFailedExchange(std::size_t expectedReplyLength) = 0;

    // The most bytes one Receive can give back, the echo included: a reply that would not fit
    // is cut short. Any RTU frame fits unless a link says otherwise.
    virtual std::size_t ReceiveCapacity() const { return 256; }

    // What the exchanges have shown of the adapter's echo; the engine records what it learns.
    virtual LocalEcho Echo() const = 0;
    virtual void SetEcho(LocalEcho echo) = 0;

    // How long a device may take to begin its reply; the link adds what its medium needs.
    // False (with Error) when the link is not open or has failed.
    virtual bool SetReplyTimeout(std::uint16_t ms) = 0;

    virtual void Close() = 0;
    // The device or the connection has gone while open (adapter pulled, connection dropped);
    // set by a failed exchange.
    virtual bool Lost() const = 0;
    // Looks, without waiting, whether the device or connection has gone; records it in Lost.
    virtual bool CheckLost() = 0;

protected:
    Link() = default;
    Link(const Link&) = default;
    Link& operator=(const Link&) = default;
};

}  // namespace kvb
