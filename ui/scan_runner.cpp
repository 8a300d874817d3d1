#include "ui/scan_runner.h"

namespace kvb {
namespace {

// Hands what the scan tells on to the runner's thread, where it becomes the runner's signals.
class SignalObserver final : public ScanObserver {
public:
    SignalObserver(ScanRunner& runner, StepHandover& handover) : runner_(runner), handover_(handover) {}

    void Probing(const ScanProgress& progress) override {
        handover_.Post([r = &runner_, progress] { emit r->probing(progress); });
    }
    void Found(const ScanHit& hit) override {
        handover_.Post([r = &runner_, hit] { emit r->found(hit); });
    }
    void SettingSkipped(const ScanSetting& setting, const LinkError& why) override {
        handover_.Post([r = &runner_, setting, why] { emit r->settingSkipped(setting, why); });
    }

private:
    ScanRunner& runner_;
    StepHandover& handover_;
};

}  // namespace

ScanRunner::ScanRunner(QObject* parent) : QObject(parent) {}

ScanRunner::~ScanRunner() {
    // The scan's last reports may still wait in the handover; they die with this object.
    stop();
    if (thread_.joinable()) thread_.join();
}

bool ScanRunner::start(ScanRequest request, ScanLinkOpener opener) {
    if (running()) return false;
    thread_ = std::jthread([this, request = std::move(request), opener = std::move(opener)](std::stop_token stop) {
        SignalObserver observer(*this, handover_);
        const ScanSummary summary = RunBusScan(request, opener, observer, std::move(stop));
        // The thread is joined on the runner's own thread, once the scan has returned.
        handover_.Post([this, summary] { Finish(summary); });
    });
    return true;
}

void ScanRunner::stop() { thread_.request_stop(); }

void ScanRunner::Finish(const ScanSummary& summary) {
    if (thread_.joinable()) thread_.join();
    emit finished(summary);
}

}  // namespace kvb
