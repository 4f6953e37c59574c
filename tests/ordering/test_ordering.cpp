// The material list, the size keys, the fragment request and the order page.
#include "ordering/MaterialList.h"
#include "ordering/MaterialSelection.h"
#include "ordering/OrderPage.h"
#include "ordering/ShopPages.h"
#include "ordering/ShopText.h"
#include "net/ShopAddress.h"
#include "net/TypefaceService.h"
#include "platform/Platform.h"
#include "raster/Bitmap.h"
#include "tests/net/ScriptedHttpServer.h"
#include "tests/support/QtApp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velisto;
using namespace velisto::ordering;

namespace {

// The prefix that square sizes carry in design size keys, material entries and size indices; order
// size keys use "ka" in its place, as the ladder test shows.
const QString kSquare = QStringLiteral("角");

// Follows a shop reply into records: the bytes are decoded, split into lines, and only the first
// line is parsed. A body with no lines gives an empty list without reaching the parser.
QList<MaterialEntry> recordsOfBody(const QByteArray &body)
{
    const QStringList lines = textLines(decodeShopText(body));
    return lines.isEmpty() ? QList<MaterialEntry>() : parseMaterialRecords(lines.first());
}

} // namespace

// Records are separated by commas and fields by ":". The cases pin the edges: display text of one
// character is dropped; only the first two colons split, so "ab:b:c:d," keeps "c:d" as the key; a
// single colon gives an empty code; text after the last comma is lost; nothing is trimmed; and CR,
// LF or CR LF ends the only line that counts.
TEST(MaterialList, Records)
{
    struct Case {
        QByteArray body; // Shift_JIS, as the shop sends it
        QList<MaterialEntry> expected;
    };
    const QString matsu = QStringLiteral("松");
    const Case cases[] = {
        {"\x8f\xbc 12mm:mt:12,\x8f\xbc \x8a\x70" "15mm:mt:\x8a\x70" "15,",
         {{matsu + " 12mm", "mt", "12"}, {matsu + " " + kSquare + "15mm", "mt", kSquare + "15"}}},
        {"A:x:12,", {}},                                  // one-character display text
        {"ab:b:c:d,", {{"ab", "b", "c:d"}}},              // the key keeps further ":"
        {"ab:12,", {{"ab", "", "12"}}},                   // one ":" only: no code
        {"ab:c:12", {}},                                  // no final comma
        {"ab:c:12,de:f:15", {{"ab", "c", "12"}}},         // text behind the last comma
        {",,abc,:x:12,", {}},                             // empty records, no ":", no text
        {"\x87\x40\x81\x60 12mm:mt:12,", {{QStringLiteral("①～ 12mm"), "mt", "12"}}}, // CP932 extensions
        {" ab : c :12 ,", {{" ab ", " c ", "12 "}}},      // nothing trimmed
        {"ab:c:12,\r\nde:f:15,", {{"ab", "c", "12"}}},    // only the first line counts
        {"\r\nab:c:12,", {}},                             // the list on the second line
        {"ab:c:12,\nde:f:15,", {{"ab", "c", "12"}}},
        {"ab:c:12,\rde:f:15,", {{"ab", "c", "12"}}},
    };
    for (const Case &c : cases) {
        // The raw body is printed with a failure, so the failing case can be told apart.
        SCOPED_TRACE(c.body.toStdString());
        EXPECT_EQ(recordsOfBody(c.body), c.expected);
    }
}

// textLines splits on CR LF, CR or LF alike. A final terminator adds no empty line, so "\r\n"
// yields one empty line and "" yields none, while blank lines between others are kept.
TEST(MaterialList, MemoLines)
{
    EXPECT_EQ(textLines(""), QStringList());
    EXPECT_EQ(textLines("a"), QStringList{"a"});
    EXPECT_EQ(textLines("a\r\nb\rc\nd\n"), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(textLines("\r\n"), QStringList{""});
    EXPECT_EQ(textLines("a\n\nb"), (QStringList{"a", "", "b"}));
}

// Ten built-in entries: the checked ones all carry code "aka". The round sizes run from 10.5 at
// index 0 to 18 at index 5, and the square sizes from 12 at index 6 to 21 at index 9.
TEST(MaterialList, BuiltInEntries)
{
    const QList<MaterialEntry> &e = builtInMaterials();
    ASSERT_EQ(e.size(), 10);
    EXPECT_EQ(e[0], (MaterialEntry{"10.5mm", "aka", "10.5"}));
    EXPECT_EQ(e[5], (MaterialEntry{"18mm", "aka", "18"}));
    EXPECT_EQ(e[6], (MaterialEntry{kSquare + "12mm", "aka", kSquare + "12"}));
    EXPECT_EQ(e[9], (MaterialEntry{kSquare + "21mm", "aka", kSquare + "21"}));
}

TEST(SizeKeys, LadderBoundaries)
{
    struct Case {
        int width;
        const char *round;
        const char *square; // behind the prefix
    };
    const Case cases[] = {
        {220, "10.5", "10.5"}, {240, "10.5", "10.5"}, {250, "10.5", "10.5"}, {251, "12", "12"},
        {280, "12", "12"},     {281, "13.5", "13.5"}, {310, "13.5", "13.5"}, {311, "15", "15"},
        {340, "15", "15"},     {341, "16.5", "16.5"}, {370, "16.5", "16.5"}, {371, "18", "18"},
        {400, "18", "18"},     {430, "18", "18"},     {431, "18", "21"},     {460, "18", "21"},
        {490, "18", "21"},     {491, "18", "24"},     {600, "18", "24"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(orderSizeKey(c.width, false), c.round);
        EXPECT_EQ(orderSizeKey(c.width, true), QString("ka") + c.square);
        EXPECT_EQ(designSizeKey(c.width, false), c.round);
        EXPECT_EQ(designSizeKey(c.width, true), kSquare + c.square);
    }
}

// Round keys 10.5 to 18 map to 1 to 6, and square keys 9 to 24 map to 7 to 14. Square 9 has an
// index though no width on the ladder produces it. Matching is exact: "10", a "ka" order key, the
// empty key and a trailing space all give nullopt.
TEST(SizeKeys, SizeIndexOfAKey)
{
    const std::pair<QString, std::optional<int>> cases[] = {
        {"10.5", 1},          {"12", 2},           {"13.5", 3},          {"15", 4},
        {"16.5", 5},          {"18", 6},           {kSquare + "9", 7},   {kSquare + "10.5", 8},
        {kSquare + "12", 9},  {kSquare + "13.5", 10}, {kSquare + "15", 11}, {kSquare + "18", 12},
        {kSquare + "21", 13}, {kSquare + "24", 14}, {"10", std::nullopt}, {"9", std::nullopt},
        {"ka12", std::nullopt}, {"", std::nullopt}, {"12 ", std::nullopt},
    };
    for (const auto &[key, index] : cases) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(sizeIndexForKey(key), index);
    }
}

TEST(MaterialList, Preselection)
{
    // Indices 0 to 9 are the built-ins, and 10 to 13 are the four entries appended here.
    QList<MaterialEntry> shop = builtInMaterials();
    shop << MaterialEntry{"松 12mm", "mt", "12"} << MaterialEntry{"松 15mm", "mt", "15"}
         << MaterialEntry{"松 15mm 二", "mt", "15"} << MaterialEntry{"竹 15mm", "tk", "15"};
    struct Case {
        int selected;
        QString key;
        int expected;
    };
    // preselect keeps the selected entry's code and moves to an entry with that code and the
    // design's key. For example, index 3 ("15mm", code "aka") with key "12" goes to 1. Index 10
    // (code "mt") with key "15" has two matches, 11 and 12, and takes the later one. With no
    // selection (-1), the first entry holding the key is taken, else index 0.
    const Case cases[] = {
        {3, "12", 1},               // "15mm" selected, round 12 mm design: "12mm"
        {7, "12", 1},               // "角15mm" selected: same code "aka" at "12"
        {0, kSquare + "10.5", 0},   // no such entry: the selection stays
        {4, kSquare + "10.5", 4},
        {10, "15", 12},             // the same material, the last such entry wins
        {13, "12", 13},             // "tk" has no 12 mm: stays
        {1, "12", 1},               // already at the design's size
        {-1, "15", 3},              // nothing selected: the first entry with the key
        {-1, kSquare + "10.5", 0},  // ... or the first entry
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selected);
        EXPECT_EQ(preselect(shop, c.selected, c.key), c.expected);
    }
}

TEST(Order, FragmentPathsAndShopAddresses)
{
    // The size always goes into the query. "sozai" is added only when the flag is true and the
    // code is non-empty.
    EXPECT_EQ(fragmentPath("10.5", {true, "aka"}), "upload/inzai2.php?size=10.5&sozai=aka");
    EXPECT_EQ(fragmentPath("ka21", {true, ""}), "upload/inzai2.php?size=ka21");
    EXPECT_EQ(fragmentPath("12", {false, "aka"}), "upload/inzai2.php?size=12");
    // A code from the shop cannot add fields or change the path.
    EXPECT_EQ(fragmentPath("12", {true, "a&b c/松"}), "upload/inzai2.php?size=12&sozai=a%26b%20c%2F%E6%9D%BE");
    EXPECT_EQ(fragmentPath("12", {true, "Az09-._~"}), "upload/inzai2.php?size=12&sozai=Az09-._~");

    // Named hosts get https; loopback hosts with a port get http.
    EXPECT_EQ(materialListUrl("shop.example.jp").toString(), "https://shop.example.jp/upload/inzai2.php");
    EXPECT_EQ(materialListUrl("127.0.0.1:8470").toString(), "http://127.0.0.1:8470/upload/inzai2.php");
    EXPECT_EQ(explanationUrl("shop.example.jp", "aka").toString(),
              "https://shop.example.jp/upload/inzai2.php?sozai=aka");
    // An empty code still gives an empty "sozai=" field here, unlike fragmentPath.
    EXPECT_EQ(explanationUrl("localhost:81", "").toString(), "http://localhost:81/upload/inzai2.php?sozai=");
    EXPECT_EQ(explanationUrl("shop.example.jp", "x#y").toString(QUrl::FullyEncoded),
              "https://shop.example.jp/upload/inzai2.php?sozai=x%23y");
    EXPECT_EQ(cartUrl("shop.example.jp").toString(), "https://shop.example.jp/acart/setcook.cgi");
    EXPECT_EQ(cartUrl("[::1]:8470").toString(), "http://[::1]:8470/acart/setcook.cgi");
    // Index 9 of the order page lines is the form tag, which posts to strtoimg2.php on the shop
    // host.
    EXPECT_TRUE(orderPageLines("shop.example.jp", {}, 1, 1, {"k"})[9]
                    == "<form method=\"post\" action=\"https://shop.example.jp/upload/strtoimg2.php\">");
}

TEST(Order, EveryRequestReachesTheHostTheSettingNames)
{
    test::ensureGuiApp();
    // The address each exchange gets when VELISTO_SHOP_HOST holds the setting:
    // the shop's scheme, the host and the port (-1: the scheme's own).
    struct Case {
        const char *setting;
        bool accepted;
        const char *shopScheme;
        const char *host;
        int port;
    };
    const Case cases[] = {
        {"shop.example.jp", true, "https", "shop.example.jp", -1},
        {"shop.example.jp:8443", true, "https", "shop.example.jp", 8443},
        {"127.0.0.1:8470", true, "http", "127.0.0.1", 8470},
        {"localhost:9000", true, "http", "localhost", 9000},
        {"[::1]:8470", true, "http", "::1", 8470},
        {"::1", true, "http", "::1", -1},
        {"10.0.0.1:8470", true, "https", "10.0.0.1", 8470},
        {"127.example.jp", true, "https", "127.example.jp", -1},
        {"[2001:db8::1]:443", true, "https", "2001:db8::1", 443},
        // A user part, a path, a scheme, a query or a fragment, an empty or
        // impossible port: refused, whatever host they would lead to.
        {"127.0.0.1:8470@shop.evil.example", false, "", "", 0},
        {"user@shop.example.jp", false, "", "", 0},
        {"shop.example.jp/upload", false, "", "", 0},
        {"127.0.0.1:8470/x", false, "", "", 0},
        {"127.0.0.1:", false, "", "", 0},
        {"127.0.0.1:99999", false, "", "", 0},
        {"127.0.0.1:84a0", false, "", "", 0},
        {"http://shop.example.jp", false, "", "", 0},
        {"127.0.0.1:8470#@shop.evil.example", false, "", "", 0},
        {"127.0.0.1:8470?@shop.evil.example", false, "", "", 0},
        {"[::1]@shop.evil.example", false, "", "", 0},
        {"[::1]:", false, "", "", 0},
        {"shop example.jp", false, "", "", 0},
    };
    // Each request address must be valid and carry the expected scheme, host and port, with no
    // user part.
    const auto expectAt = [](const QUrl &url, const QString &scheme, const Case &c) {
        EXPECT_TRUE(url.isValid()) << url.toString().toStdString();
        EXPECT_EQ(url.scheme(), scheme) << url.toString().toStdString();
        EXPECT_EQ(url.host(), QString::fromLatin1(c.host)) << url.toString().toStdString();
        EXPECT_EQ(url.port(), c.port) << url.toString().toStdString();
        EXPECT_TRUE(url.userInfo().isEmpty()) << url.toString().toStdString();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        // The variable stays set from case to case and is cleared only after the loop.
        qputenv(net::kShopHostVariable, c.setting);
        if (!c.accepted) {
            try {
                net::shopHost();
                ADD_FAILURE() << "the setting was taken";
            } catch (const VelistoError &e) {
                // A refusal names the variable, the refused setting and the shop-address wording.
                EXPECT_TRUE(e.text().contains("VELISTO_SHOP_HOST")) << e.what();
                EXPECT_TRUE(e.text().contains(QString::fromLatin1(c.setting))) << e.what();
                EXPECT_TRUE(e.text().contains("ショップのアドレス")) << e.what();
            }
            // Handed on past the setting, the address is refused all the same.
            EXPECT_THROW(materialListUrl(QString::fromLatin1(c.setting)), VelistoError);
            EXPECT_THROW(net::typefaceBaseUrl(QString::fromLatin1(c.setting)), VelistoError);
            // A refused setting never counts as a loopback host either.
            EXPECT_FALSE(net::isLoopbackHost(QString::fromLatin1(c.setting)));
            continue;
        }
        const QString host = net::shopHost();
        const QString shop = QString::fromLatin1(c.shopScheme);
        expectAt(materialListUrl(host), shop, c);
        expectAt(explanationUrl(host, "aka"), shop, c);
        // The fragment request is built from the host and the same path fragmentPath gives.
        expectAt(QUrl(net::shopUrl(host, fragmentPath("12", {true, "aka"}))), shop, c);
        expectAt(cartUrl(host), shop, c);
        const QString form = orderPageLines(host, {}, 1, 1, {"k"})[9];
        // Splitting on quotes, section 3 is the value of action=; sections 0 to 2 are "<form
        // method=", "post" and " action=".
        const QString action = form.section('"', 3, 3);
        EXPECT_TRUE(action.endsWith("/upload/strtoimg2.php")) << form.toStdString();
        expectAt(QUrl(action), shop, c);
        // Typeface requests always use http, but they go to the same host and port as the shop.
        expectAt(QUrl::fromEncoded(net::typefaceRequestUrl(host, {"山", {}, "12", "tate", "t"})), "http", c);
    }
    // Cleared so later tests in this process don't read the last case's setting.
    qunsetenv(net::kShopHostVariable);
}

namespace {

// A 250 x 250 square design whose letters are known: the blank everywhere,
// the frame on row 0, ink on the diagonal.
void diagonalDesign(DesignState &s)
{
    s.create();
    // The bitmaps match the 250 x 250 arrays below.
    s.bmp1 = makeBitmap(250, 250, colour::kEmpty);
    s.bmp3 = makeBitmap(250, 250, colour::kTransparent);
    for (int x = 0; x < 250; ++x)
        for (int y = 0; y < 250; ++y) {
            // The blank covers every pixel, the frame covers only row 0, and the ink is where x
            // equals y.
            s.BmpAryInzai.set(x, y, 1);
            s.BmpAryWaku.set(x, y, y == 0 ? 1 : 0);
            s.BmpAry1.set(x, y, x == y ? 1 : 0);
        }
}

// gtest builds each test a fresh server, temporary Downloads folder, design and desk, and the
// folder is removed afterwards. The GUI application is made once, before the first test.
struct OrderFixture : ::testing::Test {
    static void SetUpTestSuite() { test::ensureGuiApp(); }
    test::ScriptedHttpServer shop;
    QTemporaryDir downloads;
    DesignState design;
    OrderDesk desk;
    // placeOrder writes the page as test.html inside the folder it is given.
    QString pagePath() const { return QDir(downloads.path()).filePath("test.html"); }
};

} // namespace

TEST_F(OrderFixture, OrderPageByteForByte)
{
    diagonalDesign(design);
    // The fragment in Shift_JIS with CR LF, "赤" and "①" in it.
    shop.response = test::ScriptedHttpServer::reply(
        "200 OK", "text/html; charset=Shift_JIS",
        "<input type=\"hidden\" name=\"size\" value=\"ka10.5\">\r\n"
        "<select name=\"sozai\"><option value=\"aka\">\x90\xd4\x87\x40</option></select>\r\n");

    // The 250-wide square design gives key "ka10.5". placeOrder fetches the fragment for that key
    // and the code, writes the page and returns its file URL.
    const QUrl page = desk.placeOrder(design, {true, "aka"}, shop.host(), downloads.path());
    EXPECT_EQ(page, QUrl::fromLocalFile(pagePath()));
    ASSERT_EQ(shop.requests.size(), 1);
    EXPECT_TRUE(shop.requests[0].startsWith("GET /upload/inzai2.php?size=ka10.5&sozai=aka HTTP/1.1\r\n"))
        << shop.requests[0].toStdString();

    // Each pixel becomes one letter: blank with frame gives 'r', and 'y' where ink is added; blank
    // alone gives 'k', and 'g' with ink. Rows are joined by "\n" with no final newline, so row 0
    // is "y" followed by 249 'r'.
    QByteArray txt;
    for (int y = 0; y < 250; ++y) {
        QByteArray row(250, y == 0 ? 'r' : 'k');
        row[y] = y == 0 ? 'y' : 'g';
        txt += (y ? "\n" : "") + row;
    }
    // The fragment's lines come out with LF instead of CR LF. The form posts over http because the
    // test server is loopback. Width and height come from the design, and "machine" is a fixed
    // value.
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "<HTML>\n<head>\n<meta charset=\"sjis\">\n<title>版下データの転送</title>\n</head>\n<BODY>\n"
        "<H2>版下データの転送</H2>\n"
        "<P>作成したオリジナルの印影の印鑑を注文するためにデータを転送します。<BR>\n"
        "印材を選び、料金を確認して「データ送信」を押してください。</P>\n"
        "<form method=\"post\" action=\"http://" + shop.host().toUtf8() + "/upload/strtoimg2.php\">\n"
        "<input type=\"hidden\" name=\"size\" value=\"ka10.5\">\n"
        "<select name=\"sozai\"><option value=\"aka\">赤①</option></select>\n"
        "<input name=\"machine\" type=\"hidden\" value=\"android\">\n"
        "<input type=\"hidden\" name=\"width\" value=\"250\">\n"
        "<input type=\"hidden\" name=\"height\" value=\"250\">\n"
        "<input type=\"hidden\" name=\"txt\" value=\"" + txt + "\">\n"
        "<input type=\"submit\" value=\"データ送信\">\n</form>\n</BODY>\n</HTML>";
    QFile f(pagePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes == expected);
    EXPECT_EQ(bytes.size(), expected.size());
}

TEST_F(OrderFixture, EmptyFragmentLeavesAnEmptyLineAndNoCodeNoSozai)
{
    diagonalDesign(design);
    // An empty code drops "sozai" from the request, and an empty body leaves a blank line after
    // the form tag.
    shop.response = test::ScriptedHttpServer::reply("200 OK", "text/html", "");
    desk.placeOrder(design, {true, ""}, shop.host(), downloads.path());
    // A Downloads folder whose name holds "#", "%" and "?": the page's address
    // still names the file.
    const QString odd = QDir(downloads.path()).filePath("a #1%20?x");
    ASSERT_TRUE(QDir().mkpath(odd));
    // A second order into a folder named with "#", "%" and "?". The URL must round-trip to the
    // local path, so those characters are not read as a fragment or query.
    const QUrl url = desk.placeOrder(design, {true, ""}, shop.host(), odd);
    EXPECT_EQ(url.scheme(), "file");
    EXPECT_EQ(url.toLocalFile(), QDir(odd).filePath("test.html"));
    EXPECT_TRUE(QFile::exists(url.toLocalFile()));
    // One request for each placeOrder call.
    ASSERT_EQ(shop.requests.size(), 2);
    EXPECT_TRUE(shop.requests[0].startsWith("GET /upload/inzai2.php?size=ka10.5 HTTP/1.1\r\n"));
    // The first call's page, written to the original folder.
    QFile f(pagePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("/upload/strtoimg2.php\">\n\n<input name=\"machine\""));
}

TEST_F(OrderFixture, ShopErrorWritesNoOrderPage)
{
    diagonalDesign(design);
    // Each error status must throw, with the numeric code (its first three characters) in the
    // text, and must leave no page behind.
    for (const QByteArray status : {"500 Internal Server Error", "404 Not Found"}) {
        shop.response = test::ScriptedHttpServer::reply(status, "text/html", "<html>error</html>");
        try {
            desk.placeOrder(design, {true, "aka"}, shop.host(), downloads.path());
            ADD_FAILURE() << "an error status made an order page";
        } catch (const VelistoError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromLatin1(status.left(3)))) << e.what();
        }
        EXPECT_FALSE(QFile::exists(pagePath()));
    }
    // Nobody listening: the network's own text.
    const QString gone = QStringLiteral("127.0.0.1:1");
    EXPECT_THROW(desk.placeOrder(design, {true, "aka"}, gone, downloads.path()), VelistoError);
    EXPECT_FALSE(QFile::exists(pagePath()));
    // A Downloads folder that cannot take the file.
    shop.response = test::ScriptedHttpServer::reply("200 OK", "text/html", "x");
    // No test.html exists by this point, so the named folder does not exist and writing must fail
    // with an error.
    EXPECT_THROW(desk.placeOrder(design, {true, "aka"}, shop.host(), pagePath() + "/none"), VelistoError);
}

TEST_F(OrderFixture, MaterialListFetch)
{
    struct Case {
        QByteArray response;
        bool fails;
        int appended;
    };
    using S = test::ScriptedHttpServer;
    // A fresh lister starts with the ten built-ins, and fetch appends the records of the first
    // reply line. An error status or an empty body throws and adds nothing. A first line without
    // records adds nothing but does not throw, even when a later line holds a record.
    const Case cases[] = {
        {S::reply("503 Service Unavailable", "text/plain", "ab:c:12,de:f:15,"), true, 0},
        {S::reply("200 OK", "text/plain", ""), true, 0},
        {S::reply("200 OK", "text/plain", "<html>no list</html>\r\nab:c:12,"), false, 0},
        {S::reply("200 OK", "text/plain", "ab:c:12,de:f:15,\r\n"), false, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.response.toStdString());
        MaterialLister lister;
        shop.response = c.response;
        if (c.fails)
            EXPECT_THROW(lister.fetch(shop.host()), VelistoError);
        else
            EXPECT_NO_THROW(lister.fetch(shop.host()));
        EXPECT_EQ(lister.entries.size(), 10 + c.appended);
        // What the window shows of a fetch, failed or not, is the window's
        // own (its buttons and its selection: OrderingWindows).
    }
    // The list request carries no query at all.
    EXPECT_TRUE(shop.requests.last().startsWith("GET /upload/inzai2.php HTTP/1.1\r\n"));
}
