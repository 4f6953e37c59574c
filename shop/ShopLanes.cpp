/*
 * Maps each ShopLane to its threads and to a Budget bounding its queue. Typeface goes to the
 * picture threads and rendering_, and Cart to the cart pool with no bound. Store goes to the one
 * store thread and storing_, and any other lane posted also goes to that thread. A caller takes a
 * place with enter() before post() and gives it back with leave().
 */
#include "shop/ShopLanes.h"

#include <boost/asio/post.hpp>

#include <algorithm>

namespace velisto::shopserver {

namespace {

// Negative queue limits count as 0 places.
std::uint64_t places(int queue) { return std::uint64_t(std::max(0, queue)); }

} // namespace

ShopLanes::ShopLanes(const HttpLimits &limits)
    : renderThreads_(limits.renderThreads), cartThreads_(std::size_t(std::max(1, limits.cartThreads))),
      rendering_(places(limits.renderQueue)), storing_(places(limits.storeQueue))
{
}

Budget *ShopLanes::queueOf(ShopLane lane)
{
    if (lane == ShopLane::Typeface)
        return &rendering_;
    if (lane == ShopLane::Store)
        return &storing_;
    return nullptr;
}

bool ShopLanes::enter(ShopLane lane)
{
    Budget *queue = queueOf(lane);
    // Lanes without a Budget (Cart, Quick) are always admitted.
    return !queue || queue->take(1);
}

void ShopLanes::leave(ShopLane lane)
{
    if (Budget *queue = queueOf(lane))
        queue->give(1);
}

void ShopLanes::post(ShopLane lane, std::function<void()> work)
{
    if (lane == ShopLane::Typeface)
        renderThreads_.post(std::move(work));
    else if (lane == ShopLane::Cart)
        boost::asio::post(cartThreads_, std::move(work));
    else
        boost::asio::post(storeThread_, std::move(work));
}

void ShopLanes::join()
{
    renderThreads_.join();
    storeThread_.join();
    cartThreads_.join();
}

} // namespace velisto::shopserver
