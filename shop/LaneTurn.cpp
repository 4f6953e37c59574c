#include "shop/LaneTurn.h"

#include "shop/ReplyWriter.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <memory>
#include <vector>

#include <poll.h>

namespace velisto::shopserver {

namespace asio = boost::asio;

namespace {

ShopReply handle(ShopService &service, const ShopRequest &r)
{
    try {
        return service.handle(r);
    } catch (const std::exception &e) {
        ShopReply failed = plainText(500, "the request could not be answered");
        failed.cause = QString::fromLocal8Bit(e.what());
        return failed;
    }
}

// Reads (and drops) what the client sends after its request, until the
// connection ends (the client has gone) or is closed.
class PeerWatch : public std::enable_shared_from_this<PeerWatch> {
public:
    explicit PeerWatch(Connection c) : c_(std::move(c)) {}

    void more()
    {
        c_->stream.async_read_some(asio::buffer(bytes_), [self = shared_from_this()](boost::system::error_code ec,
                                                                                     std::size_t) {
            if (ec)
                return self->c_->state.ended();
            self->more();
        });
    }

private:
    const Connection c_;
    std::vector<char> bytes_ = std::vector<char>(512);
};

// Whether the client has ended the connection: as the watch has seen, or
// as the socket says (a picture's or an order's turn may come before the
// watch has read the end: under load the event loop gets to it late).
// Only while the request waits for its lane, when nothing closes the socket.
bool peerHasGone(HttpConnection &c)
{
    if (c.state.gone())
        return true;
    pollfd peer{c.stream.socket().native_handle(), POLLRDHUP, 0};
    return ::poll(&peer, 1, 0) > 0 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void dropGone(const Connection &c, ShopLane lane)
{
    c->logRequest(499, 0,
                  lane == ShopLane::Store ? QStringLiteral("the client went away before its order's turn; not stored")
                                          : QStringLiteral("the client went away before its answer"));
    c->close();
}

// A picture past the queue is refused when its client may ask again, not
// at once: clients that ask again at once would keep the event loop
// answering refusals and take the drawing threads' time. Meanwhile the
// connection only waits (within the whole-request deadline).
void refusePictureLater(const Connection &c)
{
    auto delay = std::make_shared<asio::steady_timer>(c->stream.get_executor());
    delay->expires_after(c->serving.limits.pictureRefusalDelay);
    delay->async_wait([c, delay](boost::system::error_code) { answer(c, busy(*c)); });
}

} // namespace

void takeLane(const Connection &c, ShopRequest r, std::string acceptEncoding)
{
    HttpServing &serving = c->serving;
    const bool head = c->state.head();
    const ShopLane lane = laneOf(r);
    if (lane == ShopLane::Quick)
        return answer(c, wireReply(handle(serving.service, r), acceptEncoding, head));
    // Pictures and orders wait in bounded queues.
    if (!serving.lanes.enter(lane)) {
        if (lane == ShopLane::Typeface)
            return refusePictureLater(c);
        return answer(c, busy(*c), QStringLiteral("orders waiting past %1").arg(serving.limits.storeQueue));
    }
    auto work = [c, r = std::move(r), acceptEncoding = std::move(acceptEncoding), head, lane]() mutable {
        if (c->serving.stop.abandoned()) // the server has stopped waiting for it
            return;
        std::shared_ptr<WireReply> wire;
        // A client that has gone gets no picture drawn and no order stored.
        if (!((lane == ShopLane::Typeface || lane == ShopLane::Store) && peerHasGone(*c)))
            wire = wireReply(handle(c->serving.service, r), acceptEncoding, head);
        r = {};
        c->body.release();
        c->serving.lanes.leave(lane);
        asio::post(c->stream.get_executor(), [c, wire = std::move(wire), lane] {
            if (!wire)
                return dropGone(c, lane);
            answer(c, wire);
        });
    };
    // While the request waits for its lane, the connection is watched: its
    // end means the client has gone.
    c->stream.expires_never();
    std::make_shared<PeerWatch>(c)->more();
    serving.lanes.post(lane, std::move(work));
}

} // namespace velisto::shopserver
