// velisto-shop: the seal shop's server on this machine. Serves the typeface
// images, the material list, explanation pages, order fragments, order
// submissions and the cart page over plain HTTP on 127.0.0.1.
#include "net/ShopProtocol.h"
#include "shop/ShopService.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QStandardPaths>

#include <cstdio>

namespace {

QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

void logLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

int main(int argc, char **argv)
{
    // Fonts need a GUI application; no window is ever shown.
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
    if (!service.orders().isReady()) {
        logLine(QStringLiteral("velisto-shop: cannot use the data folder %1").arg(dataDir));
        return 1;
    }

    QHttpServer server;
    // Every request goes through the one dispatcher of the shop service.
    server.setMissingHandler([&service](const QHttpServerRequest &request,
                                        QHttpServerResponder &&responder) {
        velisto::shopserver::ShopRequest r;
        r.method = methodName(request.method());
        const QUrl url = request.url();
        r.path = url.path(QUrl::FullyEncoded).toLatin1();
        if (r.path.startsWith('/'))
            r.path.remove(0, 1);
        r.query = url.query(QUrl::FullyEncoded).toLatin1();
        r.contentType = request.value("Content-Type");
        r.cookie = request.value("Cookie");
        r.body = request.body();

        velisto::shopserver::ShopReply reply = service.handle(r);

        QHttpServerResponse response(reply.contentType, reply.body,
                                     static_cast<QHttpServerResponder::StatusCode>(reply.status));
        for (const auto &h : reply.headers)
            response.addHeader(h.first, h.second);
        response.write(std::move(responder));

        QString target = QString::fromLatin1('/' + r.path);
        if (!r.query.isEmpty())
            target += QLatin1Char('?') + QString::fromLatin1(r.query);
        logLine(QStringLiteral("%1 %2 %3 %4 %5 %6")
                    .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
                         request.remoteAddress().toString(), QString::fromLatin1(r.method), target)
                    .arg(reply.status)
                    .arg(reply.body.size()));
    });

    const quint16 bound = server.listen(QHostAddress(QHostAddress::LocalHost), quint16(port));
    if (bound == 0) {
        logLine(QStringLiteral("velisto-shop: cannot listen on 127.0.0.1:%1").arg(port));
        return 1;
    }
    logLine(QStringLiteral("velisto-shop listening on 127.0.0.1:%1, orders in %2")
                .arg(bound)
                .arg(QDir::toNativeSeparators(QDir(dataDir).absolutePath())));
    return app.exec();
}
