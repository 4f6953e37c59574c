/*
 * Runs posted work in post order on at most threads_ drainers taken from Qt's global pool. Each
 * drainer takes work from the shared queue until the queue is empty, then leaves. post starts a
 * new drainer only while fewer than threads_ are running. join waits under the same lock until
 * running_ is zero and the queue is empty.
 */
#include "shop/PictureThreads.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace velisto::shopserver {

PictureThreads::PictureThreads(int threads) : threads_(std::max(1, threads))
{
    QThreadPool *pool = QThreadPool::globalInstance();
    // The pool is only ever grown, so threads_ drainers still leave idealThreadCount threads free
    // for other pool work.
    pool->setMaxThreadCount(std::max(pool->maxThreadCount(), threads_ + QThread::idealThreadCount()));
}

PictureThreads::~PictureThreads() { join(); }

void PictureThreads::post(std::function<void()> work)
{
    {
        const std::lock_guard<std::mutex> guard(lock_);
        queue_.push_back(std::move(work));
        if (running_ >= threads_)
            return; // a running thread takes it in turn
        ++running_;
    }
    // Below Qt's own pieces of work, which the pool starts first.
    QThreadPool::globalInstance()->start([this] { drain(); }, -1);
}

void PictureThreads::drain()
{
    for (;;) {
        std::function<void()> work;
        {
            const std::lock_guard<std::mutex> guard(lock_);
            if (queue_.empty()) {
                --running_;
                idle_.notify_all();
                return;
            }
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
    }
}

void PictureThreads::join()
{
    std::unique_lock<std::mutex> guard(lock_);
    idle_.wait(guard, [this] { return running_ == 0 && queue_.empty(); });
}

} // namespace velisto::shopserver
