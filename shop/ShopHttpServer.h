#pragma once
// The shop's HTTP side: Boost.Beast over Asio on 127.0.0.1. One event loop
// (on a thread or two) accepts, reads and writes every connection, each
// connection on a strand of its own; each complete request
// goes to the shop service in its lane (ShopLane): the typeface pictures on
// a few rendering threads, the orders on the one store thread, the cart
// pages on threads of their own, the rest at once on the event loop. No
// client can hold the others: a request has a whole-request deadline from
// its connection's accept, and its request line and header fields are
// bounded as well as its body. Pictures and orders wait in bounded queues;
// a picture is not drawn and an order not stored for a client that has gone.
// The answers not yet taken by their clients are bounded in bytes.
#include "shop/ShopService.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace velisto::shopserver {

struct HttpLimits {
    // The request line and the header fields together, and their number.
    std::uint32_t headerBytes = 64 * 1024;
    std::size_t headerFields = 100;
    // The request body: an order for the largest raster (520 x 520) is about
    // 274 KB form-encoded.
    std::uint64_t bodyBytes = 1 << 20;
    // From the connection's accept to the request's last byte.
    std::chrono::milliseconds requestDeadline{10000};
    // For the answer to be taken by the client.
    std::chrono::milliseconds replyDeadline{10000};
    // After a refusal sent before the request was read whole, what the client
    // still sends is read and dropped for this long (at most lingerBytes), so
    // that it sees the refusal rather than a reset connection.
    std::chrono::milliseconds lingerTime{2000};
    std::uint64_t lingerBytes = 4 << 20;
    int listenBacklog = 512;
    // Threads of the event loop (each connection keeps to one strand), of
    // the typeface rendering and of the cart pages.
    int loopThreads = 4;
    int renderThreads = 2;
    int cartThreads = 2;
    // Typeface pictures waiting or being drawn; past it a request is refused
    // with 503 and a Retry-After of retryAfterSeconds, the refusal sent
    // pictureRefusalDelay after the request came.
    int renderQueue = 64;
    int retryAfterSeconds = 1;
    // Orders waiting or being stored; past it an order is refused at once
    // with 503 as a picture is. An order is stored only for a client still
    // connected when its turn comes.
    int storeQueue = 64;
    // Bytes of request bodies held at once, from their head until their
    // answer (a chunked body counts as bodyBytes); a body past it is refused
    // before it is read, with 503 and a Retry-After of retryAfterSeconds.
    std::uint64_t heldBodyBytes = 64 << 20;
    std::chrono::milliseconds pictureRefusalDelay{1000};
    // Bytes of answers held for clients that have not taken them yet; an
    // answer past it is replaced by a short 503.
    std::uint64_t heldReplyBytes = 64 << 20;
    // On a stop (SIGTERM, SIGINT), how long the requests in hand may take.
    std::chrono::milliseconds stopGrace{10000};
};

class ShopHttpServer {
public:
    using LogLine = std::function<void(const QString &)>;
    ShopHttpServer(ShopService &service, HttpLimits limits, LogLine log);
    ~ShopHttpServer();
    ShopHttpServer(const ShopHttpServer &) = delete;
    ShopHttpServer &operator=(const ShopHttpServer &) = delete;

    // Listens on 127.0.0.1:port (0: a free port); the port, or 0 when it
    // cannot, and then `failure` (when given) says why.
    quint16 listen(quint16 port, QString *failure = nullptr);
    // Serves on the calling thread (and loopThreads - 1 more) until stop()
    // or shutdown().
    void run();
    void stop();
    // The orderly end: takes no more connections, lets the ones open end
    // (their requests answered, orders stored and confirmed) for at most
    // `grace`, then ends run(). Returns how many were still open then (and
    // were closed unanswered). Called from a thread other than run()'s.
    int shutdown(std::chrono::milliseconds grace);

    struct Impl; // the event loop, the lanes and the connections

private:
    std::unique_ptr<Impl> d;
};

} // namespace velisto::shopserver
