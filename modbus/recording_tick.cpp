// A recording's tick over several registers: the group walk's block reads over runs of siblings,
// each register's value or failure kept, and one log line for the whole tick.
#include "modbus/recording_tick.h"

#include <algorithm>

#include "modbus/cleared_on_exit.h"
#include "modbus/exchange.h"
#include "modbus/log_lines.h"
#include "modbus/request_builders.h"

namespace kvb {

namespace {

// A device that let this many exchanges in a row go unanswered is taken as gone for the tick.
constexpr unsigned kSilencesEndingATick = 3;

TickValue ValueOf(const RegisterNode& node, ExchangeOutcome outcome) {
    return {outcome, outcome == ExchangeOutcome::Ok ? node.descriptor.Value : std::u16string()};
}

// How many of `registers`, from the first on, follow one another among their siblings.
unsigned SiblingRun(const RegisterMap& map, std::span<RegisterNode* const> registers) {
    unsigned run = 1;
    while (run < registers.size() && map.NextSibling(*registers[run - 1]) == registers[run]) ++run;
    return run;
}

}  // namespace

bool RecordingTick::AnyRead() const {
    return std::any_of(values.begin(), values.end(), [](const TickValue& value) { return value.Read(); });
}

bool RecordingTick::AllRead() const {
    return std::all_of(values.begin(), values.end(), [](const TickValue& value) { return value.Read(); });
}

std::vector<RegisterNode*> RecordedRegisters(const RegisterMap& map, RegisterNode& node) {
    if (NodeAccess(&node) != kAccessGroup) return {&node};
    std::vector<RegisterNode*> registers;
    for (RegisterNode* child = RegisterMap::FirstChild(node); child != nullptr; child = map.NextSibling(*child))
        if (NodeAccess(child) > kAccessGroup) registers.push_back(child);
    return registers;
}

RecordingTick ModbusMaster::ReadRecordingTick(std::span<RegisterNode* const> registers,
                                              const ExchangeOptions& options) {
    RecordingTick tick;
    if (registers.size() == 1) {
        tick.values.push_back(ValueOf(*registers.front(), ReadNode(registers.front(), options)));
        return tick;
    }
    if (registers.empty()) return tick;
    // A slave text that does not convert ends the tick before anything changes.
    frame_.Bytes[0] = SlaveAddressOf(options.slaveText);
    options_ = options;
    {
        tickRunning_ = true;
        const ClearedOnExit tickEnd(tickRunning_);
        silentInRow_ = 0;
        for (std::size_t i = 0; i < registers.size();) {
            const BlockRead read = ReadTickRun(registers.subspan(i));
            for (unsigned k = 0; k < read.registers; ++k) tick.values.push_back(ValueOf(*registers[i + k], read.outcome));
            i += read.registers;
        }
    }
    std::vector<std::u16string> texts;
    for (const TickValue& value : tick.values) texts.push_back(value.text);
    host_.AppendLogLine(RecordingTickLine(LogFormatSettings{}.TimeText(LocalTimeNow()), texts));
    return tick;
}

ModbusMaster::BlockRead ModbusMaster::ReadTickRun(std::span<RegisterNode* const> run) {
    RegisterNode& first = *run.front();
    if (TickGivesUp()) {
        const bool lost = !Connected() || link_->Lost();
        return {lost ? ExchangeOutcome::NotConnected : ExchangeOutcome::NoReply, 1};
    }
    state_.CurNode = &first;
    const unsigned siblings = SiblingRun(map_, run);
    if (options_.blockReads && siblings > 1) return ReadBlockFrom(first, siblings);
    return {ReadOneRegister(first), 1};
}

bool ModbusMaster::TickGivesUp() const {
    return silentInRow_ >= kSilencesEndingATick || !Connected() || link_->Lost();
}

}  // namespace kvb
