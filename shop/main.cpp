// velisto-shop: the seal shop's server on this machine. Serves the typeface
// images, the material list, explanation pages, order fragments, order
// submissions and the cart page over plain HTTP on 127.0.0.1.
//
// The HTTP side is Boost.Beast on an Asio event loop (ShopHttpServer): it
// reads and bounds every request and hands each complete one to the shop
// service in its lane; the Qt main thread only holds the application that
// the fonts need.
#include "net/ShopProtocol.h"
#include "shop/ShopHttpServer.h"
#include "shop/ShopService.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include <malloc.h>
#include <pthread.h>

namespace {

void logLine(const QString &line)
{
    static std::mutex lock;
    const QByteArray bytes = line.toUtf8() + '\n';
    const std::lock_guard<std::mutex> guard(lock);
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

int main(int argc, char **argv)
{
    // Request bodies and their copies (up to 1 MB each, 64 MB of them at
    // once) are mapped on their own and given back when they go: left to
    // itself the allocator raises this bound after the first such free and
    // keeps a wave's memory in its heaps.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // SIGTERM and SIGINT end the server in order. They are blocked here,
    // before any thread starts (each thread inherits the mask), and taken
    // by a thread of their own once the server runs.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A file-size limit shows as a failed write (and a refused order), not
    // as the end of the server.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    // The server draws its pictures without showing a window: it needs no
    // display unless told to use one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velisto-shop"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The Velisto seal shop server on 127.0.0.1."));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"),
                                  QStringLiteral("Port to listen on (0: any free port)."),
                                  QStringLiteral("N"),
                                  QString::number(velisto::shop::kDefaultShopPort));
    QCommandLineOption dataOption(
        QStringLiteral("data"), QStringLiteral("Folder for the stored orders."), QStringLiteral("DIR"),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    parser.addOption(portOption);
    parser.addOption(dataOption);
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        logLine(QStringLiteral("velisto-shop: --port needs a number from 0 to 65535"));
        return 2;
    }
    const QString dataDir = parser.value(dataOption);

    velisto::shopserver::ShopService service(dataDir);
    if (!service.isReady()) {
        logLine(QStringLiteral("velisto-shop: cannot use the data folder %1: %2")
                    .arg(dataDir, service.openError()));
        return 1;
    }

    // The font database is filled here, on the GUI thread, before the
    // rendering threads first draw text.
    (void)QFontDatabase::families();

    velisto::shopserver::HttpLimits limits;
    // Half the cores (two to four) for the event loop, as many for rendering.
    limits.loopThreads = int(std::clamp(std::thread::hardware_concurrency() / 2, 2u, 4u));
    limits.renderThreads = limits.loopThreads;
    auto server = std::make_unique<velisto::shopserver::ShopHttpServer>(service, limits, logLine);
    QString failure;
    const quint16 bound = server->listen(quint16(port), &failure);
    if (bound == 0) {
        logLine(QStringLiteral("velisto-shop: cannot listen on 127.0.0.1:%1: %2").arg(QString::number(port), failure));
        return 1;
    }
    std::thread listener([&server] { server->run(); });
    logLine(QStringLiteral("velisto-shop listening on 127.0.0.1:%1, orders in %2")
                .arg(QString::number(bound), QDir::toNativeSeparators(QDir(dataDir).absolutePath())));

    std::atomic<bool> signalled{false}, ending{false}; // ending: the application ended by itself
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        signalled = true;
        const QString seconds = QString::number(limits.stopGrace.count() / 1000.0);
        if (!ending)
            logLine(QStringLiteral("velisto-shop: %1: taking no more connections, finishing the requests in hand "
                                   "(at most %2 s)")
                        .arg(QLatin1String(signal == SIGINT ? "SIGINT" : "SIGTERM"), seconds));
        if (const int open = server->shutdown(limits.stopGrace); open > 0)
            logLine(QStringLiteral("velisto-shop: %1 connections still open after %2 s were closed")
                        .arg(QString::number(open), seconds));
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    const int code = app.exec();
    if (!signalled) { // it ended without a signal: the server ends the same way
        ending = true;
        pthread_kill(stopper.native_handle(), SIGTERM);
    }
    stopper.join();
    listener.join();
    server.reset(); // the lanes' threads end with it
    logLine(QStringLiteral("velisto-shop stopped"));
    return code;
}
