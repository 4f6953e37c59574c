// velisto-shop as a real process against clients that try to hold it: big
// or malformed headers, slow senders, many clients at once, and typeface
// pictures under load beside the answers that need no font.
#include "net/BlockingHttpClient.h"
#include "net/ShopAddress.h"
#include "tests/shop/ShopChecks.h"
#include "tests/support/LocalShop.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <csignal>

using namespace velisto::net;
using velisto::test::rawExchange;
using velisto::test::RawReply;

namespace {

class ShopLimits : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        shop = new velisto::test::LocalShop;
        ASSERT_TRUE(shop->start()) << shop->log.constData();
        port = quint16(shop->host.section(QLatin1Char(':'), 1).toUInt());
    }
    static void TearDownTestSuite()
    {
        delete shop;
        shop = nullptr;
    }

    static QUrl url(const QString &pathAndQuery) { return QUrl(shopUrl(shop->host, pathAndQuery)); }

    // The server's resident memory in kB.
    static qint64 residentKb()
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(shop->process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong();
        return -1;
    }

    static inline velisto::test::LocalShop *shop = nullptr;
    static inline quint16 port = 0;
};

QByteArray fields(int count, int valueBytes)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += "X-Field-" + QByteArray::number(i) + ": " + QByteArray(valueBytes, 'a') + "\r\n";
    return out;
}

// The request line and the header fields together are bounded at 64 KB and
// 100 fields, and a malformed length or framing is refused: each at once, on
// reading the header, never after a time-out.
TEST_F(ShopLimits, HeaderBoundsAndMalformedFramingAreRefusedAtOnce)
{
    const QByteArray get = "GET /upload/inzai2.php HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const QByteArray post = "POST /upload/strtoimg2.php HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    struct Case {
        const char *name;
        QByteArray request;
        int status;
    };
    const Case cases[] = {
        {"100 KB in 1000 fields", get + fields(1000, 90) + "\r\n", 431},
        {"one field of 100 KB", get + "X-Long: " + QByteArray(100 * 1024, 'a') + "\r\n\r\n", 431},
        {"101 fields with Host", get + fields(100, 1) + "\r\n", 431},
        {"100 fields with Host", get + fields(99, 1) + "\r\n", 200},
        {"a header just under 64 KB", get + fields(60, 1000) + "\r\n", 200},
        {"Content-Length -5", post + "Content-Length: -5\r\n\r\n", 400},
        {"Content-Length not a number", post + "Content-Length: 12a\r\n\r\nsize=ka24", 400},
        {"two different Content-Lengths", post + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400},
        {"no request line", "hello\r\n\r\n", 400},
        // One Host field, needed by HTTP/1.1; a body of a declared length or
        // chunked, the chunked coding last and once; a coding under it is
        // one the shop cannot undo.
        {"HTTP/1.1 without Host", "GET /upload/inzai2.php HTTP/1.1\r\n\r\n", 400},
        {"two Host fields", get + "Host: example.jp\r\n\r\n", 400},
        {"HTTP/1.0 without Host", "GET /upload/inzai2.php HTTP/1.0\r\n\r\n", 200},
        {"a coding that is not chunked", post + "Transfer-Encoding: gzip\r\n\r\nsize=12", 400},
        {"chunked, then another coding", post + "Transfer-Encoding: chunked, gzip\r\n\r\n0\r\n\r\n", 400},
        {"chunked twice", post + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"a coding under the chunked one", post + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", 501},
        {"chunked alone", get + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 200},
        // A transfer coding frames no HTTP/1.0 body.
        {"chunked in HTTP/1.0", "GET /upload/inzai2.php HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"chunked in HTTP/1.0 with a length", "POST /upload/strtoimg2.php HTTP/1.0\r\nTransfer-Encoding: chunked\r\n"
         "Content-Length: 5\r\n\r\n0\r\n\r\n", 400},
        // A line that begins with white space: a folded field (obs-fold),
        // in Host too, or white space before the first field.
        {"a folded field", get + "X-Note: one\r\n two\r\n\r\n", 400},
        {"a folded Host", "GET /upload/inzai2.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\texample.jp\r\n\r\n", 400},
        {"a folded line of white space alone", get + "X-Note: one\r\n \r\n\r\n", 400},
        {"white space before the first field", "GET /upload/inzai2.php HTTP/1.1\r\n Host: 127.0.0.1\r\n\r\n", 400},
        {"white space inside a field", get + "X-Note: one \t two\r\n\r\n", 200},
    };
    for (const Case &c : cases) {
        const RawReply r = rawExchange(port, c.request);
        EXPECT_EQ(r.status(), c.status) << c.name << ": " << r.bytes.left(200).constData();
        EXPECT_LT(r.elapsedMs, 2000) << c.name;
        EXPECT_TRUE(r.ended) << c.name << ": the connection is closed";
        if (c.status != 200) {
            EXPECT_TRUE(r.bytes.endsWith("\n")) << c.name << ": a refusal carries its reason";
        }
    }
}

// Clients pushing megabytes of header lines are refused after the bound and
// read no further than a short drain; the server's memory stays near idle.
TEST_F(ShopLimits, HugeHeadersLeaveMemoryNearIdle)
{
    BlockingHttpClient client;
    ASSERT_TRUE(client.get(url(QStringLiteral("upload/inzai2.php")), {}).isSuccess());
    const qint64 idleKb = residentKb();
    ASSERT_GT(idleKb, 0);

    constexpr int kClients = 4;
    constexpr qint64 kOffered = qint64(64) << 20; // each would send 64 MB of header lines
    const QByteArray chunk = fields(640, 90); // about 64 KB
    struct Pusher {
        std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
        qint64 sent = 0;
        QByteArray reply;
        bool done = false;
    };
    std::vector<Pusher> pushers(kClients);
    QEventLoop loop;
    int finished = 0;
    const auto finish = [&](Pusher &p) {
        if (p.done)
            return;
        p.done = true;
        if (++finished == kClients)
            loop.quit();
    };
    for (Pusher &p : pushers) {
        QTcpSocket *s = p.socket.get();
        const auto push = [&p, s, &chunk] {
            // Keep a little in flight only: the test holds no megabytes either.
            while (!p.done && p.sent < kOffered && s->bytesToWrite() < 2 * chunk.size()) {
                s->write(p.sent == 0 ? "GET /upload/inzai2.php HTTP/1.1\r\nHost: 127.0.0.1\r\n" + chunk : chunk);
                p.sent += chunk.size();
            }
        };
        QObject::connect(s, &QTcpSocket::connected, s, push);
        QObject::connect(s, &QTcpSocket::bytesWritten, s, push);
        QObject::connect(s, &QTcpSocket::readyRead, s, [&p, s] { p.reply += s->readAll(); });
        QObject::connect(s, &QTcpSocket::disconnected, s, [&p, s, &finish] {
            p.reply += s->readAll();
            finish(p);
        });
        QObject::connect(s, &QTcpSocket::errorOccurred, s, [&p, s, &finish] {
            p.reply += s->readAll();
            finish(p);
        });
        s->connectToHost(QHostAddress::LocalHost, port);
    }
    QTimer::singleShot(30000, &loop, &QEventLoop::quit); // the bound of the whole exchange
    loop.exec();

    EXPECT_EQ(finished, kClients) << "every connection was ended by the server";
    for (const Pusher &p : pushers) {
        EXPECT_LT(p.sent, kOffered / 2) << "the server stopped reading";
        EXPECT_TRUE(p.reply.startsWith("HTTP/1.1 431")) << p.reply.left(100).constData();
    }
    const qint64 afterKb = residentKb();
    EXPECT_LT(afterKb, idleKb + 8 * 1024) << "idle " << idleKb << " kB, after " << afterKb << " kB";
    EXPECT_TRUE(client.get(url(QStringLiteral("upload/inzai2.php")), {}).isSuccess());
}

// Sixteen clients sending their request a byte at a time do not keep a
// normal client from being served in well under a second, and each of them
// is closed at the whole-request deadline (10 s from its accept) although it
// never stops sending.
TEST_F(ShopLimits, SlowSendersNeitherHoldTheServerNorStayPastTheDeadline)
{
    constexpr int kSlow = 16;
    struct Slow {
        std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
        QElapsedTimer since;
        qint64 closedAfterMs = -1;
        QByteArray reply;
    };
    std::vector<Slow> slow(kSlow);
    for (Slow &s : slow) {
        s.socket->connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(s.socket->waitForConnected(5000));
        s.since.start();
        // A header that goes on and on.
        s.socket->write("GET /upload/inzai2.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
        QObject::connect(s.socket.get(), &QTcpSocket::disconnected, s.socket.get(), [&s] {
            s.closedAfterMs = s.since.elapsed();
            s.reply += s.socket->readAll();
        });
    }
    // A byte from each, twice a second.
    QTimer drip;
    QObject::connect(&drip, &QTimer::timeout, &drip, [&] {
        for (Slow &s : slow)
            if (s.socket->state() == QAbstractSocket::ConnectedState)
                s.socket->write("a");
    });
    drip.start(500);

    // While they drip, a normal client is served again and again.
    BlockingHttpClient client;
    QElapsedTimer window;
    window.start();
    int served = 0;
    qint64 slowest = 0;
    while (window.elapsed() < 4000) {
        QElapsedTimer one;
        one.start();
        const HttpResult r = client.get(url(QStringLiteral("upload/inzai2.php")), {});
        slowest = std::max(slowest, one.elapsed());
        ASSERT_TRUE(r.isSuccess()) << r.errorText.toStdString();
        ++served;
        // The next one after the next drip.
        QEventLoop wait;
        QObject::connect(&drip, &QTimer::timeout, &wait, &QEventLoop::quit);
        wait.exec();
    }
    EXPECT_GE(served, 4);
    EXPECT_LT(slowest, 1000) << "the slowest of " << served << " normal requests";

    // They were still open then, and every one is closed at its deadline.
    QDeadlineTimer deadline(30000);
    const auto allClosed = [&] {
        return std::all_of(slow.begin(), slow.end(), [](const Slow &s) { return s.closedAfterMs >= 0; });
    };
    while (!allClosed() && !deadline.hasExpired()) {
        QEventLoop wait;
        QTimer::singleShot(200, &wait, &QEventLoop::quit);
        for (Slow &s : slow)
            QObject::connect(s.socket.get(), &QTcpSocket::disconnected, &wait, &QEventLoop::quit);
        wait.exec();
    }
    drip.stop();
    for (const Slow &s : slow) {
        EXPECT_GE(s.closedAfterMs, 9000) << "closed before the deadline";
        EXPECT_LT(s.closedAfterMs, 20000) << "still open past the deadline";
        EXPECT_FALSE(s.reply.contains(" 200 ")) << s.reply.constData();
    }
}

// Fifty clients at once, each asking again as soon as it has its answer, for
// a few seconds (at most 150 requests each): every connection is taken at once (a dropped connection
// attempt would be retried by the client only after a second) and answered.
TEST_F(ShopLimits, FiftyClientsAtOnceAreAllServed)
{
    constexpr int kClients = 50;
    struct Client {
        std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
        QElapsedTimer connecting;
        QByteArray reply;
        bool connected = false;
        int asked = 0;
    };
    std::vector<Client> clients(kClients);
    QElapsedTimer window;
    window.start();
    int answered = 0, failed = 0, running = 0;
    qint64 slowestConnect = 0;
    QStringList failures;
    QEventLoop loop;

    std::function<void(Client &)> ask = [&](Client &c) {
        c.reply.clear();
        c.connected = false;
        ++c.asked;
        c.connecting.start();
        ++running;
        c.socket->connectToHost(QHostAddress::LocalHost, port);
    };
    for (Client &c : clients) {
        QTcpSocket *s = c.socket.get();
        QObject::connect(s, &QTcpSocket::connected, s, [&c, s, &slowestConnect] {
            c.connected = true;
            slowestConnect = std::max(slowestConnect, c.connecting.elapsed());
            s->write("GET /upload/inzai2.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        });
        QObject::connect(s, &QTcpSocket::readyRead, s, [&c, s] { c.reply += s->readAll(); });
        QObject::connect(s, &QTcpSocket::errorOccurred, s, [&, s](QAbstractSocket::SocketError e) {
            if (e != QAbstractSocket::RemoteHostClosedError)
                failures << s->errorString();
            if (!c.connected) { // refused: no disconnected signal follows
                --running;
                ++failed;
                if (running == 0)
                    loop.quit();
            }
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, [&, s] {
            c.reply += s->readAll();
            --running;
            if (c.reply.startsWith("HTTP/1.1 200 ") && c.reply.contains("\r\n\r\n"))
                ++answered;
            else
                ++failed;
            if (window.elapsed() < 3000 && c.asked < 150)
                QTimer::singleShot(0, s, [&] { ask(c); });
            else if (running == 0)
                loop.quit();
        });
    }
    for (Client &c : clients)
        ask(c);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit); // the bound of the whole run
    loop.exec();

    EXPECT_EQ(running, 0);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral("; ")).toStdString();
    EXPECT_GE(answered, kClients);
    EXPECT_LT(slowestConnect, 1000) << "a connection attempt waited for a retry";
}

// While typeface pictures of the largest size are asked for without pause
// by several clients, the material list, a fragment, an explanation and the
// cart are still answered in well under a second each.
TEST_F(ShopLimits, AnswersWithoutFontsDoNotWaitBehindTypefaces)
{
    // Ten managers of six connections each: sixty pictures asked at a time,
    // all within the picture queue.
    std::vector<std::unique_ptr<QNetworkAccessManager>> pictureClients;
    for (int i = 0; i < 10; ++i)
        pictureClients.push_back(std::make_unique<QNetworkAccessManager>());
    int picturesServed = 0;
    qint64 pictureMsTotal = 0;
    bool stop = false;
    const QUrl pictureUrl = url(QStringLiteral("syotaiimagekaku2.php?sei=%E9%88%B4%E6%9C%A8&mei=%E4%B8%80%E9%83%8E"
                                               "&muki=tate&syotai=g&size=480"));
    std::function<void(QNetworkAccessManager *)> askPicture = [&](QNetworkAccessManager *m) {
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        QNetworkReply *reply = m->get(QNetworkRequest(pictureUrl));
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, m, clock] {
            if (reply->error() == QNetworkReply::NoError) {
                ++picturesServed;
                pictureMsTotal += clock->elapsed();
            }
            reply->deleteLater();
            if (!stop)
                askPicture(m);
        });
    };
    for (auto &m : pictureClients)
        for (int i = 0; i < 6; ++i)
            askPicture(m.get());

    BlockingHttpClient client;
    const QString quick[] = {QStringLiteral("upload/inzai2.php"), QStringLiteral("upload/inzai2.php?size=ka15"),
                             QStringLiteral("upload/inzai2.php?sozai=aka"), QStringLiteral("acart/setcook.cgi")};
    // Wait for the first pictures, so that rendering is surely under way.
    QDeadlineTimer firstPicture(60000);
    while (picturesServed < 60 && !firstPicture.hasExpired()) {
        QEventLoop wait;
        QTimer::singleShot(50, &wait, &QEventLoop::quit);
        wait.exec();
    }
    ASSERT_GE(picturesServed, 60);
    const int picturesBefore = picturesServed;
    const qint64 pictureMsBefore = pictureMsTotal;
    qint64 slowest = 0;
    int served = 0;
    std::map<QString, std::vector<qint64>> times; // of each answer, by path
    QElapsedTimer window;
    window.start();
    while (window.elapsed() < 3000)
        for (const QString &path : quick) {
            QElapsedTimer one;
            one.start();
            const HttpResult r = client.get(url(path), {});
            slowest = std::max(slowest, one.elapsed());
            times[path].push_back(one.elapsed());
            EXPECT_TRUE(r.isSuccess()) << path.toStdString();
            ++served;
        }
    const int picturesDuring = picturesServed - picturesBefore;
    const qint64 meanPictureMs = picturesDuring > 0 ? (pictureMsTotal - pictureMsBefore) / picturesDuring : 0;
    stop = true;
    // A picture waits its turn among sixty; an answer without a font waits
    // for none of them: none of its kinds takes a picture's time, though a
    // busy machine may hold a single answer up now and then.
    EXPECT_GT(picturesDuring, 0);
    EXPECT_LT(slowest, 1000) << "the slowest of " << served << " answers";
    for (auto &[path, ms] : times) {
        std::sort(ms.begin(), ms.end());
        const qint64 median = ms[ms.size() / 2];
        EXPECT_LT(median * 4, meanPictureMs) << path.toStdString() << ": half of " << ms.size()
                                             << " answers took over " << median << " ms, a picture "
                                             << meanPictureMs << " ms on average";
    }
    // Let the last picture requests end before the managers go.
    QDeadlineTimer drain(60000);
    const auto pending = [&] {
        return std::any_of(pictureClients.begin(), pictureClients.end(), [](const auto &m) {
            return !m->template findChildren<QNetworkReply *>().isEmpty();
        });
    };
    while (pending() && !drain.hasExpired()) {
        QEventLoop wait;
        QTimer::singleShot(50, &wait, &QEventLoop::quit);
        wait.exec();
    }
}

// Many connections that each send a request and read the whole answer,
// all sent before any is read. `leave` closes each right after its request.
std::vector<RawReply> manyAtOnce(quint16 port, const QByteArray &request, int count, bool leave)
{
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < count; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(socket->waitForConnected(5000));
        socket->write(request);
        socket->waitForBytesWritten(5000);
        if (leave)
            socket->close();
        sockets.push_back(std::move(socket));
    }
    std::vector<RawReply> replies(sockets.size());
    if (leave)
        return replies;
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        QDeadlineTimer deadline(60000);
        while (sockets[i]->state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            sockets[i]->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
            replies[i].bytes += sockets[i]->readAll();
        }
        replies[i].bytes += sockets[i]->readAll();
    }
    return replies;
}

// The server's log lines that hold `part`, waiting until there are `count`.
qsizetype logLinesWith(velisto::test::LocalShop &shop, const QByteArray &part, qsizetype count,
                       QList<QByteArray> *lines = nullptr)
{
    // The log is standard error: wait for that channel.
    shop.process.setReadChannel(QProcess::StandardError);
    QDeadlineTimer deadline(60000);
    for (;;) {
        shop.log += shop.process.readAllStandardError(); // what came while the client waited
        QList<QByteArray> found;
        for (const QByteArray &line : shop.log.split('\n'))
            if (line.contains(part))
                found.append(line);
        if (found.size() >= count || deadline.hasExpired()) {
            if (lines)
                *lines = found;
            return found.size();
        }
        shop.process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        shop.log += shop.process.readAllStandardError();
    }
}

// Pictures wait in a bounded queue: of 300 asked at once the ones past it
// are refused with 503, a Retry-After and a reason, the rest drawn.
// Pictures for clients that have gone are not drawn at all, and a picture
// asked for afterwards is served.
TEST_F(ShopLimits, PictureQueueIsBoundedAndSkipsClientsThatHaveGone)
{
    const QByteArray queued = "/syotaiimagekaku2.php?sei=%E9%88%B4%E6%9C%A8&mei=%E4%B8%80%E9%83%8E&muki=tate&syotai=g&size=480";
    const std::vector<RawReply> replies =
        manyAtOnce(port, "GET " + queued + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 300, false);
    int pictures = 0, busy = 0;
    for (const RawReply &r : replies) {
        if (r.status() == 200) {
            ++pictures;
            EXPECT_FALSE(QImage::fromData(r.bytes.mid(r.bytes.indexOf("\r\n\r\n") + 4)).isNull());
        } else {
            ASSERT_EQ(r.status(), 503) << r.bytes.left(300).constData();
            ++busy;
            EXPECT_TRUE(r.bytes.contains("\r\nRetry-After: 1\r\n")) << r.bytes.constData();
            EXPECT_TRUE(QString::fromUtf8(r.bytes).contains(QStringLiteral("しばらくしてから")));
        }
    }
    EXPECT_GE(pictures, 64);
    EXPECT_GT(busy, 0);

    // Clients that leave at once: past the few drawn before the leaving was
    // seen, none is drawn; the answers not taken are logged as 499.
    const QByteArray left = "/syotaiimagekaku2.php?sei=%E7%94%B0&mei=&muki=tate&syotai=g&size=480";
    manyAtOnce(port, "GET " + left + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 300, true);
    QList<QByteArray> lines;
    ASSERT_EQ(logLinesWith(*shop, "GET " + left + ' ', 300, &lines), 300);
    int drawn = 0, gone = 0;
    for (const QByteArray &line : lines) {
        drawn += line.contains(left + " 200 ");
        gone += line.contains(left + " 499 ");
    }
    EXPECT_LE(drawn, 16);
    EXPECT_GE(gone, 48);

    BlockingHttpClient client;
    const HttpResult after = client.get(url(QStringLiteral("syotaiimage2.php?sei=%E5%B1%B1&mei=&muki=tate&syotai=t&size=210")), {});
    EXPECT_EQ(after.status, 200);
}

// A design of the largest raster with noise in it, so that its own picture
// is large: a cart page that carried such pictures would be large too.
QImage noisyDesign(int seed)
{
    QImage design = velisto::test::composedSquare();
    std::uint32_t state = std::uint32_t(seed) * 2654435761u + 1;
    for (int y = 240; y < 480; ++y)
        for (int x = 40; x < 480; ++x) {
            state = state * 1664525u + 1013904223u;
            if (state >> 31)
                design.setPixel(x, y, qRgb(0, 255, 0));
        }
    return design;
}

// A cart of 52 orders: its page shows the newest 50 with the impression
// each prints (red on white, 100 pixels wide, inside the page) and says how
// many there are in all, and stays under 1 MB (50 impressions of at most
// 10 KB each as base64, and the table). Forty clients that ask for it and
// never read their answers leave the server's memory near where it was,
// and an order meanwhile is confirmed.
TEST_F(ShopLimits, CartPageIsBoundedAndShowsEachOrderAsItPrints)
{
    velisto::test::LocalShop own;
    ASSERT_TRUE(own.start()) << own.log.constData();
    BlockingHttpClient client;
    const QUrl order(shopUrl(own.host, QStringLiteral("upload/strtoimg2.php")));
    for (int i = 0; i < 52; ++i) {
        const HttpResult r = client.post(order, "application/x-www-form-urlencoded",
                                         velisto::test::squareOrderForm(noisyDesign(i)), {});
        ASSERT_TRUE(r.isSuccess()) << r.body.constData();
    }
    // The orders' own pictures, as base64, would make a page past the bound.
    qint64 pictureBytes = 0;
    for (const QFileInfo &f : QDir(own.dataDir.path() + QStringLiteral("/orders")).entryInfoList(QDir::Files))
        pictureBytes += f.size();
    ASSERT_GT(pictureBytes * 4 / 3, 1 << 20);
    const QUrl cartUrl(shopUrl(own.host, QStringLiteral("acart/setcook.cgi")));
    const HttpResult cart = client.get(cartUrl, {});
    ASSERT_TRUE(cart.isSuccess());
    EXPECT_LT(cart.body.size(), 1 << 20);
    const QString page = QString::fromUtf8(cart.body);
    EXPECT_TRUE(page.contains(QStringLiteral("全52件"))) << page.left(600).toStdString();
    // 赤彩樺 at 角24: 2400 yen, seven steps of 400 above 10.5 mm, 1500 for a square seal.
    EXPECT_TRUE(page.contains(QStringLiteral("合計: %1円").arg(52 * 6700))) << page.left(600).toStdString();
    for (int n : {3, 27, 52})
        EXPECT_TRUE(page.contains(QStringLiteral("<td>%1</td>").arg(n))) << n;
    for (int n : {1, 2})
        EXPECT_FALSE(page.contains(QStringLiteral("<td>%1</td>").arg(n))) << n;

    const QRegularExpression img(QStringLiteral("src=\"data:image/png;base64,([A-Za-z0-9+/=]+)\""));
    int impressions = 0;
    for (auto it = img.globalMatch(page); it.hasNext();) {
        const QImage picture = QImage::fromData(QByteArray::fromBase64(it.next().captured(1).toLatin1()));
        ASSERT_EQ(picture.size(), QSize(100, 100));
        ++impressions;
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const QColor c = rgb.pixelColor(x, y);
                ASSERT_TRUE(c.red() == 255 && c.green() == c.blue()) << x << "," << y << " is not red on white";
            }
        // The bar (rows 60 to 90 of 520) prints; the empty middle of the
        // face above the noise does not; outside the blank nothing prints.
        EXPECT_LT(rgb.pixelColor(50, 14).green(), 64);
        EXPECT_EQ(rgb.pixelColor(50, 40), QColor(Qt::white));
        EXPECT_EQ(rgb.pixelColor(1, 1), QColor(Qt::white));
    }
    EXPECT_EQ(impressions, 50);

    // Forty clients take the page and never read it.
    const qint64 idleKb = [&] {
        QFile status(QStringLiteral("/proc/%1/status").arg(own.process.processId()));
        status.open(QIODevice::ReadOnly);
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong();
        return qint64(-1);
    }();
    QByteArray cookie;
    for (const QNetworkCookie &c : client.manager().cookieJar()->cookiesForUrl(cartUrl))
        cookie = c.toRawForm(QNetworkCookie::NameAndValueOnly);
    ASSERT_FALSE(cookie.isEmpty());
    std::vector<std::unique_ptr<QTcpSocket>> unread;
    for (int i = 0; i < 40; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->setReadBufferSize(1);
        socket->connectToHost(QHostAddress::LocalHost, quint16(own.host.section(QLatin1Char(':'), 1).toUInt()));
        ASSERT_TRUE(socket->waitForConnected(5000));
        socket->write("GET /acart/setcook.cgi HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookie + "\r\n\r\n");
        socket->waitForBytesWritten(5000);
        unread.push_back(std::move(socket));
    }
    ASSERT_EQ(logLinesWith(own, "GET /acart/setcook.cgi 200", 41), 41);
    const HttpResult during = client.post(order, "application/x-www-form-urlencoded",
                                          velisto::test::squareOrderForm(noisyDesign(99)), {});
    EXPECT_TRUE(during.isSuccess()) << during.body.constData();
    EXPECT_TRUE(during.body.contains("注文番号: 53"));
    QFile status(QStringLiteral("/proc/%1/status").arg(own.process.processId()));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    qint64 afterKb = -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            afterKb = line.mid(6).trimmed().split(' ').first().toLongLong();
    EXPECT_LT(afterKb, idleKb + 48 * 1024) << "idle " << idleKb << " kB, after " << afterKb << " kB";
}

} // namespace


namespace {

// A raw POST of an order form.
QByteArray orderRequest(const QByteArray &form)
{
    return "POST /upload/strtoimg2.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
        + QByteArray::number(form.size()) + "\r\n\r\n" + form;
}

// The form of a small order (a 2 x 2 design).
const QByteArray kSmallOrder = "size=10.5&sozai=aka&machine=android&width=2&height=2&txt=kg%0D%0Agk";

// Whether the answer is the shop's busy refusal: 503 (which must carry a
// Retry-After of 1 s and the Japanese text saying to try again later).
bool isBusyRefusal(const RawReply &r)
{
    if (r.status() != 503)
        return false;
    EXPECT_TRUE(r.bytes.contains("\r\nRetry-After: 1\r\n")) << r.bytes.constData();
    EXPECT_TRUE(QString::fromUtf8(r.body()).contains(QStringLiteral("しばらくしてから"))) << r.bytes.constData();
    return true;
}

// Stops the server process (SIGSTOP) or lets it go on (SIGCONT), and waits
// until the system shows it so.
bool holdServer(velisto::test::LocalShop &shop, bool hold)
{
    const pid_t pid = pid_t(shop.process.processId());
    if (::kill(pid, hold ? SIGSTOP : SIGCONT) != 0)
        return false;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const char state = line.mid(line.lastIndexOf(')') + 2, 1).at(0);
        if ((state == 'T') == hold)
            return true;
        QThread::yieldCurrentThread();
    }
    return false;
}

// The numbers in the shop's order index.
std::multiset<qint64> indexNumbers(const QString &dataDir)
{
    std::multiset<qint64> numbers;
    QFile index(dataDir + QStringLiteral("/orders.tsv"));
    if (index.open(QIODevice::ReadOnly))
        for (const QByteArray &line : index.readAll().split('\n'))
            if (!line.isEmpty())
                numbers.insert(line.split('\t').first().toLongLong());
    return numbers;
}

// Orders whose clients closed their connections before the server came to
// them (it was held meanwhile) are not stored, and each is logged as 499;
// the orders of the clients still there are stored and confirmed.
TEST(ShopOrderQueue, OrdersOfClientsGoneBeforeTheirTurnAreNotStored)
{
    velisto::test::LocalShop shop;
    ASSERT_TRUE(shop.start()) << shop.log.constData();
    const quint16 port = quint16(shop.host.section(QLatin1Char(':'), 1).toUInt());
    ASSERT_TRUE(holdServer(shop, true));
    velisto::test::ConnectionBurst staying(port, std::vector<QByteArray>(2, orderRequest(kSmallOrder)));
    velisto::test::ConnectionBurst leaving(port, std::vector<QByteArray>(20, orderRequest(kSmallOrder)), true);
    const bool sent = staying.send() && leaving.send();
    ASSERT_TRUE(holdServer(shop, false));
    ASSERT_TRUE(sent);
    ASSERT_TRUE(staying.finish());

    std::multiset<qint64> confirmed;
    for (const RawReply &r : staying.replies())
        confirmed.insert(r.orderNumber());
    EXPECT_EQ(confirmed, (std::multiset<qint64>{1, 2}));
    QList<QByteArray> lines;
    ASSERT_EQ(logLinesWith(shop, "POST /upload/strtoimg2.php ", 22, &lines), 22);
    int gone = 0, stored = 0;
    for (const QByteArray &line : lines) {
        gone += line.contains(" 499 0 ") && line.contains("not stored");
        stored += line.contains(" 200 ");
    }
    EXPECT_EQ(gone, 20) << shop.log.constData();
    EXPECT_EQ(stored, 2);
    EXPECT_EQ(indexNumbers(shop.dataDir.path()), confirmed);
}

// A figure of the server's memory in kB from /proc: "VmRSS" now, "VmHWM"
// the most it has held.
qint64 memoryKb(velisto::test::LocalShop &shop, const char *figure)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(shop.process.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(figure) + ':'))
            return line.mid(qsizetype(qstrlen(figure)) + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

// 300 clients each sending a whole 1 MB form at once: the bodies held at
// once share one budget of 64 MB, past it a body is refused at once with
// 503 (Retry-After and the busy text), every connection holding one is
// served (here: 400, the form is no order), the server's memory at its
// most stays near the budget, and it comes back after the wave.
TEST(ShopBodies, BodiesHeldAtOnceShareOneBudget)
{
    velisto::test::LocalShop shop;
    ASSERT_TRUE(shop.start()) << shop.log.constData();
    const quint16 port = quint16(shop.host.section(QLatin1Char(':'), 1).toUInt());
    BlockingHttpClient client;
    ASSERT_TRUE(client.get(QUrl(shopUrl(shop.host, QStringLiteral("upload/inzai2.php"))), {}).isSuccess());
    const qint64 idleKb = memoryKb(shop, "VmRSS");
    ASSERT_GT(idleKb, 0);

    const QByteArray form = "size=12&txt=" + QByteArray((1 << 20) - 12, 'k');
    velisto::test::ConnectionBurst burst(port, std::vector<QByteArray>(300, orderRequest(form)));
    ASSERT_TRUE(burst.finish(120000));
    int served = 0, busy = 0;
    for (const RawReply &r : burst.replies()) {
        if (isBusyRefusal(r)) {
            ++busy;
            continue;
        }
        EXPECT_EQ(r.status(), 400) << r.bytes.left(300).constData();
        served += r.status() == 400;
    }
    EXPECT_GT(busy, 0);
    // When one was refused, 64 bodies were held: each of them was served.
    EXPECT_GE(served, 64);
    // Refused on their heads, before their bodies were read.
    EXPECT_GE(logLinesWith(shop, "bodies held past 67108864 bytes", 1), 1);
    const qint64 peakKb = memoryKb(shop, "VmHWM"), afterKb = memoryKb(shop, "VmRSS");
#ifndef VELISTO_SANITIZED // AddressSanitizer holds freed memory back and counts its own
    // The budget and a little: the buffers of the connections and the one
    // order being read by the store.
    EXPECT_LT(peakKb - idleKb, (64 + 32) * 1024) << "idle " << idleKb << " kB, at most " << peakKb << " kB";
    EXPECT_LT(afterKb - idleKb, 16 * 1024) << "idle " << idleKb << " kB, after " << afterKb << " kB";
#else
    (void)peakKb;
    (void)afterKb;
#endif
    EXPECT_TRUE(client.get(QUrl(shopUrl(shop.host, QStringLiteral("upload/inzai2.php"))), {}).isSuccess());
}

// Orders wait for the one store thread in a queue of 64: of 100 large
// orders at once the ones past it are refused at once with 503, a
// Retry-After and the busy text; every other one is stored and confirmed,
// none stored without its confirmation.
TEST(ShopOrderQueue, OrdersPastTheQueueAreRefusedAtOnce)
{
    velisto::test::LocalShop shop;
    ASSERT_TRUE(shop.start()) << shop.log.constData();
    const quint16 port = quint16(shop.host.section(QLatin1Char(':'), 1).toUInt());
    // The largest design the shop takes, with a bar of ink: 601 rows of 601.
    QByteArray txt;
    for (int y = 0; y < 601; ++y) {
        if (y > 0)
            txt += "%0A";
        txt += QByteArray(601, y > 280 && y < 320 ? 'g' : 'k');
    }
    const QByteArray form = "size=ka24&sozai=aka&machine=android&width=601&height=601&txt=" + txt;
    velisto::test::ConnectionBurst burst(port, std::vector<QByteArray>(100, orderRequest(form)));
    ASSERT_TRUE(burst.finish(120000));

    std::multiset<qint64> confirmed;
    int busy = 0;
    for (const RawReply &r : burst.replies()) {
        if (isBusyRefusal(r)) {
            ++busy;
            continue;
        }
        ASSERT_EQ(r.status(), 200) << r.bytes.left(300).constData();
        confirmed.insert(r.orderNumber());
    }
    EXPECT_GT(busy, 0);
    // When one was refused, 64 were waiting: each of them is stored.
    EXPECT_GE(confirmed.size(), 64u);
    EXPECT_EQ(std::set<qint64>(confirmed.begin(), confirmed.end()).size(), confirmed.size());
    EXPECT_EQ(indexNumbers(shop.dataDir.path()), confirmed);
    QList<QByteArray> lines;
    logLinesWith(shop, "POST /upload/strtoimg2.php 503", busy, &lines);
    ASSERT_EQ(lines.size(), busy);
    EXPECT_TRUE(lines.first().contains("orders waiting past 64")) << lines.first().constData();
}

} // namespace
