#pragma once
// What the bytes that came after a probe say: nothing there, a device (it answered with a value
// or an exception), or noise (a frame with a bad CRC, from another address, or one that does not
// answer the probe), which is never taken for a device.
#include <cstdint>
#include <span>

#include "modbus/frame.h"

namespace kvb {

enum class ProbeAnswer : std::uint8_t { Silence, Value, Exception, Noise };

struct ProbeVerdict {
    ProbeAnswer answer = ProbeAnswer::Silence;
    std::uint8_t exceptionCode = 0;            // Exception
    std::span<const std::uint8_t> frame;       // Value and Exception: the answering frame, CRC included

    bool Device() const { return answer == ProbeAnswer::Value || answer == ProbeAnswer::Exception; }
};

// `reply` is what came after the adapter's echo. A gateway's exceptions 0A and 0B (no path, the
// target did not answer) say that no device answered behind it: silence.
ProbeVerdict JudgeProbe(const RequestFrame& probe, std::span<const std::uint8_t> reply);

}  // namespace kvb
