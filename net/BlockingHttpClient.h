#pragma once
// The one blocking HTTP helper: a request runs in a local event loop that
// ignores user input until the reply has ended. Each client has its own
// connection manager and so its own cookies for the whole run.
#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>
#include <QUrl>

namespace velisto::net {

struct RequestPolicy {
    int timeoutMs = 60000;        // no data for this long ends the request; 0 = none
    bool followRedirects = true;  // false: a redirect is the answer itself
    QList<QPair<QByteArray, QByteArray>> headers; // raw header fields, in order
};

struct HttpResult {
    // Transport: the exchange reached a response (whatever its status).
    bool responded = false;
    bool timedOut = false;
    int status = 0;      // HTTP status code, 0 without a response
    QByteArray body;
    QString errorText;   // the network layer's text when it failed

    bool isSuccess() const { return responded && status >= 200 && status < 300; }
};

class BlockingHttpClient {
public:
    BlockingHttpClient();
    ~BlockingHttpClient();
    BlockingHttpClient(const BlockingHttpClient &) = delete;
    BlockingHttpClient &operator=(const BlockingHttpClient &) = delete;

    HttpResult get(const QUrl &url, const RequestPolicy &policy);
    HttpResult post(const QUrl &url, const QByteArray &contentType, const QByteArray &body,
                    const RequestPolicy &policy);

    QNetworkAccessManager &manager() { return manager_; }

private:
    HttpResult run(const QByteArray &verb, const QUrl &url, const QByteArray *body,
                   const RequestPolicy &policy);
    QNetworkAccessManager manager_;
};

} // namespace velisto::net
