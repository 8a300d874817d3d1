#pragma once
// The simulator's loop: read the line, cut requests, answer them, inject the planned faults,
// until a stop signal arrives.
#include "sim/faults.h"
#include "sim/modbus_responder.h"
#include "sim/request_framer.h"

namespace kvb::sim {

class RequestServer {
public:
    RequestServer(int lineDescriptor, ModbusResponder& responder, const FaultPlan& faults);

    // Returns once a stop signal arrived. Throws std::system_error when the line fails for good.
    void Run();

private:
    void AnswerPending();
    // Sleeps `ms`, cut short by a stop signal; returns false then.
    bool Pause(int ms);
    void Send(const std::vector<std::uint8_t>& reply);

    int line_;
    ModbusResponder& responder_;
    const FaultPlan& faults_;
    FaultCounter counter_;
    RequestFramer framer_;
};

}  // namespace kvb::sim
