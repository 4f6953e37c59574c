#pragma once
// A raw loopback server for client tests: records every request's bytes as
// they arrive on the wire and answers with a scripted response (or not at
// all), or with a head and a body it paces itself: a byte at a time at an
// interval, or as fast as the peer takes it, counting what it handed over.
#include <QByteArray>
#include <QCursor>
#include <QGuiApplication>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

namespace velisto::test {

class ScriptedHttpServer : public QObject {
public:
    // A response whose body the server writes as it goes.
    struct Paced {
        QByteArray head;     // status line and header fields, blank line included
        qint64 bodyBytes = 0;
        int byteIntervalMs = 0; // 0: in 64 KB writes whenever the socket has room
    };

    ScriptedHttpServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server_.nextPendingConnection()) {
                auto *pending = new QByteArray;
                QObject::connect(s, &QTcpSocket::disconnected, s, [s, pending] {
                    delete pending;
                    s->deleteLater();
                });
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s, pending] {
                    *pending += s->readAll();
                    const qsizetype end = pending->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    requests.append(pending->left(end + 4));
                    pending->remove(0, end + 4);
                    const QCursor *cursor = QGuiApplication::overrideCursor();
                    cursorsAtRequest.append(cursor ? int(cursor->shape()) : -1);
                    if (paced)
                        startPaced(s);
                    else if (!response.isEmpty()) {
                        s->write(response);
                        s->flush();
                    }
                });
            }
        });
    }

    quint16 port() const { return server_.serverPort(); }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

    // The bytes sent back for every request; empty = stay silent.
    QByteArray response;
    // When set, sent back instead of `response`.
    std::optional<Paced> paced;
    // Each request's line and header fields, up to and including the blank line.
    QList<QByteArray> requests;
    // The application's override cursor shape when each request arrived; -1 for none.
    QList<int> cursorsAtRequest;
    // Body bytes of paced responses handed to the sockets so far.
    qint64 bodyBytesSent = 0;

    static QByteArray reply(const QByteArray &statusLine, const QByteArray &contentType,
                            const QByteArray &body, const QByteArray &extra = {})
    {
        return "HTTP/1.1 " + statusLine + "\r\nContent-Type: " + contentType
            + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extra + "\r\n"
            + body;
    }

private:
    void startPaced(QTcpSocket *s)
    {
        const Paced p = *paced;
        s->write(p.head);
        auto left = std::make_shared<qint64>(p.bodyBytes);
        QPointer<QTcpSocket> socket(s);
        if (p.byteIntervalMs > 0) {
            auto *timer = new QTimer(s);
            QObject::connect(timer, &QTimer::timeout, s, [this, socket, timer, left] {
                if (!socket || socket->state() != QAbstractSocket::ConnectedState || *left <= 0) {
                    timer->stop();
                    return;
                }
                socket->write("x", 1);
                --*left;
                ++bodyBytesSent;
            });
            timer->start(p.byteIntervalMs);
            return;
        }
        const auto fill = [this, socket, left] {
            static const QByteArray chunk(64 * 1024, 'x');
            while (socket && socket->state() == QAbstractSocket::ConnectedState && *left > 0
                   && socket->bytesToWrite() < 4 * chunk.size()) {
                const qint64 n = std::min<qint64>(*left, chunk.size());
                socket->write(chunk.constData(), n);
                *left -= n;
                bodyBytesSent += n;
            }
            if (socket && *left <= 0 && socket->bytesToWrite() == 0)
                socket->disconnectFromHost(); // a body without a length ends with the connection
        };
        QObject::connect(s, &QTcpSocket::bytesWritten, s, fill);
        fill();
    }

    QTcpServer server_;
};

} // namespace velisto::test
