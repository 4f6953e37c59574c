/*
 * Creates one client connection and counts it open with the server's stop tracking. Its destructor
 * gives back the body share and then counts it closed. It also writes log lines that carry the
 * client's address, method and target, and shuts the socket down in both directions before closing
 * it.
 */
#include "shop/HttpConnection.h"

namespace velisto::shopserver {

namespace {

std::string addressOf(const boost::asio::ip::tcp::socket &socket)
{
    boost::system::error_code ec;
    const auto peer = socket.remote_endpoint(ec);
    // Uses "-" when the socket cannot report its peer, for example after the client has already
    // gone.
    return ec ? std::string("-") : peer.address().to_string();
}

} // namespace

HttpConnection::HttpConnection(boost::asio::ip::tcp::socket socket, HttpServing &s)
    : stream(std::move(socket)), serving(s), state(addressOf(stream.socket()))
{
    // Counted open here and closed in the destructor, so every connection is counted exactly once
    // in each direction.
    serving.stop.opened();
}

HttpConnection::~HttpConnection()
{
    // Given back before it counts itself out: the server may end once none is open.
    body.release();
    serving.stop.closed();
}

void HttpConnection::logRequest(int status, qint64 bodySize, const QString &cause) const
{
    serving.logRequest(state.client(), state.method(), state.target(), status, bodySize, cause);
}

void HttpConnection::close()
{
    boost::system::error_code ignored;
    // Errors are ignored, since the peer may already have closed the connection.
    stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    stream.close();
}

} // namespace velisto::shopserver
