/*
 * Runs register-map engine actions on a thread of their own and hands their results back to the
 * window's thread. Callers queue jobs with Connect, Disconnect, ReplaceMap, Run and CheckLost.
 * RunJobs runs the jobs one by one in order, and after each job posts JobEnded, which emits idle
 * when no job is left. The nested Host turns the engine's callbacks into posted signals. Stop
 * requests are counted in stopEpoch_: each action compares the count from when it was queued with
 * the current count.
 */
#include "ui/line_worker.h"

#include "connect/open_link.h"
#include "regmap/errors.h"
#include "serial/serial_link.h"

namespace kvb {

namespace {

QString ToQString(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

// What the engine produces, posted to the window's thread as it comes.
class LineWorker::Host final : public ExchangeHost {
public:
    explicit Host(LineWorker& worker) : w_(worker) {}

    void AppendLogLine(const std::u16string& line) override {
        // The text is converted on the worker thread and captured by value, so the posted step
        // does not refer to engine state.
        w_.Post([w = &w_, text = ToQString(line)] { emit w->logLine(text); });
    }
    void SetValueText(const std::u16string& text) override {
        w_.Post([w = &w_, value = ToQString(text)] { emit w->valueText(value); });
    }
    void RestartHighlightTimer() override {
        w_.Post([w = &w_] { emit w->highlight(); });
    }
    void AddCalibrationValue(const std::u16string& value) override {
        w_.Post([w = &w_, text = ToQString(value)] { emit w->calibrationValue(text); });
    }
    void RegisterChanged(const RegisterNode& node) override {
        // Each update carries generation_, which tells the receiver which map the path belongs to.
        RegisterUpdate update{w_.generation_, PathOf(node), node.descriptor.Value, OptionChecksOf(node)};
        w_.Post([w = &w_, update = std::move(update)] { emit w->registerUpdated(update); });
    }
    void ReadStarting(const RegisterNode& node) override {
        RegisterChanged(node);
        walked = walked || w_.master_.State().GroupRead;
        lastRead = node.descriptor.Name;
        const std::size_t siblings = node.parent != nullptr ? node.parent->children.size() : w_.map_.TopLevel().size();
        // The row is given 1-based: the third of five siblings is reported as 3 of 5. Top-level
        // registers count the map's top level as their siblings.
        ReadProgress progress{w_.generation_, PathOf(node), node.descriptor.Name, static_cast<int>(node.row) + 1,
                              static_cast<int>(siblings), w_.master_.State().GroupRead};
        w_.Post([w = &w_, progress = std::move(progress)] { emit w->readStarting(progress); });
    }
    // An action queued at count 3 sees a stop once StopWalk has raised the count to 4. Finish has
    // the same effect through closing_.
    bool StopRequested() override { return w_.closing_ || w_.stopEpoch_.load() != startEpoch; }
    void BeginTreeUpdate() override {}
    void EndTreeUpdate() override {}

    // The stop count when the running action was asked for, and whether it walked a group.
    unsigned startEpoch = 0;
    bool walked = false;
    // The register the action read last, if it read one.
    std::u16string lastRead;

private:
    LineWorker& w_;
};

LineWorker::LineWorker(QObject* parent)
    : QObject(parent), host_(std::make_unique<Host>(*this)), master_(map_, *host_, nullptr) {
    // The thread starts last, after the host and the master have been built.
    thread_ = std::thread([this] { RunJobs(); });
}

LineWorker::~LineWorker() {
    // Finish makes the running action see a stop; interrupt_ is raised after that.
    Finish();
    interrupt_.Raise();
    {
        const std::lock_guard lock(jobsLock_);
        // ending_ is set under the lock so the waiting thread cannot miss it. Any jobs still
        // queued are dropped.
        ending_ = true;
    }
    jobsWaiting_.notify_one();
    thread_.join();
    // The master lets go of the link only after the thread has ended, so no job can still be using
    // it.
    master_.UseLink(nullptr);
}

void LineWorker::RunJobs() {
    const InterruptibleWaits cutShortAtTheEnd(interrupt_);
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(jobsLock_);
            jobsWaiting_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
            if (ending_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // After Finish, jobs are skipped, but JobEnded is still posted for them. This keeps
        // pending_ equal to the number of queued jobs.
        if (!closing_) job();
        Post([this] { JobEnded(); });
    }
}

void LineWorker::Queue(std::function<void()> job) {
    // The count is raised before the job can run, so idle cannot be emitted between queuing and
    // running.
    ++pending_;
    {
        const std::lock_guard lock(jobsLock_);
        jobs_.push_back(std::move(job));
    }
    jobsWaiting_.notify_one();
}

void LineWorker::Post(std::function<void()> step) { handover_.Post(std::move(step)); }

void LineWorker::JobEnded() {
    if (--pending_ == 0) emit idle();
}

void LineWorker::Connect(LinkRequest request, std::function<void(bool, const LinkError&)> done) {
    Queue([this, request = std::move(request), done = std::move(done)] {
        // The master drops its pointer before the old link is destroyed, so it never holds a
        // dangling one.
        master_.UseLink(nullptr);
        link_.reset();
        LinkOpening opening = OpenLink(request.port, request.mode, request.replyTimeoutMs);
        link_ = std::move(opening.link);
        master_.UseLink(link_.get());
        Post([done, opened = link_ != nullptr, error = opening.error] { done(opened, error); });
    });
}

void LineWorker::Disconnect(std::function<void()> closed) {
    Queue([this, closed = std::move(closed)] {
        master_.UseLink(nullptr);
        link_.reset();
        if (closed) Post(closed);
    });
}

void LineWorker::ReplaceMap(std::unique_ptr<RegisterMap> map, unsigned generation) {
    // The worker's copy must not be shared: the unique_ptr travels inside a copyable job.
    std::shared_ptr<RegisterMap> handed(std::move(map));
    Queue([this, handed, generation] {
        // The references held in the state point into the old contents, so they are dropped before
        // the copy overwrites them.
        master_.State().DropNodeReferences();
        CopyRegisterMap(*handed, map_);
        generation_ = generation;
    });
}

void LineWorker::Run(EngineAction action, const ExchangeOptions& options, CurrentRegister current,
                     std::function<void(const ActionResult&)> done) {
    const unsigned epoch = stopEpoch_.load();
    Queue([this, action = std::move(action), options, current = std::move(current), epoch, done = std::move(done)] {
        RunAction(action, options, current, epoch, done);
    });
}

void LineWorker::ApplyCurrent(const CurrentRegister& current) {
    WorkState& state = master_.State();
    state.CurNode = current.node ? NodeAtPath(map_, *current.node) : nullptr;
    RegisterNode* desc = current.desc ? NodeAtPath(map_, *current.desc) : nullptr;
    state.CurDesc = desc != nullptr ? &desc->descriptor : nullptr;
    if (state.CurNode == nullptr) return;
    state.CurNode->descriptor.Value = current.value;
    SetOptionChecks(*state.CurNode, current.optionChecks);
}

void LineWorker::RunAction(const EngineAction& action, const ExchangeOptions& options, const CurrentRegister& current,
                           unsigned stopEpoch, const std::function<void(const ActionResult&)>& done) {
    ApplyCurrent(current);
    host_->startEpoch = stopEpoch;
    host_->walked = false;
    host_->lastRead.clear();
    ActionResult result;
    try {
        result.outcome = action(master_, map_, options);
    } catch (const ActionRefused& e) {
        result.refusal = QString::fromUtf8(e.what());
    }
    const WorkState& state = master_.State();
    // A stop is reported only for a group walk that was asked to stop and still has a current
    // register.
    result.stopped = host_->walked && host_->StopRequested() && state.CurNode != nullptr;
    result.generation = generation_;
    result.curNode = PathOrNone(state.CurNode);
    result.curDesc = PathOfDescriptor(map_, state.CurDesc);
    result.lastRegister = host_->lastRead;
    // Whatever the action was, it may have found the device gone: that is told first.
    ReportLost();
    Post([done, result = std::move(result)] { done(result); });
}

void LineWorker::ReportLost() {
    if (link_ == nullptr || !link_->Lost()) return;
    // The link's type is read before the link is destroyed.
    const bool serial = dynamic_cast<const SerialLink*>(link_.get()) != nullptr;
    master_.UseLink(nullptr);
    link_.reset();
    Post([this, serial] { emit linkLost(serial); });
}

void LineWorker::CheckLost() {
    Queue([this] {
        // Only an opened link is probed; ReportLost still reports a link already marked lost.
        if (link_ != nullptr && link_->Opened()) link_->CheckLost();
        ReportLost();
    });
}

void LineWorker::StopWalk() { ++stopEpoch_; }

void LineWorker::Finish() {
    closing_ = true;
    ++stopEpoch_;
}

}  // namespace kvb
