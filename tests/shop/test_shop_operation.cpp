// velisto-shop as the people who run it see it: started on a machine
// without a display, short of file descriptors, on a data folder whose
// numbers are near their end, and failing for a cause the log names.
#include "net/BlockingHttpClient.h"
#include "net/ShopAddress.h"
#include "net/TypefaceService.h"
#include "tests/shop/ShopChecks.h"
#include "tests/support/LocalShop.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <csignal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velisto::net;

namespace {

// Reads the server's log until a line satisfies `wanted` or the time is up;
// the lines read are kept in shop.log.
bool waitForLogLine(velisto::test::LocalShop &shop, const std::function<bool(const QByteArray &)> &wanted,
                    int limitMs = 20000)
{
    // The log is standard error: wait for that channel.
    shop.process.setReadChannel(QProcess::StandardError);
    QDeadlineTimer deadline(limitMs);
    for (;;) {
        shop.log += shop.process.readAllStandardError(); // what came while the client waited
        for (const QByteArray &line : shop.log.split('\n'))
            if (wanted(line))
                return true;
        if (deadline.hasExpired() || shop.process.state() != QProcess::Running)
            return false;
        shop.process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        shop.log += shop.process.readAllStandardError();
    }
}

qsizetype countLogLines(const velisto::test::LocalShop &shop, const QByteArray &part)
{
    qsizetype n = 0;
    for (const QByteArray &line : shop.log.split('\n'))
        n += line.contains(part);
    return n;
}

using velisto::test::postSquareOrder;

velisto::test::RawReply RawReplyOf(const QByteArray &bytes)
{
    velisto::test::RawReply r;
    r.bytes = bytes;
    return r;
}
using velisto::test::writeFile;

QByteArray indexLine(const QByteArray &number)
{
    return number + "\t0123456789abcdef0123456789abcdef\taka\tka24\t5800\t520\t520\t2026-01-05T10:00:00Z\n";
}

// On a server without a display (no DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM at all), a typeface picture and an order are served.
TEST(ShopOperation, ServesPicturesAndOrdersWithoutADisplay)
{
    velisto::test::LocalShop shop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    shop.process.setProcessEnvironment(env);
    ASSERT_TRUE(shop.start()) << shop.log.constData();

    BlockingHttpClient client;
    const TypefaceQuery q{QStringLiteral("山田"), QStringLiteral("太郎"), QStringLiteral("12"),
                          QStringLiteral("tate"), QStringLiteral("t")};
    const TypefaceImage img = fetchTypefaceImage(client, typefaceRequestUrl(shop.host, q), 30000);
    ASSERT_EQ(img.outcome, TypefaceImage::Outcome::Picture) << img.errorText.toStdString() << shop.log.constData();
    EXPECT_EQ(img.image.size(), QSize(280, 280));
    EXPECT_GT(velisto::test::judgeTypefacePicture(img.image, 240, false).greenPixels, 0);

    const velisto::test::PostedOrder posted = postSquareOrder(shop.host);
    EXPECT_EQ(posted.number, 1) << posted.body.constData();
}

// Numbers are 64-bit: an index at the largest 32-bit number goes on past it,
// and one at the largest number there is refuses orders with a clear 500 and
// a log line, before and after a restart, rather than wrapping to a number
// already given. A picture name of more digits than any number counts as the
// last number taken; a name counts only when it begins with a digit, so a
// stray name of white space and nines takes no number. A picture left half
// written by a crash (before its rename) is removed at the start and takes
// no number either.
TEST(ShopOperation, OrderNumbersNeverWrapNorRepeat)
{
    struct Case {
        const char *name;
        QByteArray index;
        QByteArray picture;  // a file in the picture folder, or none
        qint64 expected;     // 0: refused
        bool pictureRemains; // the file is still there once the server has started
    };
    const Case cases[] = {
        {"past the largest 32-bit number", indexLine("2147483647"), {}, 2147483648LL, true},
        {"at the largest number", indexLine("9223372036854775807"), {}, 0, true},
        {"a picture name past every number", indexLine("3"), "99999999999999999999.png", 0, true},
        {"a line feed and 22 nines", indexLine("3"), "\n" + QByteArray(22, '9'), 4, true},
        {"spaces before the digits", indexLine("3"), "  12.png", 4, true},
        {"a picture numbered past the index", indexLine("3"), "12.png", 13, true},
        {"a picture left half written", indexLine("3"), "7.png.tmp", 4, false},
        {"one left past every number", indexLine("3"), "99999999999999999999.png.tmpa1B2c3", 4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString dataDir = velisto::test::seedDataFolder(root, c.index);
        if (HasFailure())
            return;
        const QString picture = dataDir + QStringLiteral("/orders/") + QFile::decodeName(c.picture);
        if (!c.picture.isEmpty())
            writeFile(picture, "x");
        const QStringList picturesBefore = QDir(dataDir + QStringLiteral("/orders")).entryList(QDir::Files);

        for (int run = 0; run < 2; ++run) { // the second after a restart
            velisto::test::LocalShop shop;
            ASSERT_TRUE(shop.start(dataDir)) << shop.log.constData();
            if (!c.picture.isEmpty()) {
                EXPECT_EQ(QFile::exists(picture), c.pictureRemains);
            }
            const velisto::test::PostedOrder posted = postSquareOrder(shop.host);
            if (c.expected > 0) {
                EXPECT_EQ(posted.number, c.expected + run) << posted.body.constData();
                continue;
            }
            EXPECT_EQ(posted.status, 500) << posted.body.constData();
            EXPECT_EQ(posted.number, 0);
            EXPECT_TRUE(waitForLogLine(shop, [](const QByteArray &line) {
                return line.contains("POST /upload/strtoimg2.php 500") && line.contains("no order number is left");
            })) << shop.log.constData();
            EXPECT_EQ(QDir(dataDir + QStringLiteral("/orders")).entryList(QDir::Files), picturesBefore);
        }
    }
}

// SIGTERM (or SIGINT) while clients post orders: the server takes no more
// connections, answers the orders in hand (each stored and confirmed), says
// that it has stopped and ends with status 0. Every confirmed order is in
// the index and the index holds no other; no answer is cut short.
void expectOrderlyStop(int signal, const QByteArray &name)
{
    SCOPED_TRACE(name.constData());
    velisto::test::LocalShop shop;
    ASSERT_TRUE(shop.start()) << shop.log.constData();
    const quint16 port = quint16(shop.host.section(QLatin1Char(':'), 1).toUInt());
    const QByteArray form = velisto::test::squareOrderForm(velisto::test::composedSquare());
    const QByteArray request = "POST /upload/strtoimg2.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
        + QByteArray::number(form.size()) + "\r\n\r\n" + form;

    // Clients that post again as soon as they have their answer, until no
    // connection is taken any more.
    constexpr int kClients = 6;
    struct Client {
        std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
        QByteArray reply;
        bool connected = false, done = false;
    };
    std::vector<Client> clients(kClients);
    std::multiset<qint64> confirmed;
    QStringList cut; // answers that came in part
    bool terminated = false;
    QEventLoop loop;
    const auto settle = [&] {
        if (shop.process.state() == QProcess::NotRunning
            && std::all_of(clients.begin(), clients.end(), [](const Client &c) { return c.done; }))
            loop.quit();
    };
    const auto ask = [&](Client &c) {
        c.reply.clear();
        c.connected = false;
        c.socket->connectToHost(QHostAddress::LocalHost, port);
    };
    for (Client &c : clients) {
        QTcpSocket *s = c.socket.get();
        QObject::connect(s, &QTcpSocket::connected, s, [&c, s, &request] {
            c.connected = true;
            s->write(request);
        });
        QObject::connect(s, &QTcpSocket::readyRead, s, [&c, s] { c.reply += s->readAll(); });
        QObject::connect(s, &QTcpSocket::errorOccurred, s, [&, s] {
            if (!c.connected) { // no connection taken: the server has stopped taking them
                c.done = true;
                settle();
            }
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, [&, s] {
            c.reply += s->readAll();
            const qint64 number = RawReplyOf(c.reply).orderNumber();
            if (number > 0)
                confirmed.insert(number);
            else if (!c.reply.isEmpty())
                cut << QString::fromUtf8(c.reply.left(200));
            if (!terminated && confirmed.size() >= 6) {
                terminated = true;
                ::kill(pid_t(shop.process.processId()), signal); // with the other clients' orders in hand
            }
            QTimer::singleShot(0, s, [&] { ask(c); });
        });
    }
    QObject::connect(&shop.process, &QProcess::finished, &loop, settle);
    for (Client &c : clients)
        ask(c);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit); // the bound of the whole run
    loop.exec();

    ASSERT_EQ(shop.process.state(), QProcess::NotRunning) << "still running";
    EXPECT_EQ(shop.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(shop.process.exitCode(), 0);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("\n")).toStdString();
    QFile index(shop.dataDir.filePath(QStringLiteral("orders.tsv")));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    std::multiset<qint64> stored;
    for (const QByteArray &line : index.readAll().split('\n'))
        if (!line.isEmpty())
            stored.insert(line.split('\t').first().toLongLong());
    EXPECT_EQ(stored, confirmed);

    shop.log += shop.process.readAllStandardError();
    const QList<QByteArray> lines = shop.log.trimmed().split('\n');
    qsizetype stopping = -1, answeredAfter = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (stopping < 0 && lines[i].contains(name + ": taking no more connections"))
            stopping = i;
        else if (stopping >= 0)
            answeredAfter += lines[i].contains("POST /upload/strtoimg2.php 200");
    }
    ASSERT_GE(stopping, 0) << shop.log.constData();
    EXPECT_GT(answeredAfter, 0) << "no order was in hand at the signal: " << shop.log.constData();
    EXPECT_EQ(lines.last(), "velisto-shop stopped");
}

TEST(ShopOperation, StopSignalsFinishTheOrdersInHandAndEndCleanly)
{
    expectOrderlyStop(SIGTERM, "SIGTERM");
    expectOrderlyStop(SIGINT, "SIGINT");
}

// A write the system refuses names the system's reason in the request's log
// line; a data folder the server cannot use names it in the exit message.
TEST(ShopOperation, FailuresNameTheirCause)
{
    {
        velisto::test::LocalShop shop;
        ASSERT_TRUE(shop.start()) << shop.log.constData();
        // Smaller than any order picture.
        const rlimit limit{100, RLIM_INFINITY};
        ASSERT_EQ(::prlimit(pid_t(shop.process.processId()), RLIMIT_FSIZE, &limit, nullptr), 0);
        EXPECT_EQ(postSquareOrder(shop.host).status, 500);
        EXPECT_TRUE(waitForLogLine(shop, [](const QByteArray &line) {
            return line.contains("POST /upload/strtoimg2.php 500") && line.contains("File too large");
        })) << shop.log.constData();
    }
    {
        QTemporaryDir root;
        const QString notAFolder = root.filePath(QStringLiteral("plain-file"));
        writeFile(notAFolder, "x");
        QProcess process;
        process.start(QStringLiteral(VELISTO_SHOP_EXE),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), notAFolder});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 1);
        const QString message = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(message.contains(QStringLiteral("cannot use the data folder ") + notAFolder))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("Not a directory"))) << message.toStdString();
    }
}

// Out of file descriptors, the server says so once, keeps the waiting
// connections waiting (no spin, no stop) and serves them once descriptors
// are free again, saying that too.
TEST(ShopOperation, RunningOutOfDescriptorsIsLoggedOnceAndServingGoesOn)
{
#ifdef VELISTO_SANITIZED
    // UBSan's type check reads memory through a pipe of its own: a process
    // without a free descriptor fails that check whatever it runs.
    GTEST_SKIP() << "a sanitized server cannot run out of descriptors";
#endif
    velisto::test::LocalShop shop;
    ASSERT_TRUE(shop.start()) << shop.log.constData();
    const quint16 port = quint16(shop.host.section(QLatin1Char(':'), 1).toUInt());
    const pid_t pid = pid_t(shop.process.processId());
    const auto openDescriptors = QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size();
    ASSERT_GT(openDescriptors, 0);
    const rlimit limit{rlim_t(openDescriptors + 8), rlim_t(openDescriptors + 8)};
    ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &limit, nullptr), 0);

    // Idle connections (plain sockets, closed at once when asked) until the
    // server cannot take another: a few more than the limit leaves room for.
    std::vector<int> idle;
    const auto closeIdle = [&] {
        for (int fd : idle)
            ::close(fd);
        idle.clear();
    };
    for (int i = 0; i < 12; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr *>(&at), sizeof at), 0);
        idle.push_back(fd);
    }
    const auto connectOne = [&](const QByteArray &request) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(socket->waitForConnected(5000));
        socket->write(request);
        socket->waitForBytesWritten(5000);
        return socket;
    };
    if (!waitForLogLine(shop, [](const QByteArray &line) {
            return line.contains("cannot accept connections: Too many open files");
        })) {
        closeIdle();
        FAIL() << shop.log.constData();
    }

    // These wait in the listen queue meanwhile.
    std::vector<std::unique_ptr<QTcpSocket>> waiting;
    for (int i = 0; i < 3; ++i)
        waiting.push_back(
            connectOne("GET /upload/inzai2.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    closeIdle();

    for (auto &socket : waiting) {
        QByteArray reply;
        QDeadlineTimer deadline(20000);
        while (socket->state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            socket->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
            reply += socket->readAll();
        }
        reply += socket->readAll();
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 200 ")) << reply.left(200).constData();
    }
    EXPECT_TRUE(waitForLogLine(shop, [](const QByteArray &line) {
        return line.contains("accepting connections again");
    })) << shop.log.constData();
    EXPECT_EQ(countLogLines(shop, "cannot accept connections"), 1) << shop.log.constData();
    EXPECT_EQ(shop.process.state(), QProcess::Running);
}

} // namespace
