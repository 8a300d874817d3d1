#pragma once
// What only the window remembers of the work: the current register, whether a group walk runs,
// whether a recording runs, the recorded register and its period, and the register just written, each shown in its own colour in
// the tree. The marks are persistent indexes of the tree model, so a replaced map takes them along.
#include <QPersistentModelIndex>

#include "regmap/register_model.h"

namespace kvb {

struct WindowState {
    // The node the next action on "the current register" works on, and the one whose descriptor
    // the last read left current (after a group walk, the last register read).
    QPersistentModelIndex CurNode;
    QPersistentModelIndex CurDesc;
    // A walk the user started by double-clicking a group: clicks do not move the current register
    // until it ends. The engine keeps its own, on the worker's thread.
    bool GroupRead = false;
    bool Recording = false;
    QPersistentModelIndex RecNode;
    int RecPeriod = 1000;
    QPersistentModelIndex WrittenNode;
};

// The node a mark stands on; none when it stands on nothing, or its map has been replaced.
inline RegisterNode* MarkedNode(const QPersistentModelIndex& mark) {
    return mark.isValid() ? static_cast<RegisterNode*>(mark.internalPointer()) : nullptr;
}

}  // namespace kvb
