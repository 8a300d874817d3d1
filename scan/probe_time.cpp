/*
 * Adds the wire times of the request and its expected reply, at the setting's line parameters, to
 * the reply time-out; a setting that is not on a line gets the time-out alone.
 */
#include "scan/probe_time.h"

#include "modbus/reply_match.h"
#include "serial/line_timing.h"

namespace kvb {

std::chrono::nanoseconds ProbeTime(const ScanSetting& setting, const RequestFrame& probe, std::uint16_t replyTimeoutMs) {
    const std::chrono::nanoseconds replyTimeout = std::chrono::milliseconds(replyTimeoutMs);
    if (!setting.OnLine()) return replyTimeout;
    const LineSettings line = LineOf(setting);
    return WireTime(line, probe.FrameLength) + WireTime(line, ExpectedReplyLength(probe)) + replyTimeout;
}

}  // namespace kvb
