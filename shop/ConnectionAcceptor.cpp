#include "shop/ConnectionAcceptor.h"

#include <boost/asio/post.hpp>

#include <cerrno>
#include <system_error>

namespace velisto::shopserver {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Whether an accept error (a system error number) is a shortage of
// descriptors or memory, which lasts until connections close.
bool isShortage(int code) { return code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM; }

QString systemText(int code) { return QString::fromStdString(std::generic_category().message(code)); }

} // namespace

ConnectionAcceptor::ConnectionAcceptor(asio::io_context &loop, HttpServing &serving, Taken taken)
    : loop_(loop), serving_(serving), taken_(std::move(taken)), strand_(asio::make_strand(loop)), acceptor_(strand_),
      retry_(strand_)
{
}

quint16 ConnectionAcceptor::listen(quint16 port, int backlog, QString *failure)
{
    boost::system::error_code ec;
    const tcp::endpoint at(asio::ip::make_address_v4("127.0.0.1"), port);
    acceptor_.open(at.protocol(), ec);
    if (!ec)
        acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec)
        acceptor_.bind(at, ec);
    if (!ec)
        acceptor_.listen(backlog, ec);
    tcp::endpoint bound;
    if (!ec)
        bound = acceptor_.local_endpoint(ec);
    if (ec) {
        if (failure)
            *failure = systemText(ec.value()); // bind and listen fail with the system's errors
        return 0;
    }
    return bound.port();
}

void ConnectionAcceptor::accept()
{
    acceptor_.async_accept(asio::make_strand(loop_), [this](boost::system::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || serving_.stop.stopping())
            return;
        if (ec) {
            // An accept fails with the system's error numbers.
            const int code = ec.value();
            // Out of descriptors, say: said once, then tried again shortly
            // (never in a spin) until connections have closed.
            if (isShortage(code) && !shortage_) {
                shortage_ = true;
                serving_.log(QStringLiteral("velisto-shop: cannot accept connections: %1; waiting for open ones to close")
                                 .arg(systemText(code)));
            }
            return acceptLater();
        }
        if (shortage_) {
            shortage_ = false;
            serving_.log(QStringLiteral("velisto-shop: accepting connections again"));
        }
        taken_(std::move(socket));
        accept();
    });
}

void ConnectionAcceptor::acceptLater()
{
    retry_.expires_after(std::chrono::milliseconds(50));
    retry_.async_wait([this](boost::system::error_code e) {
        if (!e && !serving_.stop.stopping())
            accept();
    });
}

void ConnectionAcceptor::close(std::function<void()> then)
{
    asio::post(strand_, [this, then = std::move(then)] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        retry_.cancel();
        if (then)
            then();
    });
}

} // namespace velisto::shopserver
