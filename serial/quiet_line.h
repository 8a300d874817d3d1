#pragma once
// The wait for a quiet line that ComWrite makes after an exchange without a valid reply.
#include "serial/serial_link.h"

namespace kvb {

// Drops what arrives until the line has been silent for a frame gap after the last byte; when
// nothing arrives, until QuietBound (at least one frame gap). Never past that point however
// long bytes keep coming. Marks the link lost when the device has gone.
void AwaitQuietLine(SerialLink& link);

}  // namespace kvb
