#pragma once
// Checks shared by the shop tests: what the application relies on in a
// typeface picture, and the application's own reading of the material list.
#include "raster/DesignState.h"
#include "raster/FrameRings.h"
#include "raster/Normalisers.h"
#include "net/BlockingHttpClient.h"
#include "net/ShopAddress.h"
#include "shop/DesignText.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QFile>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velisto::test {

// Writes a file for a test; the test fails when it cannot.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A shop data folder "data" under root as the store leaves it: its orders
// folder and the index given. Returns the folder's path.
inline QString seedDataFolder(const QTemporaryDir &root, const QByteArray &index)
{
    const QString dataDir = root.filePath(QStringLiteral("data"));
    EXPECT_TRUE(QDir().mkpath(dataDir + QStringLiteral("/orders")));
    writeFile(dataDir + QStringLiteral("/orders.tsv"), index);
    return dataDir;
}


struct PictureVerdict {
    int greenPixels = 0;
    int blankPixels = 0;
    int strayPixels = 0;   // neither pure green nor black
    int offBlank = 0;      // green outside the blank, on the ring or next to it
    int leftGreen = 0, rightGreen = 0, topGreen = 0, bottomGreen = 0;
};

// Lays the application's own blank and ring over the picture (maruwaku or
// kakuwaku with S, S, 0.5) and counts where the green strokes lie. A stroke
// pixel must be inside the blank and at least 2 pixels clear of the ring.
inline PictureVerdict judgeTypefacePicture(const QImage &picture, int sizeValue, bool square)
{
    PictureVerdict v;
    const QImage img = picture.convertToFormat(QImage::Format_RGBA8888);
    const int D = img.width();
    DesignState s;
    s.bmp1 = QImage(D, D, QImage::Format_RGBA8888);
    const double mm = sizeValue / 20.0;
    if (square)
        kakuwaku(s, mm, mm, 0.5);
    else
        maruwaku(s, mm, mm, 0.5);
    auto freeCell = [&](int x, int y) {
        return s.BmpAryInzai.get(x, y) == 1 && s.BmpAryWaku.get(x, y) == 0;
    };
    for (int y = 0; y < D; ++y) {
        const auto *line = reinterpret_cast<const std::uint32_t *>(img.constScanLine(y));
        for (int x = 0; x < D; ++x) {
            if (freeCell(x, y))
                ++v.blankPixels;
            const std::uint32_t w = line[x];
            if (w != 0xFF00FF00u && w != 0xFF000000u)
                ++v.strayPixels;
            if ((w >> 8 & 0xFF) <= 128)
                continue;
            ++v.greenPixels;
            bool clear = true;
            for (int dy = -2; dy <= 2 && clear; ++dy)
                for (int dx = -2; dx <= 2 && clear; ++dx)
                    clear = freeCell(x + dx, y + dy);
            if (!clear)
                ++v.offBlank;
            (x < D / 2 ? v.leftGreen : v.rightGreen)++;
            (y < D / 2 ? v.topGreen : v.bottomGreen)++;
        }
    }
    return v;
}

struct MaterialRecord {
    QString display, code, sizeKey;
};

// The material window's reading of the list's first line.
inline QList<MaterialRecord> readMaterialRecords(const QString &body)
{
    QString s = body.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))).value(0);
    QList<MaterialRecord> out;
    for (;;) {
        const qsizetype p = s.indexOf(QLatin1Char(','));
        const QString record = p < 0 ? QString() : s.left(p);
        if (p >= 0)
            s = s.mid(p + 1);
        MaterialRecord r;
        const qsizetype c1 = record.indexOf(QLatin1Char(':'));
        const QString rest = c1 < 0 ? record : record.mid(c1 + 1);
        r.display = c1 < 0 ? QString() : record.left(c1);
        const qsizetype c2 = rest.indexOf(QLatin1Char(':'));
        r.code = c2 < 0 ? QString() : rest.left(c2);
        r.sizeKey = c2 < 0 ? rest : rest.mid(c2 + 1);
        if (r.display.size() >= 2)
            out.append(r);
        if (p < 0)
            break;
    }
    return out;
}

// A design on the largest raster (square 24 mm), so its posted form is the
// largest too: one green bar inside the blank and ring.
inline QImage composedSquare()
{
    DesignState s;
    s.create();
    s.bmp1 = QImage(520, 520, QImage::Format_RGBA8888);
    s.bmp1.fill(QColor(0, 0, 0));
    QPainter p(&s.bmp1);
    p.fillRect(0, 60, 520, 30, QColor(0, 255, 0));
    p.end();
    kakuwaku(s, 24, 24, 0.5);
    MyClearner(s);
    return s.bmp1;
}

// The order form a browser posts for that design (rows joined by CR LF).
inline QByteArray squareOrderForm(const QImage &design)
{
    const QByteArray txt = shopserver::imageToDesignText(design, "\r\n");
    return "size=ka24&sozai=aka&machine=android&width=520&height=520&txt=" + txt.toPercentEncoding();
}

struct PostedOrder {
    int status = 0;
    qint64 number = 0; // the confirmed order number, 0 without one
    QByteArray body;
};

// Posts the order of composedSquare() to the shop at host, as a browser does.
inline PostedOrder postSquareOrder(const QString &host)
{
    net::BlockingHttpClient client;
    const net::HttpResult r = client.post(QUrl(net::shopUrl(host, QStringLiteral("upload/strtoimg2.php"))),
                                          "application/x-www-form-urlencoded", squareOrderForm(composedSquare()), {});
    PostedOrder p{r.status, 0, r.body};
    const auto m = QRegularExpression(QStringLiteral("注文番号: (\\d+)")).match(QString::fromUtf8(r.body));
    if (r.isSuccess() && m.hasMatch())
        p.number = m.captured(1).toLongLong();
    return p;
}

struct RawReply {
    QByteArray bytes;   // what came back
    qint64 elapsedMs = -1; // until the answer was whole (or the connection closed)
    bool ended = false; // the server ended the connection after its answer
    int status() const
    {
        if (!bytes.startsWith("HTTP/1.1 "))
            return 0;
        return bytes.mid(9, 3).toInt();
    }
    QByteArray body() const { return bytes.mid(bytes.indexOf("\r\n\r\n") + 4); }
    // The confirmed order number of the answer, 0 without one.
    qint64 orderNumber() const
    {
        const auto m = QRegularExpression(QStringLiteral("注文番号: (\\d+)")).match(QString::fromUtf8(body()));
        return status() == 200 && m.hasMatch() ? m.captured(1).toLongLong() : 0;
    }
};

// Sends the bytes on a connection of its own and reads the answer: its head
// and as much body as its Content-Length names, or up to the close.
inline RawReply rawExchange(quint16 port, const QByteArray &request, int limitMs = 15000)
{
    RawReply reply;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(limitMs))
        return reply;
    QElapsedTimer clock;
    clock.start();
    socket.write(request);
    QDeadlineTimer deadline(limitMs);
    const auto whole = [&] {
        const qsizetype end = reply.bytes.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const QByteArray head = reply.bytes.left(end).toLower();
        const qsizetype at = head.indexOf("content-length: ");
        const qint64 length = at < 0 ? 0 : head.mid(at + 16).split('\r').first().toLongLong();
        return reply.bytes.size() >= end + 4 + length;
    };
    while (!whole() && socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        reply.bytes += socket.readAll();
    }
    reply.bytes += socket.readAll();
    reply.elapsedMs = clock.elapsed();
    // Then the server's end of the connection (what it sends no more).
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        reply.bytes += socket.readAll();
    }
    reply.ended = socket.state() != QAbstractSocket::ConnectedState;
    return reply;
}

// Many connections at once, each with a request of its own: all are opened
// and their requests pushed by one poll loop before any answer need be read
// (the test holds one copy of a request sent on many connections). With
// `leave`, each connection is closed as soon as its request is written.
class ConnectionBurst {
public:
    ConnectionBurst(quint16 port, const std::vector<QByteArray> &requests, bool leave = false) : leave_(leave)
    {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (const QByteArray &request : requests) {
            Connection c;
            c.request = request;
            c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (c.fd < 0 || (::connect(c.fd, reinterpret_cast<const sockaddr *>(&at), sizeof at) != 0 && errno != EINPROGRESS))
                end(c);
            connections_.push_back(std::move(c));
        }
    }
    ~ConnectionBurst()
    {
        for (Connection &c : connections_)
            end(c);
    }
    ConnectionBurst(const ConnectionBurst &) = delete;
    ConnectionBurst &operator=(const ConnectionBurst &) = delete;

    // Until every request is written whole (or its connection has ended);
    // false when the time ran out first.
    bool send(int limitMs = 60000)
    {
        return pump(limitMs, [](const Connection &c) { return c.fd < 0 || c.sent == c.request.size(); });
    }
    // Until every connection has ended, its answer read; false when the
    // time ran out first.
    bool finish(int limitMs = 60000)
    {
        return pump(limitMs, [](const Connection &c) { return c.fd < 0; });
    }

    std::vector<RawReply> replies() const
    {
        std::vector<RawReply> out;
        for (const Connection &c : connections_)
            out.push_back(c.reply);
        return out;
    }

private:
    struct Connection {
        int fd = -1;
        QByteArray request;
        qsizetype sent = 0;
        RawReply reply;
    };

    static void end(Connection &c)
    {
        if (c.fd >= 0)
            ::close(c.fd);
        c.fd = -1;
    }

    template<typename Done>
    bool pump(int limitMs, Done done)
    {
        QDeadlineTimer deadline(limitMs);
        for (;;) {
            std::vector<pollfd> waits;
            std::vector<Connection *> of;
            for (Connection &c : connections_) {
                if (done(c) || c.fd < 0)
                    continue;
                waits.push_back({c.fd, short(POLLIN | (c.sent < c.request.size() ? POLLOUT : 0)), 0});
                of.push_back(&c);
            }
            if (waits.empty())
                return true;
            if (deadline.hasExpired())
                return false;
            ::poll(waits.data(), waits.size(), int(std::min<qint64>(deadline.remainingTime(), 1000)));
            for (std::size_t i = 0; i < waits.size(); ++i) {
                Connection &c = *of[i];
                if (waits[i].revents & POLLOUT)
                    write(c);
                if (c.fd >= 0 && (waits[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    read(c);
            }
        }
    }

    void write(Connection &c)
    {
        while (c.sent < c.request.size()) {
            const ssize_t n = ::send(c.fd, c.request.constData() + c.sent, std::size_t(c.request.size() - c.sent),
                                     MSG_NOSIGNAL);
            if (n < 0 && errno == EAGAIN)
                return;
            if (n <= 0) { // refused and closed by the server: what it said is still to be read
                c.sent = c.request.size();
                return;
            }
            c.sent += n;
        }
        if (leave_)
            end(c);
    }

    static void read(Connection &c)
    {
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                c.reply.bytes.append(buffer, n);
                continue;
            }
            if (n < 0 && errno == EAGAIN)
                return;
            c.reply.ended = n == 0;
            end(c);
            return;
        }
    }

    bool leave_;
    std::vector<Connection> connections_;
};

} // namespace velisto::test
