#pragma once
// A recording's tick over several registers: what each register gave, and which registers a
// recording of a register or a group reads.
#include <string>
#include <vector>

#include "modbus/exchange_outcome.h"
#include "regmap/register_model.h"

namespace kvb {

// One register's share of a tick: its value text when it was read, or why it was not.
struct TickValue {
    ExchangeOutcome outcome = ExchangeOutcome::NothingSent;
    std::u16string text;  // empty unless outcome is Ok
    bool Read() const { return outcome == ExchangeOutcome::Ok; }
    bool operator==(const TickValue&) const = default;
};

// A tick: one value per recorded register, in the order they were given.
struct RecordingTick {
    std::vector<TickValue> values;
    bool AnyRead() const;
    bool AllRead() const;
};

// The registers a recording of `node` reads: the register itself, or a group's readable
// registers (read-only or read-write) in the tree's order. Empty when there are none.
std::vector<RegisterNode*> RecordedRegisters(const RegisterMap& map, RegisterNode& node);

}  // namespace kvb
