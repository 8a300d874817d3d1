#pragma once
// The simulator's loop: read the line, cut requests, answer them at the wire's pace, inject the
// planned faults, until a stop signal arrives.
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "sim/faults.h"
#include "sim/modbus_responder.h"
#include "sim/paced_line.h"
#include "sim/request_framer.h"
#include "sim/wire_plan.h"

namespace kvb::sim {

class RequestServer {
public:
    RequestServer(int lineDescriptor, ModbusResponder& responder, const FaultPlan& faults, const WirePlan& wire);

    // Returns once a stop signal arrived. Throws std::system_error when the line fails for good.
    void Run();

private:
    // Waits for the line, the next byte due out, or the silence that ends a cut request; returns
    // what ppoll returns.
    int Wait(pollfd& watch);
    PacedLine::Clock::time_point SilenceEnd() const;
    void Receive();
    // The master's port is set to the device's rate (or the device keeps none): only then does
    // the device make out what crosses the line.
    bool HearsMaster() const;
    // Answers the whole requests received so far; `requestEnd` is when the last one was over on the line.
    void AnswerPending(PacedLine::Clock::time_point requestEnd);
    // Sleeps `ms`, cut short by a stop signal.
    void Pause(int ms);
    void Send(const std::vector<std::uint8_t>& bytes);

    int line_;
    ModbusResponder& responder_;
    const WirePlan& wire_;
    FaultCounter counter_;
    RequestFramer framer_;
    PacedLine paced_;
    PacedLine::Clock::time_point lastArrival_{};
};

}  // namespace kvb::sim
