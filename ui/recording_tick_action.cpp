/*
 * Builds the closure the engine runs each tick. It finds the recorded paths in the engine's map,
 * stamps the tick time, reads all nodes in one call and leaves a row in the shared report when
 * TickMakesRow allows it.
 */
#include "ui/recording_tick_action.h"

#include "record/tick_readings.h"

namespace kvb {

namespace {

// The first failed read decides the outcome. A tick with no values counts as NothingSent.
ExchangeOutcome TickOutcome(const RecordingTick& tick) {
    for (const TickValue& value : tick.values)
        if (!value.Read()) return value.outcome;
    return tick.values.empty() ? ExchangeOutcome::NothingSent : ExchangeOutcome::Ok;
}

}  // namespace

EngineAction RecordingTickAction(std::vector<NodePath> registers, RecordingClock clock,
                                 std::shared_ptr<TickReport> report) {
    return [registers = std::move(registers), clock, report](ModbusMaster& master, const RegisterMap& map,
                                                              const ExchangeOptions& options) {
        std::vector<RegisterNode*> nodes;
        for (const NodePath& path : registers)
            if (RegisterNode* node = NodeAtPath(map, path)) nodes.push_back(node);
        // If any path is missing from the map, nothing is read and the report is left as it was,
        // so that tick adds no row.
        if (nodes.size() != registers.size()) return ExchangeOutcome::NothingSent;
        report->time = clock.Now();
        const RecordingTick tick = master.ReadRecordingTick(nodes, options);
        const Link* link = master.CurrentLink();
        if (TickMakesRow(tick, link == nullptr || link->Lost())) report->row = TickReadings(nodes, tick);
        return TickOutcome(tick);
    };
}

}  // namespace kvb
