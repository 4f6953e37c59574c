#include "net/BlockingHttpClient.h"

#include <QBuffer>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace velisto::net {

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

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    HttpResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.status = status.isValid() ? status.toInt() : 0;
    result.responded = result.status > 0;
    if (reply->isOpen())
        result.body = reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError) {
        result.errorText = reply->errorString();
        // Errors below 200 are the connection's own (refused, closed, time-out,
        // proxy): a body that arrived before them is incomplete.
        if (error < QNetworkReply::ContentAccessDenied)
            result.responded = false;
        // The transfer time-out ends the reply as cancelled.
        result.timedOut = error == QNetworkReply::OperationCanceledError
            || error == QNetworkReply::TimeoutError;
    }
    delete reply;
    return result;
}

} // namespace velisto::net
