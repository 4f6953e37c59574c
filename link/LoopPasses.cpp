/*
 * A zero-interval timer fires once per event-loop pass; count waits until the clock passes a
 * deadline while counting ticks, pause counts n ticks down. Only one wait runs at a time: starting
 * either clears the other's callback.
 */
#include "link/LoopPasses.h"

namespace velisto::link {

LoopPasses::LoopPasses()
{
    clock_.start();
    timer_.setInterval(0);
    timer_.callOnTimeout([this] { tick(); });
}

LoopPasses::~LoopPasses() { timer_.stop(); }

void LoopPasses::count(int ms, std::function<void(long long)> done)
{
    stop();
    counted_ = 0;
    end_ = clock_.elapsed() + ms;
    done_ = std::move(done);
    timer_.start();
}

void LoopPasses::pause(int n, std::function<void()> done)
{
    stop();
    left_ = n;
    paused_ = std::move(done);
    timer_.start();
}

void LoopPasses::stop()
{
    timer_.stop();
    done_ = nullptr;
    paused_ = nullptr;
}

void LoopPasses::tick()
{
    if (done_) {
        ++counted_;
        if (clock_.elapsed() < end_)
            return;
        // The callback is moved out and the timer stopped before calling it, so it may start a new
        // wait; a pause of 1 or less ends on the first tick.
        const auto done = std::move(done_);
        stop();
        done(counted_);
        return;
    }
    if (paused_ && --left_ > 0)
        return;
    const auto done = std::move(paused_);
    stop();
    if (done)
        done();
}

} // namespace velisto::link
