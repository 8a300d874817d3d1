#pragma once
// Answers one framed request as the simulated device: reads and writes of the register store go
// through libmodbus's modbus_reply; diagnostics and the checks libmodbus would answer badly
// (addresses the map lacks, inconsistent counts, injected failures) are answered here.
#include <modbus.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "sim/faults.h"
#include "sim/register_store.h"

namespace kvb::sim {

class ModbusResponder {
public:
    // Throws std::system_error when libmodbus or the reply pipe cannot be set up.
    // `slaves`: the bus addresses it answers at, all with the registers of `store`.
    ModbusResponder(RegisterStore& store, const std::set<std::uint8_t>& slaves, const FaultPlan& faults);
    ~ModbusResponder();
    ModbusResponder(const ModbusResponder&) = delete;
    ModbusResponder& operator=(const ModbusResponder&) = delete;

    // Meant for this device: one of its addresses or a broadcast (address 0).
    bool Addressed(const std::vector<std::uint8_t>& request) const;

    // `request` is a whole request (function 3, 6, 8 or 16) whose CRC passed. The reply with its
    // CRC, or nothing (a broadcast is carried out but never answered). The serial line and the
    // network clients may ask at once, from their own threads.
    std::vector<std::uint8_t> Answer(const std::vector<std::uint8_t>& request);

private:
    std::vector<std::uint8_t> Diagnostics(const std::vector<std::uint8_t>& request) const;
    std::vector<std::uint8_t> RegisterAccess(const std::vector<std::uint8_t>& request);
    std::vector<std::uint8_t> ReplyFromLibrary(const std::vector<std::uint8_t>& request);

    RegisterStore& store_;
    const std::set<std::uint8_t>& slaves_;
    const FaultPlan& faults_;
    modbus_t* context_ = nullptr;
    // modbus_reply sends to the context's descriptor: a pipe, so that the reply can be delayed,
    // dropped or damaged before it goes on the line.
    int replyPipe_[2] = {-1, -1};
    std::mutex answering_;
};

}  // namespace kvb::sim
