#pragma once
// The engine's working state: the current register, the log record, whether a group walk runs and
// what blocks the device took. Only the thread that runs the engine touches it.
#include <cstdint>
#include <string>

#include "modbus/block_plan.h"
#include "regmap/register_model.h"

namespace kvb {

struct TRslt {
    std::uint8_t Ok = 0;
    std::u16string ResultText;
    std::u16string ErrorText;
};

struct TLog {
    std::u16string TxHex;
    std::u16string RxHex;
    std::u16string RegAddress;
    std::u16string RegName;
    std::u16string RegValue;
    std::u16string TimeStamp;
    std::u16string StatusText;
    std::u16string Separator;
};

struct WorkState {
    TRslt Rslt;
    TLog Log;
    RegisterNode* CurNode = nullptr;
    RegisterDescriptor* CurDesc = nullptr;
    bool GroupRead = false;
    std::u16string WrittenText;
    std::u16string DiagSubFunction;
    std::u16string DiagData;
    // The largest block of registers the device took, for group walks in blocks.
    LearntBlockLimit LearntBlocks;

    // The node the next action on "the current register" works on.
    void MakeCurrent(RegisterNode& node) {
        CurNode = &node;
        CurDesc = &node.descriptor;
    }

    // Before the map is replaced: no reference, and no group walk, may outlive its node; what
    // was learnt of blocks through the old map's registers no longer holds.
    void DropNodeReferences() {
        LearntBlocks.Forget();
        GroupRead = false;
        CurNode = nullptr;
        CurDesc = nullptr;
    }
};

}  // namespace kvb
