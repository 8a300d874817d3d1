#pragma once
// A recording's tick as an engine action: every recorded register read at once on the worker's
// thread, and what the tick leaves for the CSV file and the trend handed back to the window.
#include <memory>
#include <optional>
#include <vector>

#include "record/reading.h"
#include "record/tick_time.h"
#include "regmap/node_path.h"
#include "ui/engine_action.h"

namespace kvb {

struct TickReport {
    // When the tick began, before its first request.
    TickTime time;
    // A reading per recorded register; none when the tick makes no row (the link went away
    // before anything was read, or the registers are not in the map the engine holds).
    std::optional<std::vector<Reading>> row;
};

// Reads the registers at `registers` as one tick of the recording timed by `clock`; the tick's
// outcome is its first failed read's, else Ok. The report is filled on the worker's thread and
// read by the window once the action has ended (the worker hands its end over under a lock).
EngineAction RecordingTickAction(std::vector<NodePath> registers, RecordingClock clock,
                                 std::shared_ptr<TickReport> report);

}  // namespace kvb
