#pragma once
// Steps a worker thread hands to the thread a QObject lives on, run there in the order they were
// handed over. They cross under a lock of the standard library, which the thread sanitizer sees;
// only a wake-up crosses through the toolkit's event queue, whose locking it cannot see.
#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

namespace kvb {

class StepHandover : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // From any thread; steps still waiting when this object is destroyed never run.
    void Post(std::function<void()> step);

private slots:
    // Runs, on this object's thread, what has been handed over so far.
    void RunPosted();

private:
    std::mutex lock_;
    std::deque<std::function<void()>> posted_;
};

}  // namespace kvb
