#pragma once
// What only the window remembers of the work: whether a recording runs, the recorded register and
// its period, and the register just written, each shown in its own colour in the tree.
#include "regmap/register_model.h"

namespace kvb {

struct WindowState {
    bool Recording = false;
    RegisterNode* RecNode = nullptr;
    int RecPeriod = 1000;
    RegisterNode* WrittenNode = nullptr;

    // Before the map is replaced: no mark may outlive its node.
    void DropNodeReferences() {
        RecNode = nullptr;
        WrittenNode = nullptr;
    }
};

}  // namespace kvb
