/*
 * Wires the shop's HTTP side together: Impl holds the serving state, the event loop and the
 * acceptor, and each accepted socket becomes an HttpConnection handed to readRequest. run() starts
 * accepting and runs the loop on loopThreads threads in all, the caller included. shutdown() stops
 * taking work, closes the acceptor and waits up to grace before stopping the loop; stop() stops
 * the loop once the acceptor's close completes.
 */
#include "shop/ShopHttpServer.h"

#include "shop/ConnectionAcceptor.h"
#include "shop/HttpConnection.h"
#include "shop/HttpServing.h"
#include "shop/RequestReader.h"

#include <boost/asio/io_context.hpp>

#include <memory>
#include <thread>
#include <vector>

namespace velisto::shopserver {

struct ShopHttpServer::Impl {
    Impl(ShopService &service, HttpLimits limits, LogLine log)
        : serving(service, limits, std::move(log)), acceptor(loop, serving, [this](boost::asio::ip::tcp::socket s) {
              readRequest(std::make_shared<HttpConnection>(std::move(s), serving));
          })
    {
    }

    // What the connections count on comes first: the connections still
    // open at the end go with the loop's handlers, and their ends give back
    // their budgets and count themselves out.
    HttpServing serving;
    // Declared before acceptor, so it is built before the acceptor's constructor takes it, and
    // destroyed after the acceptor.
    boost::asio::io_context loop;
    ConnectionAcceptor acceptor;
};

ShopHttpServer::ShopHttpServer(ShopService &service, HttpLimits limits, LogLine log)
    : d(std::make_unique<Impl>(service, limits, std::move(log)))
{
}

// Waits for all work posted to the lanes before d, and the serving state and loop in it, are
// destroyed.
ShopHttpServer::~ShopHttpServer() { d->serving.lanes.join(); }

quint16 ShopHttpServer::listen(quint16 port, QString *failure)
{
    return d->acceptor.listen(port, d->serving.limits.listenBacklog, failure);
}

void ShopHttpServer::run()
{
    d->acceptor.start();
    std::vector<std::thread> more;
    // Counts from 1 because the calling thread runs the loop too: loopThreads 4 starts 3 more
    // threads, and 1 or less starts none.
    for (int i = 1; i < d->serving.limits.loopThreads; ++i)
        more.emplace_back([this] { d->loop.run(); });
    d->loop.run();
    for (std::thread &t : more)
        t.join();
}

int ShopHttpServer::shutdown(std::chrono::milliseconds grace)
{
    d->serving.stop.stopTaking();
    d->acceptor.close();
    const int open = d->serving.stop.awaitOpen(grace);
    // The loop stops only after the wait, so connections still finishing keep their handlers
    // running until then.
    d->loop.stop();
    return open;
}

void ShopHttpServer::stop()
{
    d->acceptor.close([this] { d->loop.stop(); });
}

} // namespace velisto::shopserver
