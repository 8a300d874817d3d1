#pragma once
// The map reader over a whole file in memory, shared by the stream and the opened-file readers.
#include <string_view>

#include "regmap/map_file.h"

namespace kvb {

// Reads into `map`, which the caller has emptied. Throws MapLoadError; `map` then keeps the
// nodes read before the fault.
void ReadMapBytes(RegisterMap& map, std::string_view bytes, const CalibrationNodeSeen& onCalibrationNode);

}  // namespace kvb
