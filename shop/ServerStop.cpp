#include "shop/ServerStop.h"

namespace velisto::shopserver {

void ServerStop::closed()
{
    if (--open_ == 0) {
        const std::lock_guard<std::mutex> guard(lock_);
        ended_.notify_all();
    }
}

int ServerStop::awaitOpen(std::chrono::milliseconds grace)
{
    std::unique_lock<std::mutex> lock(lock_);
    ended_.wait_for(lock, grace, [this] { return open_ == 0; });
    const int open = open_;
    // What still waits for a lane is not begun; what is under way ends
    // (an order being stored is stored), unanswered.
    if (open > 0)
        abandoned_ = true;
    return open;
}

} // namespace velisto::shopserver
