#pragma once
// The bus scan: for each line setting of the plan, in its order, one probe to every address,
// each waiting only as long as the line and the reply time-out need. What answered comes back
// as it is found, with progress before every probe; a stop request ends the scan before the
// next probe. Runs on the caller's thread; the observer is called on it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "link/link.h"
#include "scan/probe_verdict.h"
#include "scan/scan_probe.h"
#include "scan/scan_setting.h"
#include "serial/line_timing.h"

namespace kvb {

struct ScanRequest {
    std::vector<ScanSetting> plan;        // tried in this order (OrderedScanPlan)
    std::vector<std::uint8_t> addresses;  // probed in this order at every setting
    ScanProbe probe;
    // The reply time-out the opener sets on the links; the time left counts with it.
    std::uint16_t replyTimeoutMs = kDefaultReplyTimeoutMs;
    bool stopAtFirst = false;  // end at the first device found
};

// A device, or noise at a setting; never silence.
struct ScanHit {
    ScanSetting setting;
    std::uint8_t address = 0;
    ProbeAnswer answer = ProbeAnswer::Silence;  // Value, Exception or Noise
    std::string value;                          // Value: as the register's type shows it (UTF-8)
    std::uint8_t exceptionCode = 0;             // Exception
    std::string received;                       // what came, as "$" and hexadecimal digits
    // From the request going out to the end of the reply.
    std::chrono::microseconds replyTime{0};

    bool Device() const { return answer == ProbeAnswer::Value || answer == ProbeAnswer::Exception; }
};

struct ScanProgress {
    std::size_t settingIndex = 0;  // of the plan, from 0
    std::size_t settingCount = 0;
    ScanSetting setting;
    std::uint8_t address = 0;  // probed next
    std::size_t probesDone = 0;
    std::size_t probesTotal = 0;
    std::chrono::milliseconds elapsed{0};
    // At most: every probe left waits its full time (ProbeTime).
    std::chrono::milliseconds left{0};
};

class ScanObserver {
public:
    virtual void Probing(const ScanProgress& /*progress*/) {}
    virtual void Found(const ScanHit& /*hit*/) {}
    // The link did not open at `setting` (a rate the adapter refuses, a port that is gone); the
    // scan goes on with the next setting.
    virtual void SettingSkipped(const ScanSetting& /*setting*/, const LinkError& /*why*/) {}

protected:
    ~ScanObserver() = default;
};

// Opens the link at `setting` with the request's reply time-out; null with `why` when it cannot.
using ScanLinkOpener = std::function<std::unique_ptr<Link>(const ScanSetting& setting, LinkError& why)>;

enum class ScanEnd : std::uint8_t { Done, FirstFound, Stopped, LinkLost };

struct ScanSummary {
    ScanEnd end = ScanEnd::Done;
    std::vector<ScanHit> hits;  // in the order found
    std::size_t probesSent = 0;
    std::size_t settingsOpened = 0;
    LinkError lastOpenError;  // why the last setting that did not open failed
    std::chrono::milliseconds elapsed{0};

    std::size_t DeviceCount() const;
};

ScanSummary RunBusScan(const ScanRequest& request, const ScanLinkOpener& open, ScanObserver& observer,
                       std::stop_token stop);

}  // namespace kvb
