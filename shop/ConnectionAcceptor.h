#pragma once
// Takes the connections on 127.0.0.1, each on a strand of its own. A
// shortage of descriptors (or memory) is said once, accepting is tried
// again every 50 ms (never in a spin) until connections have closed, and
// said again when it works; the waiting connections stay in the listen
// queue meanwhile. No connection is taken once the server stops.
#include "shop/HttpServing.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <QString>

#include <functional>

namespace velisto::shopserver {

class ConnectionAcceptor {
public:
    using Taken = std::function<void(boost::asio::ip::tcp::socket)>;
    ConnectionAcceptor(boost::asio::io_context &loop, HttpServing &serving, Taken taken);

    // Listens on 127.0.0.1:port (0: a free port); the port, or 0 when it
    // cannot, and then `failure` (when given) says why.
    quint16 listen(quint16 port, int backlog, QString *failure);
    void start() { accept(); }
    // Closes the listening socket on the acceptor's strand, then runs `then`
    // there (when given).
    void close(std::function<void()> then = {});

private:
    void accept();
    void acceptLater();

    boost::asio::io_context &loop_;
    HttpServing &serving_;
    const Taken taken_;
    // The acceptor, its retry timer and its close keep to one strand.
    boost::asio::strand<boost::asio::io_context::executor_type> strand_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer retry_;
    bool shortage_ = false; // on the strand: accepting is held up by a shortage
};

} // namespace velisto::shopserver
