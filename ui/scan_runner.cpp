#include "ui/scan_runner.h"

namespace kvb {
namespace {

// Passes what the scan tells on as the runner's signals, emitted on the scan's thread.
class SignalObserver final : public ScanObserver {
public:
    explicit SignalObserver(ScanRunner& runner) : runner_(runner) {}

    void Probing(const ScanProgress& progress) override { emit runner_.probing(progress); }
    void Found(const ScanHit& hit) override { emit runner_.found(hit); }
    void SettingSkipped(const ScanSetting& setting, const LinkError& why) override {
        emit runner_.settingSkipped(setting, why);
    }

private:
    ScanRunner& runner_;
};

}  // namespace

ScanRunner::ScanRunner(QObject* parent) : QObject(parent) {
    // Queued: the thread is joined on the runner's own thread, once the scan has returned.
    connect(this, &ScanRunner::ended, this, &ScanRunner::Finish, Qt::QueuedConnection);
}

ScanRunner::~ScanRunner() {
    // The scan's last signals may still be queued; they die with this object.
    stop();
    if (thread_.joinable()) thread_.join();
}

bool ScanRunner::start(ScanRequest request, ScanLinkOpener opener) {
    if (running()) return false;
    thread_ = std::jthread([this, request = std::move(request), opener = std::move(opener)](std::stop_token stop) {
        SignalObserver observer(*this);
        const ScanSummary summary = RunBusScan(request, opener, observer, std::move(stop));
        emit ended(summary, QPrivateSignal());
    });
    return true;
}

void ScanRunner::stop() { thread_.request_stop(); }

void ScanRunner::Finish(const ScanSummary& summary) {
    if (thread_.joinable()) thread_.join();
    emit finished(summary);
}

}  // namespace kvb
