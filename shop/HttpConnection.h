#pragma once
// One client's connection: its stream (on a strand of its own), what the
// server knows of the client, and the share of the body budget its request
// holds. Each part of the connection's work (reading its request, its
// lane, its answer, the linger after an early refusal) holds it while it
// works; it ends, and counts itself out, when the last lets go.
#include "shop/Budget.h"
#include "shop/ConnectionState.h"
#include "shop/HttpServing.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <QString>

#include <memory>

namespace velisto::shopserver {

class HttpConnection {
public:
    HttpConnection(boost::asio::ip::tcp::socket socket, HttpServing &serving);
    ~HttpConnection();
    HttpConnection(const HttpConnection &) = delete;
    HttpConnection &operator=(const HttpConnection &) = delete;

    // The request's line in the log, with what the client's head said.
    void logRequest(int status, qint64 bodySize, const QString &cause = {}) const;
    void close();

    boost::beast::tcp_stream stream;
    HttpServing &serving;
    ConnectionState state;
    // Of serving.heldBodies: this request's body, from its head until its
    // answer (or until its lane is done with it).
    BudgetShare body;
};

using Connection = std::shared_ptr<HttpConnection>;

} // namespace velisto::shopserver
