#pragma once
// A raw loopback server for client tests: records every request's bytes as
// they arrive on the wire and answers with a scripted response (or not at all).
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

namespace velisto::test {

class ScriptedHttpServer : public QObject {
public:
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
                    if (!response.isEmpty()) {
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
    // Each request's line and header fields, up to and including the blank line.
    QList<QByteArray> requests;

    static QByteArray reply(const QByteArray &statusLine, const QByteArray &contentType,
                            const QByteArray &body, const QByteArray &extra = {})
    {
        return "HTTP/1.1 " + statusLine + "\r\nContent-Type: " + contentType
            + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extra + "\r\n"
            + body;
    }

private:
    QTcpServer server_;
};

} // namespace velisto::test
