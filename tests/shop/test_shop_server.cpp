// velisto-shop as a real process on a free loopback port, reached through
// the application's own HTTP client.
#include "net/BlockingHttpClient.h"
#include "shop/DesignText.h"
#include "raster/Normalisers.h"
#include "raster/SealSizes.h"
#include "net/ShopAddress.h"
#include "tests/shop/ShopChecks.h"
#include "net/TypefaceService.h"
#include "tests/support/LocalShop.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velisto::net;

namespace {

// Every test of this suite talks to one server process, started once in SetUpTestSuite, so orders
// and log lines left by one test are still there in the next; only the client is fresh, since
// gtest builds a new fixture object for each test.
class ShopProcess : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        shop = new velisto::test::LocalShop;
        // The log is copied only after start succeeds and logRead stays 0, so the first
        // newLogLines call also returns the startup lines; tests that count lines call newLogLines
        // once first to throw those away.
        ASSERT_TRUE(shop->start()) << shop->log.constData();
        // This points into the LocalShop object, so it is valid only until TearDownTestSuite
        // deletes shop, which is why it is reset to nullptr there.
        process = &shop->process;
        host = shop->host;
        log = shop->log;
    }
    static void TearDownTestSuite()
    {
        delete shop;
        shop = nullptr;
        process = nullptr;
    }

    static QUrl url(const QString &pathAndQuery) { return QUrl(shopUrl(host, pathAndQuery)); }

    // Log lines written since the last call.
    static QList<QByteArray> newLogLines()
    {
        // This gives the server up to 300 ms to write the line for a request just answered; it
        // returns sooner once stderr has data, and all of it is appended to the shared log.
        process->waitForReadyRead(300);
        log += process->readAllStandardError();
        // The text from the cursor is split at '\n'. A trailing piece without its line end is
        // returned now and read again on the next call, because the cursor stops after the last
        // '\n'.
        QList<QByteArray> lines = log.mid(logRead).split('\n');
        // Example: with the log "a\nb", logRead becomes 2, so the next call starts at "b".
        logRead = log.lastIndexOf('\n') + 1;
        // When the log ends with '\n', split leaves an empty last element; removing empty elements
        // drops it and any blank lines.
        lines.removeAll(QByteArray());
        return lines;
    }

    // These static members are shared by all tests and live from SetUpTestSuite to
    // TearDownTestSuite; log and logRead together form the cursor that newLogLines moves forward.
    static inline velisto::test::LocalShop *shop = nullptr;
    static inline QProcess *process = nullptr;
    static inline QString host;
    static inline QByteArray log;
    static inline qsizetype logRead = 0;

    BlockingHttpClient client;
};

TEST_F(ShopProcess, LoopbackShopUsesPlainHttp)
{
    // For a loopback host, shopUrl gives plain http with the port the server reported at start.
    EXPECT_TRUE(url(QStringLiteral("upload/inzai2.php")).toString().startsWith(QLatin1String("http://127.0.0.1:")));
}

TEST_F(ShopProcess, MaterialListIsShiftJis)
{
    // This drops the lines of earlier tests and of startup, so the call after the request sees
    // only this request's line.
    newLogLines();
    const HttpResult r = client.get(url(QStringLiteral("upload/inzai2.php")), {});
    ASSERT_TRUE(r.isSuccess()) << r.errorText.toStdString();
    // The decoder keeps its error flag after decode, which is what hasError checks.
    QStringDecoder sjis("Shift_JIS");
    const QString text = sjis.decode(r.body);
    EXPECT_FALSE(sjis.hasError());
    const auto records = velisto::test::readMaterialRecords(text);
    EXPECT_GE(records.size(), 10);
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const auto &rec) {
        return rec.code == QLatin1String("aka") && rec.sizeKey == QStringLiteral("角15");
    }));
    // One log line for the one request.
    const QList<QByteArray> lines = newLogLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("GET /upload/inzai2.php 200")) << lines[0].constData();
}

TEST_F(ShopProcess, TypefacePictureFromTheRealServer)
{
    struct Case {
        const char *sei, *mei, *label, *muki, *syotai;
    };
    // The cases cover a vertical and two rotated directions, square labels starting with 角, a
    // first name with a character outside the Basic Multilingual Plane, and empty muki and syotai
    // left to the server's defaults.
    const Case cases[] = {{"山田", "太郎", "10.5", "tate", "t"},
                          {"佐藤", "", "角21", "migi", "g"},
                          {"株式会社", "", "角24", "hidari", "ka"},
                          {"𠮷野", "花", "18", "", ""}};
    for (const Case &c : cases) {
        const TypefaceQuery q{QString::fromUtf8(c.sei), QString::fromUtf8(c.mei), QString::fromUtf8(c.label),
                              QString::fromLatin1(c.muki), QString::fromLatin1(c.syotai)};
        const TypefaceImage img = fetchTypefaceImage(client, typefaceRequestUrl(host, q), 30000);
        ASSERT_EQ(img.outcome, TypefaceImage::Outcome::Picture) << c.sei << img.errorText.toStdString();
        // Only a label starting with 角 is judged as a square seal; the others as round.
        const bool square = QString::fromUtf8(c.label).startsWith(QStringLiteral("角"));
        const int size = velisto::seal::sizeValueText(QString::fromUtf8(c.label)).toInt();
        // The picture's side is the size value plus a 20-pixel margin on each side. For example, a
        // size of 210 gives 250 × 250.
        EXPECT_EQ(img.image.size(), QSize(size + 40, size + 40)) << c.sei;
        const auto v = velisto::test::judgeTypefacePicture(img.image, size, square);
        EXPECT_EQ(v.strayPixels, 0) << c.sei;
        EXPECT_EQ(v.offBlank, 0) << c.sei;
        // At least one fifteenth of the blank area must be green, so a nearly empty picture fails.
        EXPECT_GT(v.greenPixels, v.blankPixels / 15) << c.sei;

        // On the wire: a palette PNG of black and pure green, smaller than
        // its pixels at one bit each.
        const HttpResult raw = client.get(QUrl::fromEncoded(typefaceRequestUrl(host, q)), {});
        ASSERT_TRUE(raw.isSuccess()) << c.sei;
        const QByteArray &png = raw.body;
        // A PNG starts with an 8-byte signature, then the 4-byte length of the first chunk, so the
        // chunk type sits at bytes 12–15. In IHDR, width and height take bytes 16–23, bit depth
        // byte 24 and colour type byte 25.
        ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n") && png.mid(12, 4) == "IHDR") << c.sei;
        EXPECT_EQ(int(png[25]), 3) << c.sei; // colour type: palette
        const qsizetype plte = png.indexOf("PLTE");
        ASSERT_GT(plte, 0) << c.sei;
        // This matches the chunk's 4-byte length field before "PLTE" plus 6 palette bytes: a
        // length of 6 means exactly two RGB entries, black and pure green.
        EXPECT_EQ(png.mid(plte - 4, 4 + 4 + 6), QByteArray::fromHex("00000006" "504c5445" "000000" "00ff00")) << c.sei;
        // The bound is the size of the pixels at one bit each. For example, a side of 250 allows
        // at most 250·250/8 = 7812 bytes, so the data must be compressed.
        EXPECT_LT(png.size(), (size + 40) * (size + 40) / 8) << c.sei;
    }
}

TEST_F(ShopProcess, TypefaceErrorsAreStatusesWithAShortText)
{
    // The queries are an empty family name, an unknown syotai, and a size the square endpoint does
    // not take.
    for (const char *q : {"syotaiimage2.php?sei=&mei=&muki=tate&syotai=t&size=210",
                          "syotaiimage2.php?sei=a&mei=&muki=tate&syotai=q&size=210",
                          "syotaiimagekaku2.php?sei=a&mei=&muki=tate&syotai=t&size=999"}) {
        const HttpResult r = client.get(QUrl::fromEncoded(typefaceBaseUrl(host).toLatin1() + q), {});
        EXPECT_TRUE(r.responded) << q;
        EXPECT_EQ(r.status, 400) << q;
        EXPECT_FALSE(r.body.isEmpty());
        // The same refusal seen through fetchTypefaceImage must come out as a failed request, not
        // as a picture.
        const TypefaceImage img = fetchTypefaceImage(client, typefaceBaseUrl(host).toLatin1() + q, 5000);
        EXPECT_EQ(img.outcome, TypefaceImage::Outcome::RequestFailed) << q;
    }
    EXPECT_EQ(client.get(url(QStringLiteral("nosuch")), {}).status, 404);
}

using velisto::test::composedSquare;

TEST_F(ShopProcess, OrderRoundTripAndCart)
{
    // The stored picture is compared with this design after conversion to RGBA8888, so the round
    // trip must keep every pixel.
    const QImage design = composedSquare();
    const QByteArray form = velisto::test::squareOrderForm(design);
    const HttpResult posted = client.post(url(QStringLiteral("upload/strtoimg2.php")),
                                          "application/x-www-form-urlencoded", form, {});
    ASSERT_TRUE(posted.isSuccess()) << posted.body.constData();
    const QString page = QString::fromUtf8(posted.body);
    const auto number = QRegularExpression(QStringLiteral("注文番号: (\\d+)")).match(page);
    ASSERT_TRUE(number.hasMatch()) << posted.body.constData();

    // Stored under the data folder with its number, the same pixels.
    const QImage stored(shop->dataDir.path() + QStringLiteral("/orders/") + number.captured(1) + QStringLiteral(".png"));
    EXPECT_EQ(stored.convertToFormat(QImage::Format_RGBA8888), design);

    // The cart of this client (its cookie) lists it; another client's does not.
    const HttpResult cart = client.get(url(QStringLiteral("acart/setcook.cgi")), {});
    ASSERT_TRUE(cart.isSuccess());
    EXPECT_TRUE(QString::fromUtf8(cart.body).contains(QStringLiteral("<td>%1</td>").arg(number.captured(1))));
    BlockingHttpClient stranger;
    const HttpResult other = stranger.get(url(QStringLiteral("acart/setcook.cgi")), {});
    ASSERT_TRUE(other.isSuccess());
    EXPECT_FALSE(QString::fromUtf8(other.body).contains(QStringLiteral("<td>%1</td>").arg(number.captured(1))));
}

TEST_F(ShopProcess, MalformedOrderIsRefused)
{
    QByteArray txt = velisto::shopserver::imageToDesignText(composedSquare(), "\r\n");
    txt.chop(1); // the last row one letter short
    // The other fields give a 520 × 520 square, so the server checks the text row by row against
    // these numbers and names the first bad row.
    const QByteArray form = "size=ka24&sozai=aka&machine=android&width=520&height=520&txt="
        + txt.toPercentEncoding();
    const HttpResult r = client.post(url(QStringLiteral("upload/strtoimg2.php")),
                                     "application/x-www-form-urlencoded", form, {});
    EXPECT_TRUE(r.responded);
    EXPECT_EQ(r.status, 400);
    EXPECT_TRUE(r.body.contains("row 520")) << r.body.constData();
    // The order endpoint takes only POST; a GET on it gets 405.
    EXPECT_EQ(client.get(url(QStringLiteral("upload/strtoimg2.php")), {}).status, 405);
}

TEST_F(ShopProcess, BodyPastOneMegabyteIs413)
{
    // A body of exactly the limit is read (and refused as an order);
    // one byte more is refused unread.
    struct Case {
        qsizetype bytes;
        int status;
    };
    // 1048576 is exactly 1 MiB. A body of that size is read and then refused as a malformed order,
    // with 400; the status alone tells whether the body was read.
    for (const Case c : {Case{1048576, 400}, Case{1048577, 413}}) {
        const HttpResult r = client.post(url(QStringLiteral("upload/strtoimg2.php")),
                                         "application/x-www-form-urlencoded", QByteArray(c.bytes, 'a'), {});
        EXPECT_TRUE(r.responded) << c.bytes << r.errorText.toStdString();
        EXPECT_EQ(r.status, c.status) << c.bytes;
    }
    // The server goes on serving.
    EXPECT_TRUE(client.get(url(QStringLiteral("upload/inzai2.php")), {}).isSuccess());
}

TEST_F(ShopProcess, HalfFinishedRequestsAreClosed)
{
    const quint16 port = quint16(host.section(QLatin1Char(':'), 1).toUInt());
    const QByteArray halves[] = {
        "GET /upload/inzai2.php HTTP/1.1\r\nHost: 127.0.0.1\r\n", // the header never ends
        "POST /upload/strtoimg2.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\nsize=ka", // nor the body
    };
    // The sockets are kept in the vector so both half requests stay open while the normal request
    // below is served.
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (const QByteArray &half : halves) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(socket->waitForConnected(5000));
        socket->write(half);
        ASSERT_TRUE(socket->waitForBytesWritten(5000));
        sockets.push_back(std::move(socket));
    }
    QElapsedTimer clock;
    clock.start();
    // Meanwhile every other request is answered.
    EXPECT_TRUE(client.get(url(QStringLiteral("upload/inzai2.php")), {}).isSuccess());
    // A half request must not hold up other clients: the normal answer has to come within 2
    // seconds of the halves being sent.
    EXPECT_LT(clock.elapsed(), 2000);
    for (auto &socket : sockets) {
        QDeadlineTimer deadline(15000);
        // waitForDisconnected may return before the socket is closed, so the loop waits again
        // until the shared 15-second deadline.
        while (socket->state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired())
            socket->waitForDisconnected(int(std::max<qint64>(1, deadline.remainingTime())));
        EXPECT_EQ(socket->state(), QAbstractSocket::UnconnectedState);
        // Closing a half request must not answer it with a 200.
        EXPECT_FALSE(socket->readAll().contains(" 200 "));
    }
    EXPECT_LT(clock.elapsed(), 15000);
    // This reads the log lines of these connections, so the next test's first call does not return
    // them.
    newLogLines();
}

TEST_F(ShopProcess, LogLineKeepsPercentEscapes)
{
    newLogLines();
    struct Case {
        const char *target;
        int status;
    };
    // The first target keeps %2F encoded inside the path and is still served. The second carries
    // escapes and is refused. Both must be logged byte for byte as sent.
    const Case cases[] = {{"upload%2Finzai2.php", 200},
                          {"syotaiimage2.php?sei=%E5%B1%B1&mei=&muki=tate&syotai=%2F&size=210", 400}};
    for (const Case &c : cases) {
        const HttpResult r = client.get(QUrl::fromEncoded(typefaceBaseUrl(host).toLatin1() + c.target), {});
        ASSERT_EQ(r.status, c.status) << c.target;
        QList<QByteArray> lines;
        QDeadlineTimer deadline(5000);
        // The log line may arrive after the reply, so this polls for up to 5 seconds instead of
        // reading once.
        while (lines.isEmpty() && !deadline.hasExpired())
            lines = newLogLines();
        ASSERT_EQ(lines.size(), 1) << c.target;
        // The expected line is a UTC timestamp, the peer address, method, raw target, status and
        // body size. The target is escaped because it contains '.', '?' and '%'.
        const QRegularExpression expected(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ 127\\.0\\.0\\.1 GET %1 %2 %3$")
                .arg(QRegularExpression::escape(QLatin1Char('/') + QLatin1String(c.target)),
                     QString::number(c.status), QString::number(r.body.size())));
        EXPECT_TRUE(expected.match(QString::fromUtf8(lines[0])).hasMatch()) << lines[0].constData();
    }
}

// Text answers go compressed to a client that takes brotli or gzip (brotli
// first), plain to one that takes neither; pictures always go as they are.
TEST_F(ShopProcess, TextAnswersAreCompressedForClientsThatTakeIt)
{
    const quint16 port = quint16(host.section(QLatin1Char(':'), 1).toUInt());
    const QByteArray list = "GET /upload/inzai2.php HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const QByteArray picture =
        "GET /syotaiimage2.php?sei=%E5%B1%B1&mei=&muki=tate&syotai=t&size=210 HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    struct Case {
        QByteArray request;
        const char *acceptEncoding;
        const char *coding; // the Content-Encoding expected, "" for none
    };
    // When both codings are offered, brotli wins. "br;q=0" rules brotli out. Identity or no header
    // means no coding. The picture stays uncoded even when both are offered.
    const Case cases[] = {
        {list, "gzip, deflate", "gzip"},
        {list, "gzip, deflate, br", "br"},
        {list, "br;q=0, gzip", "gzip"},
        {list, "identity", ""},
        {list, nullptr, ""},
        {picture, "gzip, br", ""},
    };
    // This reference body is what the uncompressed rows of the table below are compared with.
    const HttpResult plain = client.get(url(QStringLiteral("upload/inzai2.php")), {});
    ASSERT_TRUE(plain.isSuccess());
    for (const Case &c : cases) {
        const QByteArray accept =
            c.acceptEncoding ? "Accept-Encoding: " + QByteArray(c.acceptEncoding) + "\r\n" : QByteArray();
        const velisto::test::RawReply r = velisto::test::rawExchange(port, c.request + accept + "\r\n");
        ASSERT_EQ(r.status(), 200) << c.acceptEncoding;
        // The head is cut just after the last header line's "\r\n" and lowercased, so the header
        // name matches in any case.
        const QByteArray head = r.bytes.left(r.bytes.indexOf("\r\n\r\n") + 2).toLower();
        const qsizetype at = head.indexOf("content-encoding: ");
        // 18 is the length of "content-encoding: "; the value runs up to the next '\r'.
        const QByteArray coding = at < 0 ? QByteArray() : head.mid(at + 18).split('\r').first();
        EXPECT_EQ(coding, QByteArray(c.coding)) << c.acceptEncoding;
        const QByteArray body = r.bytes.mid(r.bytes.indexOf("\r\n\r\n") + 4);
        // Only the list is checked for size, and only against the plain body; a compressed answer
        // must be strictly smaller.
        if (c.request == list) {
            if (coding.isEmpty())
                EXPECT_EQ(body, plain.body) << c.acceptEncoding;
            else
                EXPECT_LT(body.size(), plain.body.size()) << c.acceptEncoding;
        }
    }
}

// A HEAD answer carries its GET's head (status and Content-Length) and no
// body, refusals too.
TEST_F(ShopProcess, HeadCarriesTheHeadOfItsGetAlone)
{
    const quint16 port = quint16(host.section(QLatin1Char(':'), 1).toUInt());
    // HEAD: the GET's status and Content-Length, nothing after the head.
    const QByteArray picture = "/syotaiimage2.php?sei=%E5%B1%B1&mei=&muki=tate&syotai=t&size=210";
    for (const QByteArray &target : {QByteArray("/upload/inzai2.php"), picture}) {
        const velisto::test::RawReply get =
            velisto::test::rawExchange(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const velisto::test::RawReply head =
            velisto::test::rawExchange(port, "HEAD " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        ASSERT_EQ(get.status(), 200) << target.constData();
        ASSERT_EQ(head.status(), 200) << target.constData();
        // The GET's body length is whatever follows its blank line, and it must equal the
        // Content-Length in the HEAD answer.
        const qsizetype getBody = get.bytes.size() - (get.bytes.indexOf("\r\n\r\n") + 4);
        // The HEAD answer ends at the blank line after its head, so no body byte follows.
        EXPECT_TRUE(head.bytes.endsWith("\r\n\r\n")) << target.constData() << ": " << head.bytes.size() << " bytes";
        EXPECT_TRUE(head.bytes.toLower().contains("content-length: " + QByteArray::number(getBody) + "\r\n"))
            << head.bytes.constData();
    }
    // Refused, a HEAD gets its refusal's head alone too.
    struct Refused {
        QByteArray request;
        int status;
    };
    // The cases are HEAD on a POST-only endpoint (405), no Host header (400), and a header line
    // ended by a bare "\n" (400).
    for (const Refused &c : {Refused{"HEAD /upload/strtoimg2.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 405},
                             Refused{"HEAD /upload/inzai2.php HTTP/1.1\r\n\r\n", 400},
                             Refused{"HEAD /upload/inzai2.php HTTP/1.1\r\nHost: 127.0.0.1\nX: y\r\n\r\n", 400}}) {
        const velisto::test::RawReply r = velisto::test::rawExchange(port, c.request);
        EXPECT_EQ(r.status(), c.status) << c.request.constData();
        EXPECT_TRUE(r.bytes.endsWith("\r\n\r\n")) << r.bytes.constData();
    }
}

// A typeface request the service cannot draw is refused with 400 and a
// reason in Japanese saying what the service takes.
TEST_F(ShopProcess, TypefaceRefusalsSayInJapaneseWhatTheServiceTakes)
{
    struct Case {
        const char *query;
        const char *reason;
    };
    // The first two family names are over four characters, one in kanji and one in Latin letters.
    // The last query is not valid UTF-8, so only the word UTF-8 is expected in its reason.
    const Case cases[] = {
        {"sei=%E5%B1%B1%E7%94%B0%E8%8A%B1%E5%AD%90%E6%A7%98&mei=&muki=tate&syotai=t&size=210", "姓は4文字までです"},
        {"sei=Tanaka&mei=&muki=tate&syotai=t&size=210", "姓は4文字までです"},
        {"sei=&mei=%E5%A4%AA&muki=tate&syotai=t&size=210", "姓を入力してください"},
        {"sei=%E5%B1%B1&mei=%E4%B8%80%E4%BA%8C%E4%B8%89%E5%9B%9B%E4%BA%94&muki=tate&syotai=t&size=210",
         "名は4文字までです"},
        {"sei=%E5%B1%B1&mei=&muki=yoko&syotai=t&size=210", "字の向き（muki）は tate、migi、hidari のいずれかです"},
        {"sei=%E5%B1%B1&mei=&muki=tate&syotai=q&size=210", "書体（syotai）は t、i、ko、r、ka、g のいずれかです"},
        {"sei=%E5%B1%B1&mei=&muki=tate&syotai=t&size=250",
         "サイズ（size）は 180、200、210、240、270、300、330、360、420、480 のいずれかです"},
        {"sei=%FF%FE&mei=&muki=tate&syotai=t&size=210", "UTF-8"},
    };
    for (const Case &c : cases) {
        const HttpResult r = client.get(QUrl::fromEncoded(typefaceBaseUrl(host).toLatin1() + "syotaiimage2.php?" + c.query), {});
        EXPECT_EQ(r.status, 400) << c.query;
        // The reason must be valid UTF-8 even when the query that caused it was not.
        EXPECT_TRUE(r.body.isValidUtf8()) << c.query;
        EXPECT_TRUE(QString::fromUtf8(r.body).contains(QString::fromUtf8(c.reason))) << c.query << ": " << r.body.constData();
    }
}

} // namespace

