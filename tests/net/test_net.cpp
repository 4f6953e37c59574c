// The typeface-service client: the name encoding, the request as it goes on
// the wire, and the failure kinds of the fetch.
#include "net/BlockingHttpClient.h"
#include "tests/net/ScriptedHttpServer.h"
#include "net/ShopAddress.h"
#include "net/TypefaceService.h"
#include "net/UrlEncoding.h"
#include "platform/Platform.h"
#include "tests/support/PngHeader.h"
#include "tests/support/QtApp.h"

#include <QBuffer>
#include <QCursor>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velisto::net;
using velisto::test::ScriptedHttpServer;

namespace {

struct EncodingCase {
    const char *utf8;
    const char *encoded;
};

// Expects spaces as "+", other bytes outside the kept set as uppercase percent-encoded UTF-8, and
// "~" escaped as "%7E". The characters '()*!$@, letters, digits and -._ pass through, and an empty
// name gives empty bytes.
TEST(UrlEncodeName, EncodesLikeTheServiceExpects)
{
    const EncodingCase cases[] = {
        {"A B", "A+B"},
        {"山", "%E5%B1%B1"},
        {"𠮷", "%F0%A0%AE%B7"}, // outside the basic plane: one character, four bytes
        {"~+&", "%7E%2B%26"},
        {"'()*!$@", "'()*!$@"},
        {"Az09-._", "Az09-._"},
        {"=/?#%\"", "%3D%2F%3F%23%25%22"},
        {"山田 太郎", "%E5%B1%B1%E7%94%B0+%E5%A4%AA%E9%83%8E"},
        {"", ""},
    };
    // Each failure prints the input name, so a broken case names itself.
    for (const auto &c : cases)
        EXPECT_EQ(urlEncodeName(QString::fromUtf8(c.utf8)), QByteArray(c.encoded)) << c.utf8;
}

TEST(TypefaceRequest, TargetHasPathAndKeysInOrder)
{
    // The fields go sei, mei, size label, muki, syotai. The target always puts the keys in the
    // order sei, mei, muki, syotai, size, and keeps empty ones as "key=". The label "角21" picks
    // the kaku path and gives size=420.
    TypefaceQuery q{QStringLiteral("山田"), QString(), QStringLiteral("角21"),
                    QStringLiteral("migi"), QStringLiteral("ko")};
    EXPECT_EQ(typefaceRequestTarget(q),
              QByteArray("syotaiimagekaku2.php?sei=%E5%B1%B1%E7%94%B0&mei=&muki=migi&syotai=ko&size=420"));

    // Without "角", the label "10.5" picks syotaiimage2.php and gives size=210. The empty muki and
    // syotai still appear as keys with empty values.
    q = {QStringLiteral("A B"), QStringLiteral("太郎"), QStringLiteral("10.5"), QString(), QString()};
    EXPECT_EQ(typefaceRequestTarget(q),
              QByteArray("syotaiimage2.php?sei=A+B&mei=%E5%A4%AA%E9%83%8E&muki=&syotai=&size=210"));

    // In every pair the size is twenty times the label's number: 13.5 gives 270 and 角9 gives 180.
    const char *sizes[][2] = {{"10", "200"}, {"12", "240"}, {"13.5", "270"}, {"15", "300"},
                              {"16.5", "330"}, {"18", "360"}, {"角9", "180"}, {"角24", "480"}};
    for (const auto &s : sizes) {
        q.sizeLabel = QString::fromUtf8(s[0]);
        // Only the size suffix is checked here; the path and the other keys keep whatever q held.
        EXPECT_TRUE(typefaceRequestTarget(q).endsWith(QByteArray("&size=") + s[1])) << s[0];
    }
}

TEST(ShopAddress, SchemesFollowTheHost)
{
    // The typeface service is reached over plain http and the shop over https, for the same host
    // string.
    EXPECT_EQ(typefaceBaseUrl(QStringLiteral("shop.example.jp")), QStringLiteral("http://shop.example.jp/"));
    EXPECT_EQ(shopBaseUrl(QStringLiteral("shop.example.jp")), QStringLiteral("https://shop.example.jp/"));
    EXPECT_EQ(shopBaseUrl(QStringLiteral("shop.example.jp:8443")),
              QStringLiteral("https://shop.example.jp:8443/"));
    // Loopback covers the whole 127/8 range, "localhost" in any case, and ::1 bare or bracketed
    // with a port. Any of them turns the shop scheme to http.
    for (const char *loop : {"127.0.0.1:8470", "127.1.2.3", "localhost:9000", "LOCALHOST", "[::1]:8470", "::1"}) {
        EXPECT_TRUE(isLoopbackHost(QString::fromLatin1(loop))) << loop;
        EXPECT_TRUE(shopBaseUrl(QString::fromLatin1(loop)).startsWith(QLatin1String("http://"))) << loop;
    }
    for (const char *real : {"10.0.0.1:8470", "shop.example.jp", "127.example.jp", "[2001:db8::1]:443"})
        EXPECT_FALSE(isLoopbackHost(QString::fromLatin1(real))) << real;
    // The base URL ends in "/", so the relative path is joined with exactly one slash.
    EXPECT_EQ(shopUrl(QStringLiteral("127.0.0.1:8470"), QStringLiteral("acart/setcook.cgi")),
              QStringLiteral("http://127.0.0.1:8470/acart/setcook.cgi"));
    // typefaceRequestUrl is the typeface base for the host followed by the request target; label
    // "12" gives size=240.
    EXPECT_EQ(typefaceRequestUrl(QStringLiteral("127.0.0.1:8470"),
                                 {QStringLiteral("山"), {}, QStringLiteral("12"), QStringLiteral("tate"), QStringLiteral("t")}),
              QByteArray("http://127.0.0.1:8470/syotaiimage2.php?sei=%E5%B1%B1&mei=&muki=tate&syotai=t&size=240"));
}

TEST(ShopAddress, EnvironmentThenSettingsThenDefault)
{
    velisto::test::ensureGuiApp();
    QTemporaryDir dir;
    // These four calls send QSettings to an INI file inside the temporary directory, so the test
    // never reads or writes the user's own settings.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("velisto-test"));
    QCoreApplication::setApplicationName(QStringLiteral("test_net"));

    // Both sources are cleared first, so the default is what shows.
    qunsetenv(kShopHostVariable);
    QSettings().remove(QLatin1String(kShopHostSetting));
    EXPECT_EQ(shopHost(), QStringLiteral("127.0.0.1:8470"));
    QSettings().setValue(QLatin1String(kShopHostSetting), QStringLiteral("shop.example.jp"));
    EXPECT_EQ(shopHost(), QStringLiteral("shop.example.jp"));
    qputenv(kShopHostVariable, "127.0.0.1:9999");
    EXPECT_EQ(shopHost(), QStringLiteral("127.0.0.1:9999"));
    // Clearing the variable again keeps the next test from starting with this value.
    qunsetenv(kShopHostVariable);
    QSettings().remove(QLatin1String(kShopHostSetting));
}

TEST(ShopAddress, HostNamesTakeAsciiDigitsOnly)
{
    // Through the setting as a user writes it.
    qputenv(kShopHostVariable, "shop3.example.jp:8470");
    // An ASCII digit inside a host name is accepted unchanged.
    EXPECT_EQ(shopHost(), QStringLiteral("shop3.example.jp:8470"));
    // Balinese zero, Arabic-Indic three, fullwidth one: digits, but not a host's.
    for (const char *setting : {"\xe1\xad\x90", "shop\xd9\xa3.example.jp", "\xef\xbc\x91.example.jp:8470"}) {
        qputenv(kShopHostVariable, setting);
        // A bad value throws; it does not fall back to the setting or the default.
        EXPECT_THROW(shopHost(), velisto::VelistoError) << setting;
        EXPECT_FALSE(parseShopAddress(QString::fromUtf8(setting)).has_value()) << setting;
    }
    qunsetenv(kShopHostVariable);
}

// Encodes a solid green side×side square as PNG bytes in memory. It serves as a valid picture body
// and, at 601, as the largest picture that fits.
QByteArray pngBytes(int side)
{
    QImage img(side, side, QImage::Format_RGBA8888);
    img.fill(QColor(0, 255, 0));
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

// Each test gets a new loopback server on a free port and a new client. The GUI application is
// made once per suite, before any test body runs.
class TypefaceFetch : public ::testing::Test {
protected:
    static void SetUpTestSuite() { velisto::test::ensureGuiApp(); }

    TypefaceImage fetch(const QByteArray &target, int timeoutMs = 5000)
    {
        return fetchTypefaceImage(client, "http://" + server.host().toLatin1() + "/" + target, timeoutMs);
    }

    ScriptedHttpServer server;
    BlockingHttpClient client;
};

TEST_F(TypefaceFetch, RequestLineAndHeaderFieldsOnTheWire)
{
    server.response = ScriptedHttpServer::reply("200 OK", "image/png", pngBytes(250));
    // The sei holds a space and a character outside the basic plane; the mei holds characters that
    // are kept and the "&" and "+" that must be escaped.
    const TypefaceQuery q{QStringLiteral("山田 𠮷"), QStringLiteral("'()*!$@&+"), QStringLiteral("角21"),
                          QStringLiteral("tate"), QStringLiteral("g")};
    const TypefaceImage r = fetchTypefaceImage(client, typefaceRequestUrl(server.host(), q), 5000);
    ASSERT_EQ(r.outcome, TypefaceImage::Outcome::Picture) << r.errorText.toStdString();
    EXPECT_EQ(r.image.size(), QSize(250, 250));
    EXPECT_EQ(r.image.format(), QImage::Format_RGBA8888);

    ASSERT_EQ(server.requests.size(), 1);
    // Splitting on '\n' leaves a '\r' at the end of each line, hence the trailing "\r" in the
    // expected strings.
    const QList<QByteArray> lines = server.requests[0].split('\n');
    // The request line must carry urlEncodeName's bytes exactly: "+" for the space, four escapes
    // for the astral character, "%26%2B" for "&+".
    EXPECT_EQ(lines[0], QByteArray("GET /syotaiimagekaku2.php?sei=%E5%B1%B1%E7%94%B0+%F0%A0%AE%B7"
                                   "&mei='()*!$@%26%2B&muki=tate&syotai=g&size=420 HTTP/1.1\r"));
    // Header fields are checked for presence only, in any order.
    for (const char *field : {"User-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0\r",
                              "Connection: keep-alive\r",
                              "Content-Type: application/x-www-form-urlencoded; charset=utf-8\r",
                              "Pragma: no-cache\r"})
        EXPECT_TRUE(lines.contains(QByteArray(field))) << field << "\n" << server.requests[0].constData();
    // The Host field includes the port, since the server listens on a random one.
    EXPECT_TRUE(lines.contains("Host: " + server.host().toLatin1() + "\r"));
}

TEST_F(TypefaceFetch, TildeGoesOnTheWireUnescaped)
{
    // Qt's URL class stores a percent-encoded unreserved character ("%7E")
    // as the character itself; the two are equivalent URLs.
    server.response = ScriptedHttpServer::reply("200 OK", "image/png", pngBytes(10));
    fetch("syotaiimage2.php?sei=%7E%2B%26&mei=&muki=&syotai=&size=210");
    ASSERT_EQ(server.requests.size(), 1);
    // Matching up to the CRLF pins the whole request line, so any other re-encoding of the target
    // would fail.
    EXPECT_TRUE(server.requests[0].startsWith(
        "GET /syotaiimage2.php?sei=~%2B%26&mei=&muki=&syotai=&size=210 HTTP/1.1\r\n"));
}

// A 404 carrying a valid PNG still fails: the status is kept and no image is returned.
TEST_F(TypefaceFetch, ErrorStatusIsAFailedRequest)
{
    server.response = ScriptedHttpServer::reply("404 Not Found", "image/png", pngBytes(10));
    const TypefaceImage r = fetch("syotaiimage2.php?sei=a&mei=&muki=&syotai=&size=210");
    EXPECT_EQ(r.outcome, TypefaceImage::Outcome::RequestFailed);
    EXPECT_EQ(r.status, 404);
    EXPECT_TRUE(r.image.isNull());
}

TEST_F(TypefaceFetch, RedirectIsNotFollowed)
{
    ScriptedHttpServer target;
    target.response = ScriptedHttpServer::reply("200 OK", "image/png", pngBytes(10));
    // The redirect points at a second live server, so a followed redirect would show up as a
    // request recorded there.
    server.response = ScriptedHttpServer::reply(
        "302 Found", "text/plain", "moved",
        "Location: http://" + target.host().toLatin1() + "/x.png\r\n");
    const TypefaceImage r = fetch("syotaiimage2.php?sei=a&mei=&muki=&syotai=&size=210");
    EXPECT_EQ(r.outcome, TypefaceImage::Outcome::RequestFailed);
    EXPECT_EQ(r.status, 302);
    // Only the first server saw a request, and the result reports the 302 itself.
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(target.requests.isEmpty());
}

// A success status with an HTML body yields Undecodable, with a message and no image.
TEST_F(TypefaceFetch, HtmlBodyWithSuccessIsUndecodable)
{
    server.response = ScriptedHttpServer::reply("200 OK", "text/html", "<html><body>busy</body></html>");
    const TypefaceImage r = fetch("syotaiimage2.php?sei=a&mei=&muki=&syotai=&size=210");
    EXPECT_EQ(r.outcome, TypefaceImage::Outcome::Undecodable);
    EXPECT_FALSE(r.errorText.isEmpty());
    EXPECT_TRUE(r.image.isNull());
}

TEST_F(TypefaceFetch, SilenceEndsWithTheTimeOut)
{
    server.response.clear(); // accept, read, never answer
    RequestPolicy policy = typefaceRequestPolicy();
    // With a 300 ms silence limit against a 60 s deadline, only the silence limit can end this
    // request.
    policy.timeoutMs = 300; // the silence limit alone; the deadline stays at 60 s
    QElapsedTimer clock;
    clock.start();
    const TypefaceImage r = fetchTypefaceImage(
        client, "http://" + server.host().toLatin1() + "/syotaiimage2.php?sei=a&mei=&muki=&syotai=&size=210",
        policy);
    EXPECT_EQ(r.outcome, TypefaceImage::Outcome::RequestFailed);
    // Status 0 here means no response line ever arrived.
    EXPECT_EQ(r.status, 0);
    // The generous bound tolerates slow machines; it only shows the wait stopped long before the
    // deadline.
    EXPECT_LT(clock.elapsed(), 20000); // it did end, long before the default 60 s
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(TypefaceFetch, NoServerIsAFailedRequest)
{
    // The port had a listener a moment ago and has none once the scope closes, so connecting to it
    // is refused.
    quint16 port = 0;
    {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        port = closed.serverPort();
    }
    const TypefaceImage r = fetchTypefaceImage(
        client, "http://127.0.0.1:" + QByteArray::number(port) + "/syotaiimage2.php?sei=a", 2000);
    EXPECT_EQ(r.outcome, TypefaceImage::Outcome::RequestFailed);
    EXPECT_FALSE(r.errorText.isEmpty());
}

// Cookies live in each client: the first client sends back what it was given, and a second client
// starts with none.
TEST(BlockingHttp, TimedOutFlagAndCookiesPerClient)
{
    velisto::test::ensureGuiApp();
    ScriptedHttpServer server;
    server.response = ScriptedHttpServer::reply("200 OK", "text/plain", "x", "Set-Cookie: c=1; Path=/\r\n");
    BlockingHttpClient first, second;
    const QUrl url(QStringLiteral("http://%1/a").arg(server.host()));
    EXPECT_TRUE(first.get(url, {}).isSuccess());
    EXPECT_TRUE(first.get(url, {}).isSuccess());
    EXPECT_TRUE(second.get(url, {}).isSuccess());
    ASSERT_EQ(server.requests.size(), 3);
    // Matching with CRLF on both sides makes sure it is a whole Cookie field holding only c=1.
    EXPECT_TRUE(server.requests[1].contains("\r\nCookie: c=1\r\n"));
    EXPECT_FALSE(server.requests[2].contains("Cookie:"));

    server.response.clear();
    RequestPolicy shortWait;
    shortWait.timeoutMs = 200;
    // With the server silent and a 200 ms limit, the failure must be flagged as a time-out, not as
    // some other error.
    const HttpResult r = first.get(url, shortWait);
    EXPECT_FALSE(r.isSuccess());
    EXPECT_TRUE(r.timedOut);
}

TEST_F(TypefaceFetch, DripFedPictureEndsAtTheDeadline)
{
    // One byte a second: each restarts the 60 s silence limit, so only the
    // whole-exchange deadline (scaled down here) ends the request.
    server.paced = ScriptedHttpServer::Paced{
        "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 100000\r\n\r\n", 100000, 1000};
    RequestPolicy policy = typefaceRequestPolicy();
    // These pin the default policy, so this test fails loudly if the defaults change and the
    // scaled deadline no longer means what it should.
    ASSERT_EQ(policy.timeoutMs, 60000);
    ASSERT_EQ(policy.deadlineMs, 60000);
    policy.deadlineMs = 3500;
    QElapsedTimer clock;
    clock.start();
    const TypefaceImage r = fetchTypefaceImage(
        client, "http://" + server.host().toLatin1() + "/syotaiimage2.php?sei=a&mei=&muki=&syotai=&size=210",
        policy);
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(r.outcome, TypefaceImage::Outcome::RequestFailed);
    EXPECT_TRUE(r.image.isNull());
    // The 100 ms below the 3500 ms deadline allows for timer slack.
    EXPECT_GE(elapsed, 3400);
    EXPECT_LT(elapsed, 15000);
    // About three seconds of dripping should have sent at least three bytes, which proves the
    // connection was not silent.
    EXPECT_GE(server.bodyBytesSent, 3); // the bytes did keep coming
}

TEST_F(TypefaceFetch, HugeBodyIsAbortedPastTheCap)
{
    // The 300 MB body is 75 times the 4 MB cap.
    constexpr qint64 k300MB = 300ll << 20;
    constexpr qint64 kCap = 4ll << 20; // "a few MB", far above any seal picture
    struct Case {
        const char *what;
        QByteArray head;
    };
    // One head declares the full length up front. The other has no length, so the body ends only
    // when the server closes the connection.
    const Case cases[] = {
        {"declared length", "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                                + QByteArray::number(k300MB) + "\r\n\r\n"},
        {"until the connection ends", "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n"},
    };
    const QByteArray url =
        "http://" + server.host().toLatin1() + "/syotaiimage2.php?sei=a&mei=&muki=&syotai=&size=210";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An interval of 0 makes the server write 64 KB chunks as the socket drains, keeping at
        // most 256 KB queued. bodyBytesSent then tracks what the client actually took.
        server.paced = ScriptedHttpServer::Paced{c.head, k300MB, 0};
        server.bodyBytesSent = 0;
        QElapsedTimer clock;
        clock.start();
        const TypefaceImage picture = fetchTypefaceImage(client, url, typefaceRequestPolicy());
        EXPECT_EQ(picture.outcome, TypefaceImage::Outcome::RequestFailed);
        EXPECT_TRUE(picture.image.isNull());

        server.bodyBytesSent = 0;
        // fromEncoded keeps the percent-escapes, so the raw call sends the same target and exposes
        // the flags the picture result does not carry.
        const HttpResult http = client.get(QUrl::fromEncoded(url), typefaceRequestPolicy());
        EXPECT_FALSE(http.isSuccess());
        EXPECT_TRUE(http.bodyTooLarge);
        EXPECT_TRUE(http.body.isEmpty());
        // Aborted just past the cap, never anywhere near the whole body.
        EXPECT_LE(http.bytesReceived, kCap + (1 << 20));
        // Server-side proof that reading stopped: far less than the 300 MB was ever handed over.
        EXPECT_LT(server.bodyBytesSent, 64ll << 20);
        // The clock starts before both requests in a case, so this bounds them together.
        EXPECT_LT(clock.elapsed(), 20000);
    }
}

TEST(PictureGuard, OversizedHeaderIsRefusedBeforeDecoding)
{
    velisto::test::ensureGuiApp();
    // The header alone: decoding would fail, refusing needs only the size.
    const TypefaceImage huge = decodeTypefaceBody(velisto::test::pngHeaderOnly(9000, 9000));
    EXPECT_EQ(huge.outcome, TypefaceImage::Outcome::Refused);
    EXPECT_TRUE(huge.image.isNull());
    // 602×601 is refused, which shows the limit applies to each side separately.
    EXPECT_EQ(decodeTypefaceBody(velisto::test::pngHeaderOnly(602, 601)).outcome, TypefaceImage::Outcome::Refused);
    EXPECT_EQ(decodeTypefaceBody(velisto::test::pngHeaderOnly(601, 601)).outcome,
              TypefaceImage::Outcome::Undecodable); // fits: decoded, and there is no image data
    // A real 601×601 picture, right at the limit, decodes fully.
    const TypefaceImage fits = decodeTypefaceBody(pngBytes(601));
    EXPECT_EQ(fits.outcome, TypefaceImage::Outcome::Picture);
    EXPECT_EQ(fits.image.size(), QSize(601, 601));
}

TEST(BlockingHttp, DefaultPolicyCapsTheBodyAtOneMegabyte)
{
    velisto::test::ensureGuiApp();
    ScriptedHttpServer server;
    BlockingHttpClient client;
    const QUrl url(QStringLiteral("http://%1/upload/inzai2.php").arg(server.host()));
    // Exactly 1048576 bytes fits the default cap; one byte more fails, with bodyTooLarge set and
    // the body dropped.
    for (const qint64 size : {qint64(1048576), qint64(1048577)}) {
        server.response = ScriptedHttpServer::reply("200 OK", "text/plain", QByteArray(size, 'a'));
        const HttpResult r = client.get(url, {});
        const bool fits = size == 1048576;
        EXPECT_EQ(r.isSuccess(), fits) << size;
        EXPECT_EQ(r.bodyTooLarge, !fits) << size;
        EXPECT_EQ(r.body.size(), fits ? size : 0) << size;
    }
}

TEST(BlockingHttp, EveryWayOutEndsTheBusyCursorAndSaysWhyInJapanese)
{
    velisto::test::ensureGuiApp();
    struct Way {
        const char *what;
        QByteArray response;
        std::optional<ScriptedHttpServer::Paced> paced;
        int timeoutMs, deadlineMs;
        qint64 cap;
        bool success, timedOut, tooLarge;
        // An empty text means no error message; it is compared exactly after UTF-8 decoding.
        const char *text; // the error's text, for the message box
    };
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
    // The message names the host and the cap of 1000 bytes from the policy, not the size of the
    // body.
    const char *pastTheCap = "127.0.0.1 からの応答が 1000 バイトを超えたため、受信を打ち切りました";
    // Dripping 50 bytes at 200 ms each takes 10 s, past the 1000 ms deadline but never silent for
    // 60 s. Yet it is still flagged timedOut, like silence.
    const Way ways[] = {
        {"success", ScriptedHttpServer::reply("200 OK", "text/plain", "fine"), {}, 5000, 5000, 1000,
         true, false, false, ""},
        {"error status", ScriptedHttpServer::reply("500 Oops", "text/plain", "no"), {}, 5000, 5000, 1000,
         false, false, false, "127.0.0.1 がエラーを返しました (HTTP 500)"},
        // A refusal is the server's answer, not a fault of the protocol.
        {"refusal", ScriptedHttpServer::reply("400 Bad Request", "text/plain", "no"), {}, 5000, 5000, 1000,
         false, false, false, "127.0.0.1 がエラーを返しました (HTTP 400)"},
        {"silence", {}, {}, 300, 60000, 1000, false, true, false, "127.0.0.1 から応答がありませんでした (時間切れ)"},
        {"dripping past the deadline", {}, ScriptedHttpServer::Paced{ok + "Content-Length: 50\r\n\r\n", 50, 200},
         60000, 1000, 1000, false, true, false, "127.0.0.1 との通信が 1000 ミリ秒以内に終わりませんでした"},
        {"declared length past the cap", {}, ScriptedHttpServer::Paced{ok + "Content-Length: 5000\r\n\r\n", 5000, 0},
         5000, 5000, 1000, false, false, true, pastTheCap},
        {"streamed body past the cap", {}, ScriptedHttpServer::Paced{ok + "Connection: close\r\n\r\n", 100000, 0},
         5000, 5000, 1000, false, false, true, pastTheCap},
    };
    for (const Way &w : ways) {
        SCOPED_TRACE(w.what);
        ScriptedHttpServer server;
        server.response = w.response;
        server.paced = w.paced;
        BlockingHttpClient client;
        RequestPolicy policy;
        policy.timeoutMs = w.timeoutMs;
        policy.deadlineMs = w.deadlineMs;
        policy.maxBodyBytes = w.cap;
        // A wait cursor left over from the previous case would stop the loop here.
        ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
        const HttpResult r = client.get(QUrl(QStringLiteral("http://%1/x").arg(server.host())), policy);
        EXPECT_EQ(r.isSuccess(), w.success);
        EXPECT_EQ(r.timedOut, w.timedOut);
        EXPECT_EQ(r.bodyTooLarge, w.tooLarge);
        EXPECT_EQ(r.errorText.isEmpty(), w.success);
        EXPECT_EQ(r.errorText, QString::fromUtf8(w.text));
        ASSERT_EQ(server.cursorsAtRequest.size(), 1);
        // The server saw Qt::WaitCursor when the request arrived, so the client sets the busy
        // cursor before sending.
        EXPECT_EQ(server.cursorsAtRequest[0], int(Qt::WaitCursor));
        // Every way out, including errors, time-outs and the cap, has removed the override cursor
        // again.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    // No server at all: the cursor is restored too.
    quint16 port = 0;
    {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        port = closed.serverPort();
    }
    BlockingHttpClient client;
    const HttpResult refused = client.get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port)), {});
    // With the connection refused, no response was ever received, and the text names the refusal.
    EXPECT_FALSE(refused.responded);
    EXPECT_EQ(refused.errorText, "127.0.0.1 に接続できませんでした (接続を拒否されました)");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace

namespace {

TEST(BlockingHttp, ASecureCookieGoesToTheLoopbackHostOverPlainHttp)
{
    // The shop's cart cookie is Secure; the local shop is plain HTTP on a
    // loopback host, which counts as a secure one (as in the browsers).
    velisto::test::ensureGuiApp();
    ScriptedHttpServer server;
    server.response = ScriptedHttpServer::reply("200 OK", "text/plain", "x",
                                                "Set-Cookie: cart=7; Path=/; SameSite=None; Secure\r\n");
    BlockingHttpClient client;
    // One client and one cookie jar serve both host names. Each host gets its own cookie from its
    // first request and must send it on the second.
    for (const QString &host : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
        SCOPED_TRACE(host.toStdString());
        const QUrl url(QStringLiteral("http://%1:%2/a").arg(host).arg(server.port()));
        EXPECT_TRUE(client.get(url, {}).isSuccess());
        EXPECT_TRUE(client.get(url, {}).isSuccess());
        // Requests pile up across both iterations (2, then 4), so only a lower bound holds.
        ASSERT_GE(server.requests.size(), 2);
        // last() is this host's second request, the one that must carry the Secure cookie over
        // plain http.
        EXPECT_TRUE(server.requests.last().contains("\r\nCookie: cart=7\r\n")) << server.requests.last().constData();
    }
}

} // namespace
