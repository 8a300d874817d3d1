/*
 * Post queues a step under the mutex and then a queued RunPosted call; RunPosted empties the deque
 * on this object's thread.
 */
#include "ui/step_handover.h"

namespace kvb {

void StepHandover::Post(std::function<void()> step) {
    {
        const std::lock_guard lock(lock_);
        posted_.push_back(std::move(step));
    }
    QMetaObject::invokeMethod(this, "RunPosted", Qt::QueuedConnection);
}

void StepHandover::RunPosted() {
    for (;;) {
        std::function<void()> step;
        {
            const std::lock_guard lock(lock_);
            if (posted_.empty()) return;
            step = std::move(posted_.front());
            posted_.pop_front();
        }
        // The step runs unlocked, so it may call Post again.
        step();
    }
}

}  // namespace kvb
