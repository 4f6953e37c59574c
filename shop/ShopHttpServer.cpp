#include "shop/ShopHttpServer.h"

#include "shop/HeadLines.h"
#include "shop/PictureThreads.h"
#include "shop/WireAnswer.h"

#include <QDateTime>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>

#include <poll.h>
#include <system_error>
#include <optional>
#include <thread>
#include <vector>

namespace velisto::shopserver {

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

QString fromStd(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Whether an accept error (a system error number) is a shortage of
// descriptors or memory, which lasts until connections close.
bool isShortage(int code) { return code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM; }

QString systemText(int code) { return QString::fromStdString(std::generic_category().message(code)); }

} // namespace

struct ShopHttpServer::Impl {
    ShopService &service;
    HttpLimits limits;
    LogLine log;
    PictureThreads renderThreads;
    asio::thread_pool storeThread{1};
    asio::thread_pool cartThreads;
    // Typeface requests waiting or being drawn.
    std::atomic<int> rendering{0};
    // Orders waiting or being stored.
    std::atomic<int> storing{0};
    // Bytes of request bodies being read or held until their answer.
    std::atomic<std::uint64_t> heldBodies{0};
    // Bytes of answers being written, not yet taken by their clients.
    std::atomic<std::uint64_t> heldBytes{0};
    // On the accept strand: whether accepting is held up by a shortage.
    bool shortage = false;
    // Stopping: no more connections are taken (set once, by shutdown()).
    std::atomic<bool> stopping{false};
    // Past the stop's grace: no waiting request is begun any more.
    std::atomic<bool> abandoned{false};
    // Connections open (their sessions alive); shutdown() waits for none.
    std::atomic<int> sessions{0};
    std::mutex sessionsLock;
    std::condition_variable sessionsEnded;
    // The event loop comes after all that a connection counts on: the
    // connections still open at the end go with the loop's handlers, and
    // their ends give back their budgets and count themselves out.
    asio::io_context loop;
    // The acceptor, its retry timer and stop() keep to one strand.
    asio::strand<asio::io_context::executor_type> acceptStrand = asio::make_strand(loop);
    tcp::acceptor acceptor{acceptStrand};
    asio::steady_timer acceptRetry{acceptStrand};

    Impl(ShopService &s, HttpLimits l, LogLine lg)
        : service(s), limits(l), log(std::move(lg)), renderThreads(l.renderThreads),
          cartThreads(std::size_t(std::max(1, l.cartThreads)))
    {
    }

    void accept();
    void acceptLater();
    // One line per answered request: time, client, method, target as it came
    // (percent escapes and all), status, the shop's body size.
    // A failed request's cause follows.
    void logRequest(const std::string &client, std::string_view method, std::string_view target, int status,
                    qint64 bodySize, const QString &cause = {}) const
    {
        log(QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + QLatin1Char(' ') + fromStd(client)
            + QLatin1Char(' ') + (method.empty() ? QStringLiteral("-") : fromStd(method)) + QLatin1Char(' ')
            + (target.empty() ? QStringLiteral("-") : fromStd(target)) + QLatin1Char(' ')
            + QString::number(status) + QLatin1Char(' ') + QString::number(bodySize)
            + (cause.isEmpty() ? QString() : QLatin1Char(' ') + cause));
    }
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, ShopHttpServer::Impl &server)
        : stream_(std::move(socket)), server_(server), refusalDelay_(stream_.get_executor())
    {
        ++server_.sessions;
    }
    ~Session()
    {
        releaseBody();
        if (--server_.sessions == 0) {
            const std::lock_guard<std::mutex> guard(server_.sessionsLock);
            server_.sessionsEnded.notify_all();
        }
    }

    void start()
    {
        boost::system::error_code ec;
        const auto peer = stream_.socket().remote_endpoint(ec);
        client_ = ec ? std::string("-") : peer.address().to_string();
        // The deadline of the whole request runs from here.
        stream_.expires_after(server_.limits.requestDeadline);
        parser_.header_limit(server_.limits.headerBytes);
        parser_.body_limit(server_.limits.bodyBytes);
        readHead();
    }

private:
    std::string_view received() const
    {
        const auto seen = buffer_.cdata();
        return {static_cast<const char *>(seen.data()), seen.size()};
    }

    // The head's lines are looked at as they come, before the parser reads
    // them: the parser would take a folded line.
    void readHead()
    {
        switch (headLines_.read(received())) {
        case HeadLines::Verdict::Folded:
            head_ = received().substr(0, 5) == "HEAD ";
            return refuse(400, "a header line begins with white space (obs-fold)");
        case HeadLines::Verdict::Whole:
            return parseHead();
        case HeadLines::Verdict::Incomplete:
            break;
        }
        // Past the bound the parser says so.
        if (buffer_.size() >= server_.limits.headerBytes)
            return parseHead();
        stream_.async_read_some(buffer_.prepare(16 * 1024), [self = shared_from_this()](boost::system::error_code ec,
                                                                                       std::size_t n) {
            self->buffer_.commit(n);
            if (ec == beast::error::timeout)
                return self->failed(ec);
            if (ec) // the parser reads the end (or the failure) again and tells it apart
                return self->buffer_.size() == 0 ? self->close() : self->parseHead();
            self->readHead();
        });
    }

    void parseHead()
    {
        http::async_read_header(stream_, buffer_, parser_,
                                beast::bind_front_handler(&Session::onHeader, shared_from_this()));
    }

    void onHeader(boost::system::error_code ec, std::size_t)
    {
        if (ec)
            return failed(ec);
        const auto &req = parser_.get();
        method_ = std::string(req.method_string());
        target_ = std::string(req.target());
        head_ = req.method() == http::verb::head;
        if (std::size_t(std::distance(req.begin(), req.end())) > server_.limits.headerFields)
            return refuse(431, "request header too large");
        // A transfer coding frames only an HTTP/1.1 body: an HTTP/1.0 request
        // with one is framed wrongly, whatever it says.
        if (req.version() < 11 && req.count(http::field::transfer_encoding) > 0)
            return refuse(400, "Transfer-Encoding in an HTTP/1.0 request");
        // An HTTP/1.1 request names its host, once.
        const std::size_t hosts = req.count(http::field::host);
        if (hosts > 1 || (hosts == 0 && req.version() >= 11))
            return refuse(400, "one Host field is needed");
        // A body's length is either declared or chunked, the chunked coding
        // last and once; the shop decodes no other coding.
        if (req.count(http::field::transfer_encoding) > 0) {
            const auto codings = transferCodings(req.base());
            if (!parser_.chunked() || codings.empty() || codings.back() != "chunked"
                || std::count(codings.begin(), codings.end(), "chunked") != 1)
                return refuse(400, "the last transfer coding must be chunked");
            if (codings.size() > 1)
                return refuse(501, "only the chunked transfer coding is understood");
        }
        if (parser_.is_done())
            return dispatch();
        // The bodies held at once share one budget (a chunked one counts as
        // the largest body may be): past it a body is refused before it is read.
        const std::uint64_t body = parser_.content_length().value_or(server_.limits.bodyBytes);
        if (server_.heldBodies.fetch_add(body) + body > server_.limits.heldBodyBytes) {
            server_.heldBodies -= body;
            return answer(busy(), true,
                          QStringLiteral("bodies held past %1 bytes").arg(server_.limits.heldBodyBytes));
        }
        bodyHeld_ = body;
        if (beast::iequals(req[http::field::expect], "100-continue")) {
            auto go = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
            http::async_write(stream_, *go, [self = shared_from_this(), go](boost::system::error_code e, std::size_t) {
                if (e)
                    return self->close();
                self->readBody();
            });
            return;
        }
        readBody();
    }

    void readBody()
    {
        http::async_read(stream_, buffer_, parser_, beast::bind_front_handler(&Session::onBody, shared_from_this()));
    }

    void onBody(boost::system::error_code ec, std::size_t)
    {
        if (ec)
            return failed(ec);
        dispatch();
    }

    void failed(boost::system::error_code ec)
    {
        // A request the parser refused is still a HEAD when its request line
        // (parsed, or still in the buffer) says so: its refusal carries no
        // body either.
        if (!parser_.get().method_string().empty())
            head_ = parser_.get().method() == http::verb::head;
        else
            head_ = received().substr(0, 5) == "HEAD ";
        if (ec == http::error::header_limit)
            return refuse(431, "request header too large");
        if (ec == http::error::body_limit)
            return refuse(413, "request body too large");
        if (ec == beast::error::timeout) {
            // The stream has closed the connection: past the deadline there is
            // nothing more to say.
            server_.logRequest(client_, method_, target_, 408, 0);
            return;
        }
        // The client went away before a request (or half way through one).
        if (ec == http::error::end_of_stream || ec.category() != http::make_error_code(http::error::bad_target).category())
            return close();
        if (ec == http::error::partial_message)
            return refuse(400, "incomplete request");
        refuse(400, "bad request");
    }

    void dispatch()
    {
        auto &req = parser_.get();
        ShopRequest r;
        r.method = QByteArray::fromStdString(method_);
        const QByteArray target = QByteArray::fromStdString(target_);
        const qsizetype question = target.indexOf('?');
        r.path = question < 0 ? target : target.left(question);
        if (r.path.startsWith('/'))
            r.path.remove(0, 1);
        r.query = question < 0 ? QByteArray() : target.mid(question + 1);
        const auto field = [&](http::field f) {
            const auto v = req[f];
            return QByteArray(v.data(), qsizetype(v.size()));
        };
        r.contentType = field(http::field::content_type);
        r.cookie = field(http::field::cookie);
        r.body = QByteArray::fromStdString(req.body());
        // What the parser and the reads held goes now; the copy is the body held.
        std::string().swap(req.body());
        buffer_.clear();
        buffer_.shrink_to_fit();
        const std::string acceptEncoding(req[http::field::accept_encoding]);
        const bool head = head_;

        const ShopLane lane = laneOf(r);
        if (lane == ShopLane::Quick)
            return answer(wireReply(handle(r), acceptEncoding, head), false);
        if (lane == ShopLane::Typeface) {
            if (server_.rendering.fetch_add(1) >= server_.limits.renderQueue) {
                --server_.rendering;
                return refusePictureLater();
            }
        }
        // Orders wait for the one store thread in a bounded queue too.
        if (lane == ShopLane::Store && server_.storing.fetch_add(1) >= server_.limits.storeQueue) {
            --server_.storing;
            return answer(busy(), false,
                          QStringLiteral("orders waiting past %1").arg(server_.limits.storeQueue));
        }
        auto work = [self = shared_from_this(), r = std::move(r), acceptEncoding, head, lane]() mutable {
            if (self->server_.abandoned) // the server has stopped waiting for it
                return;
            std::shared_ptr<WireReply> wire;
            // A client that has gone gets no picture drawn and no order stored.
            if (!((lane == ShopLane::Typeface || lane == ShopLane::Store) && self->peerHasGone()))
                wire = wireReply(self->handle(r), acceptEncoding, head);
            r = {};
            self->releaseBody();
            if (lane == ShopLane::Typeface)
                --self->server_.rendering;
            if (lane == ShopLane::Store)
                --self->server_.storing;
            asio::post(self->stream_.get_executor(), [self, wire = std::move(wire), lane] {
                if (!wire)
                    return self->dropGone(lane);
                self->answer(wire, false);
            });
        };
        // While the request waits for its lane, the connection is watched:
        // its end means the client has gone.
        stream_.expires_never();
        watchPeer();
        if (lane == ShopLane::Typeface)
            server_.renderThreads.post(std::move(work));
        else if (lane == ShopLane::Cart)
            asio::post(server_.cartThreads, std::move(work));
        else
            asio::post(server_.storeThread, std::move(work));
    }

    // Reads (and drops) what the client sends after its request, until the
    // connection ends or is closed.
    void watchPeer()
    {
        watch_.resize(512);
        stream_.async_read_some(asio::buffer(watch_), [self = shared_from_this()](boost::system::error_code ec,
                                                                                  std::size_t) {
            if (ec) {
                self->gone_ = true;
                return;
            }
            self->watchPeer();
        });
    }

    // Whether the client has ended the connection: as the watch has seen, or
    // as the socket says (a picture's or an order's turn may come before the
    // watch has read the end: under load the event loop gets to it late).
    // Only while the request waits for its lane, when nothing
    // closes the socket.
    bool peerHasGone()
    {
        if (gone_)
            return true;
        pollfd peer{stream_.socket().native_handle(), POLLRDHUP, 0};
        return ::poll(&peer, 1, 0) > 0 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }

    void dropGone(ShopLane lane)
    {
        server_.logRequest(client_, method_, target_, 499, 0,
                           lane == ShopLane::Store ? QStringLiteral("the client went away before its order's turn; not stored")
                                                   : QStringLiteral("the client went away before its answer"));
        close();
    }

    // A picture past the queue is refused when its client may ask again, not
    // at once: clients that ask again at once would keep the event loop
    // answering refusals and take the drawing threads' time. Meanwhile the
    // connection only waits (within the whole-request deadline).
    void refusePictureLater()
    {
        refusalDelay_.expires_after(server_.limits.pictureRefusalDelay);
        refusalDelay_.async_wait([self = shared_from_this()](boost::system::error_code) {
            self->answer(self->busy(), false);
        });
    }

    // The refusal of a server that has too much in hand: 503, when to ask
    // again, and the busy text.
    std::shared_ptr<WireReply> busy() const
    {
        static const QString text = QStringLiteral("混み合っています。しばらくしてからもう一度お試しください。");
        ShopReply reply{503, "text/plain; charset=utf-8", text.toUtf8() + '\n', {}, {}};
        reply.headers.append(
            qMakePair(QByteArray("Retry-After"), QByteArray::number(server_.limits.retryAfterSeconds)));
        return wireReply(reply, {}, head_);
    }

    ShopReply handle(const ShopRequest &r) const
    {
        try {
            return server_.service.handle(r);
        } catch (const std::exception &e) {
            ShopReply failed = plainText(500, "the request could not be answered");
            failed.cause = QString::fromLocal8Bit(e.what());
            return failed;
        }
    }

    // A refusal the server gives itself, before the request was read whole.
    void refuse(int status, const char *text)
    {
        answer(wireReply(plainText(status, text), {}, head_), true);
    }

    void answer(std::shared_ptr<WireReply> wire, bool linger, const QString &cause = {})
    {
        releaseBody(); // whatever the answer, the body is done with
        // What waits for slow clients is bounded: past the bound the answer
        // gives way to a short refusal.
        const std::uint64_t bytes = wire->response.body().size();
        if (server_.heldBytes.fetch_add(bytes) + bytes > server_.limits.heldReplyBytes) {
            server_.heldBytes -= bytes;
            if (wire->response.result_int() != 503)
                return answer(busy(), linger,
                              QStringLiteral("answers held for clients past %1 bytes").arg(server_.limits.heldReplyBytes));
            held_ = 0;
        } else {
            held_ = bytes;
        }
        server_.logRequest(client_, method_, target_, int(wire->response.result_int()), wire->shopBodySize,
                           cause.isEmpty() ? wire->cause : cause);
        stream_.expires_after(server_.limits.replyDeadline);
        http::async_write(stream_, wire->response,
                          [self = shared_from_this(), wire, linger](boost::system::error_code ec, std::size_t) {
                              self->release();
                              if (ec || !linger)
                                  return self->close();
                              self->lingerOn();
                          });
    }

    void releaseBody()
    {
        server_.heldBodies -= bodyHeld_;
        bodyHeld_ = 0;
    }

    void release()
    {
        server_.heldBytes -= held_;
        held_ = 0;
    }

    void lingerOn()
    {
        buffer_.clear();
        buffer_.shrink_to_fit();
        boost::system::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(server_.limits.lingerTime);
        drain_.resize(16 * 1024);
        drainMore();
    }

    void drainMore()
    {
        stream_.async_read_some(asio::buffer(drain_), [self = shared_from_this()](boost::system::error_code ec,
                                                                                  std::size_t n) {
            self->drained_ += n;
            if (ec || self->drained_ > self->server_.limits.lingerBytes)
                return self->close();
            self->drainMore();
        });
    }

    void close()
    {
        boost::system::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    beast::tcp_stream stream_;
    ShopHttpServer::Impl &server_;
    asio::steady_timer refusalDelay_; // a picture's refusal, until it is sent
    beast::flat_buffer buffer_;
    http::request_parser<http::string_body> parser_;
    HeadLines headLines_;
    std::string client_, method_, target_;
    std::vector<char> drain_, watch_;
    std::uint64_t drained_ = 0;
    std::uint64_t held_ = 0;        // of the server's held bytes, this answer's
    std::uint64_t bodyHeld_ = 0;    // of the server's held body bytes, this request's
    bool head_ = false;             // a HEAD request: answers carry no body
    std::atomic<bool> gone_{false}; // the client ended the connection before its answer
};

} // namespace

void ShopHttpServer::Impl::accept()
{
    acceptor.async_accept(asio::make_strand(loop), [this](boost::system::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || stopping)
            return;
        if (ec) {
            // An accept fails with the system's error numbers.
            const int code = ec.value();
            // Out of descriptors, say: said once, then tried again shortly
            // (never in a spin) until connections have closed.
            if (isShortage(code) && !shortage) {
                shortage = true;
                log(QStringLiteral("velisto-shop: cannot accept connections: %1; waiting for open ones to close")
                        .arg(systemText(code)));
            }
            return acceptLater();
        }
        if (shortage) {
            shortage = false;
            log(QStringLiteral("velisto-shop: accepting connections again"));
        }
        std::make_shared<Session>(std::move(socket), *this)->start();
        accept();
    });
}

void ShopHttpServer::Impl::acceptLater()
{
    acceptRetry.expires_after(std::chrono::milliseconds(50));
    acceptRetry.async_wait([this](boost::system::error_code e) {
        if (!e && !stopping)
            accept();
    });
}

ShopHttpServer::ShopHttpServer(ShopService &service, HttpLimits limits, LogLine log)
    : d(std::make_unique<Impl>(service, limits, std::move(log)))
{
}

ShopHttpServer::~ShopHttpServer()
{
    d->renderThreads.join();
    d->storeThread.join();
    d->cartThreads.join();
}

quint16 ShopHttpServer::listen(quint16 port, QString *failure)
{
    boost::system::error_code ec;
    const tcp::endpoint at(asio::ip::make_address_v4("127.0.0.1"), port);
    d->acceptor.open(at.protocol(), ec);
    if (!ec)
        d->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec)
        d->acceptor.bind(at, ec);
    if (!ec)
        d->acceptor.listen(d->limits.listenBacklog, ec);
    tcp::endpoint bound;
    if (!ec)
        bound = d->acceptor.local_endpoint(ec);
    if (ec) {
        if (failure)
            *failure = systemText(ec.value()); // bind and listen fail with the system's errors
        return 0;
    }
    return bound.port();
}

void ShopHttpServer::run()
{
    d->accept();
    std::vector<std::thread> more;
    for (int i = 1; i < d->limits.loopThreads; ++i)
        more.emplace_back([this] { d->loop.run(); });
    d->loop.run();
    for (std::thread &t : more)
        t.join();
}

int ShopHttpServer::shutdown(std::chrono::milliseconds grace)
{
    d->stopping = true;
    asio::post(d->acceptStrand, [this] {
        boost::system::error_code ignored;
        d->acceptor.close(ignored);
        d->acceptRetry.cancel();
    });
    std::unique_lock<std::mutex> lock(d->sessionsLock);
    d->sessionsEnded.wait_for(lock, grace, [this] { return d->sessions == 0; });
    const int open = d->sessions;
    // What still waits for a lane is not begun; what is under way ends
    // (an order being stored is stored), unanswered.
    if (open > 0)
        d->abandoned = true;
    lock.unlock();
    d->loop.stop();
    return open;
}

void ShopHttpServer::stop()
{
    asio::post(d->acceptStrand, [this] {
        boost::system::error_code ignored;
        d->acceptor.close(ignored);
        d->loop.stop();
    });
}

} // namespace velisto::shopserver
