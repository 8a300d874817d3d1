#pragma once
// The thread that owns the open link and runs the engine on it: every connect (the name's lookup
// included), exchange and quiet-line wait happens there, so the window's thread never waits for
// the line. Jobs run one at a time, in the order they were given. The engine works on the
// worker's own copy of the register map; what it produces comes back as signals, emitted on the
// window's thread in the order it was produced, and only the window applies it to its map.
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/link.h"
#include "modbus/exchange.h"
#include "regmap/node_path.h"
#include "serial/wait_interrupt.h"
#include "ui/engine_action.h"
#include "ui/step_handover.h"

namespace kvb {

// What a connect opens: the port text, the serial mode text and the reply time-out (none: the
// link kind's default).
struct LinkRequest {
    std::string port;
    std::string mode;
    std::optional<std::uint16_t> replyTimeoutMs;
};

// A register's value and its options' check marks, as the engine left them in its copy.
struct RegisterUpdate {
    unsigned generation = 0;
    NodePath path;
    std::u16string value;
    std::vector<std::uint8_t> optionChecks;
};

// The register whose read begins: in a group walk, its place among the group's registers.
struct ReadProgress {
    unsigned generation = 0;
    NodePath path;
    std::u16string name;
    int position = 1;
    int count = 1;
    bool walk = false;
};

class LineWorker : public QObject {
    Q_OBJECT
public:
    explicit LineWorker(QObject* parent = nullptr);
    // Drops the jobs not begun, cuts short a wait on the line, and waits for the thread.
    ~LineWorker() override;
    LineWorker(const LineWorker&) = delete;
    LineWorker& operator=(const LineWorker&) = delete;

    // Each of these queues a job; `done` runs on the window's thread once the job is over.
    // Closes the open link, then opens the one asked for.
    void Connect(LinkRequest request, std::function<void(bool opened, const LinkError& error)> done);
    // `closed` (when given) runs on the window's thread once the link is closed.
    void Disconnect(std::function<void()> closed = {});
    // The engine's copy of the map becomes `map` (the worker takes it); `generation` names it in
    // the updates and results that follow.
    void ReplaceMap(std::unique_ptr<RegisterMap> map, unsigned generation);
    void Run(EngineAction action, const ExchangeOptions& options, CurrentRegister current,
             std::function<void(const ActionResult&)> done);
    // Looks, without waiting on the line, whether the device or connection has gone.
    void CheckLost();

    // A group walk running or queued now ends before its next request.
    void StopWalk();
    // At close: jobs not begun are dropped and a walk ends before its next request.
    void Finish();
    // Jobs queued or running.
    bool Busy() const { return pending_ > 0; }
    // For tests, while the worker is idle: the link it holds open.
    Link* CurrentLink() const { return link_.get(); }

signals:
    void logLine(const QString& line);
    void valueText(const QString& text);
    void highlight();
    void calibrationValue(const QString& value);
    void registerUpdated(const RegisterUpdate& update);
    void readStarting(const ReadProgress& progress);
    // The link went away during an exchange or a look; it is closed. `serial`: it was a serial port.
    void linkLost(bool serial);
    // The last queued job has ended.
    void idle();

private:
    class Host;

    // Runs `job` on the worker's thread after the jobs before it.
    void Queue(std::function<void()> job);
    // Runs `step` on the window's thread after what the worker posted before.
    void Post(std::function<void()> step);
    // The worker's thread: the jobs, one at a time, until the end.
    void RunJobs();
    void JobEnded();
    void RunAction(const EngineAction& action, const ExchangeOptions& options, const CurrentRegister& current,
                   unsigned stopEpoch, const std::function<void(const ActionResult&)>& done);
    void ApplyCurrent(const CurrentRegister& current);
    void ReportLost();

    // Raised at the end: the worker's waits on the line end at once.
    WaitInterrupt interrupt_;
    std::unique_ptr<Host> host_;
    // Jobs for the worker under this lock; steps for the window through handover_.
    std::mutex jobsLock_;
    std::condition_variable jobsWaiting_;
    std::deque<std::function<void()>> jobs_;
    bool ending_ = false;
    StepHandover handover_;
    // Touched on the worker's thread only (and by the destructor once the thread has ended).
    std::unique_ptr<Link> link_;
    RegisterMap map_;
    ModbusMaster master_;
    unsigned generation_ = 0;
    // Raised by StopWalk: a walk started before it stops.
    std::atomic<unsigned> stopEpoch_{0};
    std::atomic<bool> closing_{false};
    // The window's thread only.
    int pending_ = 0;
    // Last: it starts once everything it uses stands.
    std::thread thread_;
};

}  // namespace kvb
