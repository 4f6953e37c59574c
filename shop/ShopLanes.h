#pragma once
// The threads behind the server's lanes and the bounds of their queues: the
// typeface pictures on a few of Qt's pool threads (PictureThreads), the
// orders on the one store thread, so that numbering and the index have one
// writer, the cart pages on threads of their own, never behind an order.
// The quick lane has no threads: it is answered on the event loop.
#include "shop/Budget.h"
#include "shop/PictureThreads.h"
#include "shop/ShopHttpServer.h"
#include "shop/ShopService.h"

#include <boost/asio/thread_pool.hpp>

#include <functional>

namespace velisto::shopserver {

class ShopLanes {
public:
    explicit ShopLanes(const HttpLimits &limits);
    ShopLanes(const ShopLanes &) = delete;
    ShopLanes &operator=(const ShopLanes &) = delete;

    // A place in the lane's queue, taken when a request is handed to it and
    // left when its work is done: false when the queue is full (the
    // pictures' and the orders' queues are bounded, the carts' is not).
    bool enter(ShopLane lane);
    void leave(ShopLane lane);
    // Runs the work on the lane's threads, in turn.
    void post(ShopLane lane, std::function<void()> work);
    // Returns once all posted work has run.
    void join();

private:
    Budget *queueOf(ShopLane lane);

    PictureThreads renderThreads_;
    boost::asio::thread_pool storeThread_{1};
    boost::asio::thread_pool cartThreads_;
    Budget rendering_; // typeface requests waiting or being drawn
    Budget storing_;   // orders waiting or being stored
};

} // namespace velisto::shopserver
