#pragma once
// The threads that draw the typeface pictures: a few threads of Qt's global
// thread pool, taking the pictures in the order they were posted.
//
// Why that pool: Qt 6.4's raster engine hands every fill of more than 96
// spans to Qt's global thread pool in pieces and waits for them, unless the
// painting thread is one of that pool's own. A glyph's fill is a few hundred
// short spans, so a picture drawn on any other thread spends several times
// its drawing in waking threads and waiting for them; drawn on a thread of
// the pool, each fill runs where it is drawn.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace velisto::shopserver {

class PictureThreads {
public:
    // At most `threads` pictures are drawn at once. The pool keeps threads
    // beyond them for Qt's own pieces of work from other threads (image
    // conversions, fills), which never wait behind a queue of pictures.
    explicit PictureThreads(int threads);
    ~PictureThreads();
    PictureThreads(const PictureThreads &) = delete;
    PictureThreads &operator=(const PictureThreads &) = delete;

    void post(std::function<void()> work);
    // Returns once everything posted has run.
    void join();

private:
    void drain();

    const int threads_;
    std::mutex lock_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> queue_;
    int running_ = 0; // threads of the pool taking work from the queue
};

} // namespace velisto::shopserver
