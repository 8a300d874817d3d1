#pragma once
// Putting line settings on an open terminal device.
#include "serial/line_settings.h"

namespace kvb {

// Raw mode with the receiver on and modem lines ignored, no flow control, the rate and the
// character frame of `settings`. False when the device took none or only part of it.
bool ApplyLineSettings(int fd, const LineSettings& settings);

}  // namespace kvb
