#include "net/BlockingHttpClient.h"

#include "net/HttpText.h"
#include "net/ShopAddress.h"

#include <QBuffer>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace velisto::net {

namespace {

constexpr qint64 kReadBufferBytes = 256 * 1024;

// The busy cursor for as long as the exchange runs, restored on every way out.
// Without a GUI application (the command-line tools) there is no cursor.
class BusyCursor {
public:
    BusyCursor() : shown_(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (shown_)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor()
    {
        if (shown_)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool shown_;
};

// Why the connection failed, in the words the message box shows.
QString connectionErrorText(QNetworkReply::NetworkError error, const QUrl &url, int status)
{
    const QString host = url.host(QUrl::FullyDecoded);
    // A status of the server is its answer, whatever error Qt files it under
    // (400 comes as an invalid operation of the protocol).
    if (status > 0 && error >= QNetworkReply::ContentAccessDenied)
        return returnedErrorText(host + QLatin1Char(' '), status);
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("%1 に接続できませんでした (接続を拒否されました)").arg(host);
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("%1 が応答の途中で接続を閉じました").arg(host);
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("%1 が見つかりませんでした").arg(host);
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("%1 から応答がありませんでした (時間切れ)").arg(host);
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("%1 と安全な接続 (SSL) を確立できませんでした").arg(host);
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return QStringLiteral("ネットワークに接続できません");
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("%1 の転送先をたどれませんでした").arg(host);
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return QStringLiteral("プロキシを通して %1 に接続できませんでした").arg(host);
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
        return QStringLiteral("%1 との通信の形式が正しくありません").arg(host);
    default:
        break;
    }
    if (status > 0)
        return returnedErrorText(host + QLatin1Char(' '), status);
    return QStringLiteral("%1 との通信に失敗しました").arg(host);
}

// The client's cookies. A loopback host counts as a secure one, as in the
// browsers: a cookie marked Secure (the shop's cart cookie) goes to the
// local shop over plain HTTP too, and to no other plain-HTTP host.
class CookieJar : public QNetworkCookieJar {
public:
    QList<QNetworkCookie> cookiesForUrl(const QUrl &url) const override
    {
        if (url.scheme() != QLatin1String("http") || !isLoopbackUrl(url))
            return QNetworkCookieJar::cookiesForUrl(url);
        QUrl secure = url;
        secure.setScheme(QStringLiteral("https"));
        return QNetworkCookieJar::cookiesForUrl(secure);
    }
};

} // namespace

BlockingHttpClient::BlockingHttpClient() { manager_.setCookieJar(new CookieJar); }
BlockingHttpClient::~BlockingHttpClient() = default;

HttpResult BlockingHttpClient::get(const QUrl &url, const RequestPolicy &policy)
{
    return run("GET", url, nullptr, policy);
}

HttpResult BlockingHttpClient::post(const QUrl &url, const QByteArray &contentType,
                                    const QByteArray &body, const RequestPolicy &policy)
{
    RequestPolicy p = policy;
    p.headers.prepend({"Content-Type", contentType});
    return run("POST", url, &body, p);
}

HttpResult BlockingHttpClient::run(const QByteArray &verb, const QUrl &url, const QByteArray *body,
                                   const RequestPolicy &policy)
{
    const BusyCursor busy;

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         policy.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                : QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(policy.timeoutMs > 0 ? policy.timeoutMs : 0);
    for (const auto &h : policy.headers)
        request.setRawHeader(h.first, h.second);

    QBuffer upload;
    QNetworkReply *reply = nullptr;
    if (body) {
        upload.setData(*body);
        upload.open(QIODevice::ReadOnly);
        reply = manager_.sendCustomRequest(request, verb, &upload);
    } else {
        reply = manager_.sendCustomRequest(request, verb);
    }

    // The reply holds at most this much before the body is taken off it:
    // the connection is not read further until then.
    if (policy.maxBodyBytes > 0)
        reply->setReadBufferSize(kReadBufferBytes);

    HttpResult result;
    QByteArray received;
    bool pastDeadline = false;
    bool tooLarge = false;
    const auto overCap = [&](qint64 bytes) {
        return policy.maxBodyBytes > 0 && bytes > policy.maxBodyBytes;
    };
    // The body is taken off the reply as it arrives; the transfer ends as
    // soon as the cap is passed.
    const auto take = [&] {
        if (tooLarge)
            return;
        const qint64 total = received.size() + reply->bytesAvailable();
        if (overCap(total)) {
            tooLarge = true;
            result.bytesReceived = total;
            reply->abort();
            return;
        }
        received += reply->readAll();
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    // A declared length past the cap ends the exchange before any body byte.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!tooLarge && length.isValid() && overCap(length.toLongLong())) {
            tooLarge = true;
            reply->abort();
        }
    });

    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer); // a coarse timer may end it 5 % early
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        pastDeadline = true;
        reply->abort();
    });
    if (policy.deadlineMs > 0)
        deadline.start(policy.deadlineMs);

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();
    if (!tooLarge && reply->isOpen())
        take();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.status = status.isValid() ? status.toInt() : 0;
    result.responded = result.status > 0;
    const QNetworkReply::NetworkError error = reply->error();
    if (tooLarge) {
        result.responded = false;
        result.bodyTooLarge = true;
        result.errorText = QStringLiteral("%1 からの応答が %2 バイトを超えたため、受信を打ち切りました")
                               .arg(url.host(QUrl::FullyDecoded), QString::number(policy.maxBodyBytes));
    } else if (pastDeadline) {
        result.responded = false;
        result.timedOut = true;
        result.errorText = QStringLiteral("%1 との通信が %2 ミリ秒以内に終わりませんでした")
                               .arg(url.host(QUrl::FullyDecoded), QString::number(policy.deadlineMs));
    } else if (error != QNetworkReply::NoError) {
        result.errorText = connectionErrorText(error, url, result.status);
        // Errors below 200 are the connection's own (refused, closed, time-out,
        // proxy): a body that arrived before them is incomplete.
        if (error < QNetworkReply::ContentAccessDenied)
            result.responded = false;
        // The transfer time-out ends the reply as cancelled.
        result.timedOut = error == QNetworkReply::OperationCanceledError
            || error == QNetworkReply::TimeoutError;
    }
    if (!tooLarge) {
        result.bytesReceived = received.size();
        result.body = std::move(received);
    }
    delete reply;
    return result;
}

} // namespace velisto::net
