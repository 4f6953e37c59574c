#include "net/BlockingHttpClient.h"

#include <QBuffer>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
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

} // namespace

BlockingHttpClient::BlockingHttpClient() = default;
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
        result.errorText = QStringLiteral("The response is larger than %1 bytes").arg(policy.maxBodyBytes);
    } else if (pastDeadline) {
        result.responded = false;
        result.timedOut = true;
        result.errorText = QStringLiteral("The request did not end within %1 ms").arg(policy.deadlineMs);
    } else if (error != QNetworkReply::NoError) {
        result.errorText = reply->errorString();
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
