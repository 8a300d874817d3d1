#pragma once
// How long a probe may take: the line needs the request's and the reply's wire time, and the
// device is given the reply time-out to begin its reply; nothing more is waited for. It is what
// a scan's time left counts with, and the bound the tests hold a scan to.
#include <chrono>
#include <cstdint>

#include "modbus/frame.h"
#include "scan/scan_setting.h"

namespace kvb {

// The longest wait for one probe at `setting` (on a network link: the reply time-out alone).
std::chrono::nanoseconds ProbeTime(const ScanSetting& setting, const RequestFrame& probe, std::uint16_t replyTimeoutMs);

}  // namespace kvb
