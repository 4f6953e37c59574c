#pragma once
// The server's orderly end: the connections open are counted, and a stop
// takes no more, waits a grace for the open ones to end, and then gives up
// on those still open (what still waits for its lane is not begun).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velisto::shopserver {

class ServerStop {
public:
    // A connection begins and ends (from any thread).
    void opened() { ++open_; }
    void closed();

    // No more connections are taken from now on.
    void stopTaking() { stopping_ = true; }
    bool stopping() const { return stopping_; }

    // Waits at most `grace` for the open connections to end; those still open
    // then are given up. Returns how many they are.
    int awaitOpen(std::chrono::milliseconds grace);
    // Past the grace: no waiting request is begun any more.
    bool abandoned() const { return abandoned_; }

private:
    std::atomic<bool> stopping_{false};
    std::atomic<bool> abandoned_{false};
    std::atomic<int> open_{0};
    std::mutex lock_;
    std::condition_variable ended_;
};

} // namespace velisto::shopserver
