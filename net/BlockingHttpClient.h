#pragma once
// The one blocking HTTP helper: a request runs in a local event loop that
// ignores user input until the reply has ended. Each client has its own
// connection manager and so its own cookies for the whole run.
//
// Every exchange is bounded three ways, all in the per-call policy: a silence
// limit (no byte for that long), a whole-exchange deadline (however the peer
// paces its bytes) and a cap on the response body (the transfer is aborted as
// soon as the cap is passed). The busy cursor shows while the exchange runs.
#include "net/ShopProtocol.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>
#include <QUrl>

namespace velisto::net {

// The largest response body a blocking request takes unless its policy says
// otherwise: the material list and the order fragment are a few kilobytes.
inline constexpr qint64 kDefaultBodyLimit = 1 << 20;

struct RequestPolicy {
    int timeoutMs = shop::kRequestTimeoutMs; // no data for this long ends the request; 0 = none
    bool followRedirects = true;  // false: a redirect is the answer itself
    QList<QPair<QByteArray, QByteArray>> headers; // raw header fields, in order
    int deadlineMs = shop::kRequestTimeoutMs; // the whole exchange ends after this long; 0 = none
    qint64 maxBodyBytes = kDefaultBodyLimit;  // a longer body fails the request; 0 = no cap
};

struct HttpResult {
    // Transport: the exchange reached a complete response (whatever its status).
    bool responded = false;
    bool timedOut = false; // the silence limit or the deadline ended it
    int status = 0;      // HTTP status code, 0 without a response
    QByteArray body;
    QString errorText;   // why it failed, for the message box: the connection's fault or the limit's
    bool bodyTooLarge = false; // the body passed the cap; body is empty
    qint64 bytesReceived = 0;  // body bytes taken from the wire, also of an aborted body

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
