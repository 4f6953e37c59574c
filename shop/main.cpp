// velisto-shop: the seal shop's server on this machine. Serves the typeface
// images, the material list, explanation pages, order fragments, order
// submissions and the cart page over plain HTTP on 127.0.0.1.
//
// The HTTP side is cpp-httplib: its worker threads read and bound each
// request (body size, silence), and every complete request is answered by the
// one shop service on the main thread, where the fonts live.
#include "net/ShopProtocol.h"
#include "shop/ShopService.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// The largest request body taken: an order for the largest raster (520 x 520)
// is about 274 KB form-encoded.
constexpr std::size_t kBodyLimit = 1 << 20;
// A connection whose request stays silent this long half way is closed.
constexpr time_t kSilenceLimitSeconds = 3;

void logLine(const QString &line)
{
    static std::mutex lock;
    const QByteArray bytes = line.toUtf8() + '\n';
    const std::lock_guard<std::mutex> guard(lock);
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

QString fromStd(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The shop's own body size of the request this worker thread answers: the
// library may send it compressed, the log names what the shop answered.
thread_local qint64 servedBodySize = -1;

// One line per answered request: time, client, method, target as it came
// (percent escapes and all), status, body size. Built in one call, so a
// "%2F" in the target stays as it is.
void logRequest(const httplib::Request &req, const httplib::Response &res)
{
    const qint64 bodySize = servedBodySize >= 0 ? servedBodySize : qint64(res.body.size());
    servedBodySize = -1;
    logLine(QStringLiteral("%1 %2 %3 %4 %5 %6")
                .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
                     req.remote_addr.empty() ? QStringLiteral("-") : fromStd(req.remote_addr),
                     fromStd(req.method), fromStd(req.target), QString::number(res.status),
                     QString::number(bodySize)));
}

void answerText(httplib::Response &res, int status, const char *text)
{
    res.status = status;
    res.set_content(std::string(text) + '\n', "text/plain; charset=utf-8");
}

velisto::shopserver::ShopRequest shopRequest(const httplib::Request &req, QByteArray body)
{
    velisto::shopserver::ShopRequest r;
    r.method = QByteArray::fromStdString(req.method);
    const QByteArray target = QByteArray::fromStdString(req.target);
    const qsizetype question = target.indexOf('?');
    r.path = question < 0 ? target : target.left(question);
    if (r.path.startsWith('/'))
        r.path.remove(0, 1);
    r.query = question < 0 ? QByteArray() : target.mid(question + 1);
    r.contentType = QByteArray::fromStdString(req.get_header_value("Content-Type"));
    r.cookie = QByteArray::fromStdString(req.get_header_value("Cookie"));
    r.body = std::move(body);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    // Fonts need a GUI application; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A file-size limit shows as a failed write (and a refused order), not
    // as the end of the server.
    std::signal(SIGXFSZ, SIG_IGN);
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
    if (!service.orders().isReady()) {
        logLine(QStringLiteral("velisto-shop: cannot use the data folder %1").arg(dataDir));
        return 1;
    }

    httplib::Server server;
    server.set_payload_max_length(kBodyLimit);
    server.set_read_timeout(kSilenceLimitSeconds, 0);
    server.set_write_timeout(kSilenceLimitSeconds, 0);
    server.set_keep_alive_timeout(kSilenceLimitSeconds);
    // One request per connection: what is left of a refused body is never
    // read as a next request, and no idle connection holds a worker.
    server.set_keep_alive_max_count(1);
    server.set_logger(logRequest);

    // The statuses the library gives itself (a malformed request, a body past
    // the limit) get a short text like the shop's own.
    const httplib::Server::HandlerWithResponse libraryStatusText =
        [](const httplib::Request &, httplib::Response &res) {
            if (!res.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            answerText(res, res.status, res.status == 413 ? "request body too large" : "bad request");
            return httplib::Server::HandlerResponse::Handled;
        };
    server.set_error_handler(libraryStatusText);

    // Every complete request goes through the one dispatcher of the shop
    // service, on the main thread.
    const auto serve = [&](const httplib::Request &req, httplib::Response &res, QByteArray body) {
        const velisto::shopserver::ShopRequest request = shopRequest(req, std::move(body));
        velisto::shopserver::ShopReply reply;
        QMetaObject::invokeMethod(
            &app, [&] { reply = service.handle(request); }, Qt::BlockingQueuedConnection);
        res.status = reply.status;
        servedBodySize = reply.body.size();
        res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
        for (const auto &h : reply.headers)
            res.set_header(h.first.toStdString(), h.second.toStdString());
    };
    // A body (also one in chunks or without a declared length) is read up
    // to the limit and no further.
    const auto serveWithBody = [&](const httplib::Request &req, httplib::Response &res,
                                   const httplib::ContentReader &read) {
        QByteArray body;
        bool tooLarge = false;
        const bool complete = read([&](const char *data, std::size_t length) {
            if (std::size_t(body.size()) + length > kBodyLimit) {
                tooLarge = true;
                return false;
            }
            body.append(data, qsizetype(length));
            return true;
        });
        // A declared length past the limit: the library has read and dropped
        // the body and set the status itself.
        if (!complete && res.status == 413)
            tooLarge = true;
        if (tooLarge || !complete) {
            answerText(res, tooLarge ? 413 : 400, tooLarge ? "request body too large" : "incomplete body");
            return;
        }
        serve(req, res, std::move(body));
    };
    const auto serveWithoutBody = [&](const httplib::Request &req, httplib::Response &res) {
        serve(req, res, {});
    };
    const std::string anyPath = ".*";
    server.Get(anyPath, serveWithoutBody);
    server.Options(anyPath, serveWithoutBody);
    server.Post(anyPath, serveWithBody);
    server.Put(anyPath, serveWithBody);
    server.Patch(anyPath, serveWithBody);
    server.Delete(anyPath, serveWithBody);

    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                                : (server.bind_to_port("127.0.0.1", int(port)) ? int(port) : -1);
    if (bound <= 0) {
        logLine(QStringLiteral("velisto-shop: cannot listen on 127.0.0.1:%1").arg(port));
        return 1;
    }
    std::thread listener([&server] { server.listen_after_bind(); });
    logLine(QStringLiteral("velisto-shop listening on 127.0.0.1:%1, orders in %2")
                .arg(QString::number(bound), QDir::toNativeSeparators(QDir(dataDir).absolutePath())));
    const int code = app.exec();
    server.stop();
    listener.join();
    return code;
}
