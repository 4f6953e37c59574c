#pragma once
// Passes of the event loop, the session's unit of waiting: the wait
// calibration counts how many pass in a stretch of time, and a job pauses
// that many (scaled) between its lines. Each tick is one pass.
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

namespace velisto::link {

class LoopPasses {
public:
    LoopPasses();
    ~LoopPasses();
    LoopPasses(const LoopPasses &) = delete;
    LoopPasses &operator=(const LoopPasses &) = delete;

    // Counts the passes of ms milliseconds, then calls done with the count.
    void count(int ms, std::function<void(long long passes)> done);
    // Lets n passes go by, then calls done.
    void pause(int n, std::function<void()> done);
    void stop();
    bool running() const { return timer_.isActive(); }

private:
    void tick();

    QTimer timer_;
    QElapsedTimer clock_;
    long long counted_ = 0;
    qint64 end_ = 0;
    int left_ = 0;
    std::function<void(long long)> done_;
    std::function<void()> paused_;
};

} // namespace velisto::link
