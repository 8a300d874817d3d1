#pragma once
// What a recording's tick leaves for its CSV file and its trend: a column per recorded register,
// a reading per register, and whether the tick makes a row at all.
#include <span>
#include <vector>

#include "modbus/recording_tick.h"
#include "record/reading.h"
#include "record/trend_store.h"
#include "regmap/register_model.h"

namespace kvb {

// The columns the registers head, in their order: name and address.
std::vector<RecordedRegister> RecordedColumns(std::span<RegisterNode* const> registers);

// Each register's reading in the tick: its value as a number or a text, nothing where it failed.
std::vector<Reading> TickReadings(std::span<RegisterNode* const> registers, const RecordingTick& tick);

// A tick is a row, its failed cells empty, unless the link went away in it before anything was
// read: that tick is no reading of the device, only of its going.
bool TickMakesRow(const RecordingTick& tick, bool linkLost);

}  // namespace kvb
