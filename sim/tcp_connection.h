#pragma once
// One client of a simulator's network face: the requests its bytes carry are answered after the
// device's turnaround and the lateness chosen for their registers, as on the pseudo-terminal,
// and in the order they came. The serial line's rate and the adapter's echo do not apply: a
// reply leaves whole once it is due.
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/paced_line.h"
#include "sim/wire_plan.h"

namespace kvb::sim {

class TcpConnection {
public:
    using Clock = PacedLine::Clock;

    TcpConnection(int socket, const WirePlan& wire) : socket_(socket), wire_(wire) {}
    virtual ~TcpConnection() = default;
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Its socket has bytes or has hung up; false ends the connection.
    virtual bool OnReadable() = 0;

    // When the next reply is due; none while none waits.
    std::optional<Clock::time_point> NextDue() const { return replies_.NextDue(); }
    // Sends the replies due by `now`; a client that does not take them in time or has gone loses them.
    void SendDue(Clock::time_point now);

protected:
    // `reply`, as it goes on the socket, answers `request` (RTU form) that has just come.
    void Reply(const std::vector<std::uint8_t>& request, const std::vector<std::uint8_t>& reply);

    int socket_;

private:
    const WirePlan& wire_;
    PacedLine replies_{LineSettings{}};
};

}  // namespace kvb::sim
