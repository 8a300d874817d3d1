#pragma once
// Runs a bus scan on a thread of its own, so that the thread it was started from stays free. What
// the scan reports comes back, in order, as signals emitted on the thread the runner lives on;
// stop() ends the scan before its next probe, and the destructor stops it and waits for the thread.
#include <QObject>

#include <stop_token>
#include <thread>

#include "scan/bus_scan.h"
#include "ui/step_handover.h"

namespace kvb {

class ScanRunner : public QObject {
    Q_OBJECT
public:
    explicit ScanRunner(QObject* parent = nullptr);
    ~ScanRunner() override;
    ScanRunner(const ScanRunner&) = delete;
    ScanRunner& operator=(const ScanRunner&) = delete;

    // False while a scan is under way (one at a time). The opener is called on the scan's thread.
    bool start(ScanRequest request, ScanLinkOpener opener);
    // Asks the scan to end before its next probe; finished() follows.
    void stop();
    // From start() until finished() has been delivered.
    bool running() const { return thread_.joinable(); }

signals:
    void probing(const kvb::ScanProgress& progress);
    void found(const kvb::ScanHit& hit);
    void settingSkipped(const kvb::ScanSetting& setting, const kvb::LinkError& why);
    // The thread has ended (and is joined) when this arrives.
    void finished(const kvb::ScanSummary& summary);

private:
    void Finish(const ScanSummary& summary);

    // The scan's reports, from its thread to the runner's.
    StepHandover handover_;
    std::jthread thread_;
};

}  // namespace kvb
