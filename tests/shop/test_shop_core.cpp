// The shop's own logic, called directly: rendering, the material pages,
// the design text and the order and cart exchanges.
#include "raster/ColourCode.h"
#include "shop/DesignText.h"
#include "shop/FormData.h"
#include "shop/HeadLines.h"
#include "shop/MaterialCatalogue.h"
#include "raster/Normalisers.h"
#include "raster/SealSizes.h"
#include "tests/shop/ShopChecks.h"
#include "shop/ShopService.h"
#include "shop/TypefaceRenderer.h"
#include "tests/support/QtApp.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velisto::shopserver;
using velisto::test::judgeTypefacePicture;

namespace {

// Runs ensureGuiApp once before this suite's tests. QFontDatabase, used below, needs a Qt GUI
// application to exist.
class Renderer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { velisto::test::ensureGuiApp(); }
};

// Builds a TypefaceOrder in the aggregate's field order: shape, size value, family name, given
// name, direction code, typeface code. The names are read as UTF-8 and the two codes as Latin-1.
TypefaceOrder order(bool square, int size, const char *sei, const char *mei, const char *muki,
                    const char *syotai)
{
    return {square, size, QString::fromUtf8(sei), QString::fromUtf8(mei),
            QString::fromLatin1(muki), QString::fromLatin1(syotai)};
}

// Sweeps every combination of shape, size value, typeface and direction with the same
// four-character, two-name order. Each picture is judged against the application's own blank and
// ring for that size and shape.
TEST_F(Renderer, EveryTypefaceDirectionAndSizeStaysInsideTheBlank)
{
    for (const bool square : {false, true}) {
        for (const int size : typefaceSizeValues()) {
            for (const QString &face : typefaceCodes()) {
                for (const QString &dir : directionCodes()) {
                    const TypefaceOrder o{square, size, QStringLiteral("山田"),
                                          QStringLiteral("花子"), dir, face};
                    const QImage img = renderTypeface(o);
                    const auto v = judgeTypefacePicture(img, size, square);
                    const std::string what = (square ? "square " : "round ") + std::to_string(size)
                        + " " + face.toStdString() + " " + dir.toStdString();
                    // The picture's side is the size value plus 40, e.g. 210 gives 250 by 250.
                    // judgeTypefacePicture takes its raster from the picture's width, so a wrong
                    // side would also misplace the blank it checks against.
                    ASSERT_EQ(img.size(), QSize(size + 40, size + 40)) << what;
                    // strayPixels counts every pixel that is not exactly opaque green or opaque
                    // black, so a stroke edge blended into the background fails here.
                    EXPECT_EQ(v.strayPixels, 0) << what;
                    // offBlank counts green pixels that lie outside the blank, or within 2 pixels
                    // of the ring.
                    EXPECT_EQ(v.offBlank, 0) << what;
                    // Four characters fill a fair share of the face.
                    EXPECT_GT(v.greenPixels, v.blankPixels / 12) << what;
                    // Two names: strokes on both sides of the face.
                    if (dir == QLatin1String("tate")) {
                        // With the tate direction the two names stand in columns, so each half,
                        // left and right, must hold more than a fifth of the green.
                        EXPECT_GT(v.leftGreen, v.greenPixels / 5) << what;
                        EXPECT_GT(v.rightGreen, v.greenPixels / 5) << what;
                    } else {
                        EXPECT_GT(v.topGreen, v.greenPixels / 5) << what;
                        EXPECT_GT(v.bottomGreen, v.greenPixels / 5) << what;
                    }
                }
            }
        }
    }
}

// Covers names of one to four characters, an empty given name, a character that needs a surrogate
// pair in QString, a space inside a family name and a given name of spaces. Each is tried at size
// 210 in both shapes, and each must pass the order check and draw inside the blank.
TEST_F(Renderer, OneToFourCharactersAndTheOneNameLayout)
{
    const char *names[][2] = {{"山", ""}, {"山", "一"}, {"株式会社", ""}, {"佐々木", "𠮷"},
                              {"長谷川", "さくら子"}, {"A B", ""}, {"山", "   "}};
    for (const auto &n : names) {
        for (const bool square : {false, true}) {
            const auto o = order(square, 210, n[0], n[1], "tate", "ka");
            // The order must be accepted first, otherwise judging its picture would prove nothing.
            ASSERT_FALSE(typefaceOrderError(o).has_value()) << n[0];
            const auto v = judgeTypefacePicture(renderTypeface(o), 210, square);
            EXPECT_EQ(v.offBlank, 0) << n[0] << " " << n[1];
            // 200 green pixels is a floor that a blank or near-empty picture cannot reach.
            EXPECT_GT(v.greenPixels, 200) << n[0] << " " << n[1];
        }
    }
    // A given name of spaces is the one-name layout.
    EXPECT_EQ(renderTypeface(order(false, 240, "山", "  ", "tate", "t")),
              renderTypeface(order(false, 240, "山", "", "tate", "t")));
}

// The directions are compared by QImage equality. Reversing the characters and swapping migi for
// hidari must give the identical picture.
TEST_F(Renderer, DirectionsPlaceTheCharacters)
{
    // Right to left puts the first character where left to right puts the last.
    EXPECT_EQ(renderTypeface(order(true, 300, "山川", "", "migi", "r")),
              renderTypeface(order(true, 300, "川山", "", "hidari", "r")));
    // Shows that migi and hidari differ for the same name; without this, the equality above would
    // also pass if both directions were drawn the same way.
    EXPECT_NE(renderTypeface(order(true, 300, "山川", "", "migi", "r")),
              renderTypeface(order(true, 300, "山川", "", "hidari", "r")));
    // Top to bottom: the family name is the right column.
    EXPECT_NE(renderTypeface(order(false, 300, "山", "川", "tate", "r")),
              renderTypeface(order(false, 300, "川", "山", "tate", "r")));
    // Empty codes are the first of their lists.
    EXPECT_EQ(renderTypeface(order(false, 210, "山田", "", "", "")),
              renderTypeface(order(false, 210, "山田", "", "tate", "t")));
}

// fontFamilyFor must give every code a family, and it must be the first candidate whenever that
// candidate is installed. Six distinct families are demanded only when every first candidate is
// installed, because fallback families may coincide.
TEST_F(Renderer, EachTypefaceHasItsOwnFont)
{
    const QStringList installed = QFontDatabase::families();
    QSet<QString> used;
    for (const QString &code : typefaceCodes()) {
        const QString family = fontFamilyFor(code);
        EXPECT_FALSE(family.isEmpty());
        if (installed.contains(fontCandidatesFor(code).first())) {
            EXPECT_EQ(family, fontCandidatesFor(code).first()) << code.toStdString();
        }
        used.insert(family);
    }
    bool allInstalled = true;
    for (const QString &code : typefaceCodes())
        allInstalled = allInstalled && installed.contains(fontCandidatesFor(code).first());
    if (allInstalled) {
        EXPECT_EQ(used.size(), 6);
    }
}

// Up to four characters per name are accepted and five are refused. An empty or all-space family
// name, an unknown direction or typeface, and the size values 250, 0 and 4800 are refused. Empty
// direction and typeface codes pass.
TEST(TypefaceOrderCheck, RefusesWhatCannotBeRendered)
{
    struct Case {
        TypefaceOrder o;
        bool ok;
    };
    const Case cases[] = {
        {order(false, 210, "山", "", "tate", "t"), true},
        {order(false, 210, "山", "", "", ""), true},
        {order(true, 480, "山田花子", "太郎太郎", "hidari", "g"), true},
        {order(false, 210, "", "太郎", "tate", "t"), false},
        {order(false, 210, "  ", "", "tate", "t"), false},
        {order(false, 210, "山田花子様", "", "tate", "t"), false},
        {order(false, 210, "山", "一二三四五", "tate", "t"), false},
        {order(false, 210, "山", "", "yoko", "t"), false},
        {order(false, 210, "山", "", "tate", "x"), false},
        {order(false, 250, "山", "", "tate", "t"), false},
        {order(false, 0, "山", "", "tate", "t"), false},
        {order(false, 4800, "山", "", "tate", "t"), false},
    };
    // Only whether an error is reported is compared; the error text itself is not checked.
    for (const Case &c : cases)
        EXPECT_EQ(!typefaceOrderError(c.o).has_value(), c.ok)
            << c.o.familyName.toStdString() << " " << c.o.sizeValue;
}

// "+" becomes a space and %2B a plus. A key with "=" and no value, or with no "=" at all, is
// present with empty text. Percent-encoded UTF-8 is decoded, and the malformed escape %zz is kept
// as its raw bytes.
TEST(FormDataParse, PlusPercentAndMissingValues)
{
    const FormData f = FormData::parse("sei=A+B%2B&mei=&muki&x=%E5%B1%B1&bad=%zz");
    EXPECT_EQ(f.text("sei"), QStringLiteral("A B+"));
    EXPECT_TRUE(f.contains("mei"));
    EXPECT_TRUE(f.text("mei").isEmpty());
    EXPECT_TRUE(f.contains("muki"));
    EXPECT_EQ(f.text("x"), QStringLiteral("山"));
    EXPECT_EQ(f.bytes("bad"), QByteArray("%zz"));
    EXPECT_FALSE(f.contains("syotai"));
    // A form posted in Shift_JIS.
    EXPECT_EQ(decodeSubmittedText(toShiftJis(QStringLiteral("赤彩樺"))), QStringLiteral("赤彩樺"));
}

// ---- design text ----

QImage composedDesign(int side, bool square)
{
    velisto::DesignState s;
    s.create();
    s.bmp1 = QImage(side, side, QImage::Format_RGBA8888);
    s.bmp1.fill(QColor(0, 0, 0));
    // Ink: a bar across the whole raster, so it also lies on the ring and outside.
    for (int y = side / 2 - 5; y < side / 2 + 5; ++y)
        for (int x = 0; x < side; ++x)
            reinterpret_cast<std::uint32_t *>(s.bmp1.scanLine(y))[x] = velisto::colour::kInk;
    // The blank's size in millimetres comes from the raster side: 250 gives (250 - 40) / 20 = 10.5
    // mm, and 280 gives 12 mm, matching the size keys posted below.
    const double mm = (side - 40) / 20.0;
    if (square)
        velisto::kakuwaku(s, mm, mm, 0.5);
    else
        velisto::maruwaku(s, mm, mm, 0.5);
    // Runs after the ring is laid, so the returned raster is the design as the normaliser leaves
    // it.
    velisto::MyClearner(s);
    return s.bmp1;
}

// 250 rows joined by the line end give 249 separators and no trailing one. Decoding at 250 by 250
// must restore the design pixel for pixel, with LF and with CR LF line ends.
TEST(DesignTextDecode, RoundTripsToTheSamePixels)
{
    for (const bool square : {false, true}) {
        const QImage design = composedDesign(250, square);
        for (const QByteArray &eol : {QByteArray("\n"), QByteArray("\r\n")}) {
            const QByteArray txt = imageToDesignText(design, eol);
            EXPECT_EQ(txt.count(eol), 249);
            const DesignTextResult r = designTextToImage(txt, 250, 250);
            ASSERT_TRUE(r.ok()) << r.error.toStdString();
            EXPECT_EQ(r.image.convertToFormat(QImage::Format_RGBA8888), design);
        }
        const QByteArray txt = imageToDesignText(design);
        // The top-left corner lies outside the blank and is encoded as 'b'.
        EXPECT_EQ(txt.at(0), 'b'); // corner outside the blank
        QSet<char> letters(txt.begin(), txt.end());
        letters.remove('\n');
        // The ink bar crosses blank, ring and outside, so this design's text uses exactly these
        // six letters and no others.
        EXPECT_EQ(letters, (QSet<char>{'g', 'k', 'y', 'r', 'l', 'b'}));
    }
}

// Every malformed case is derived from one valid CR LF text. A single trailing line break is
// tolerated, but each case in the table must fail with a non-empty error message.
TEST(DesignTextDecode, RefusesMalformedText)
{
    const QByteArray good = imageToDesignText(composedDesign(250, false), "\r\n");
    EXPECT_TRUE(designTextToImage(good + "\r\n", 250, 250).ok()); // one trailing break
    QByteArray shortRow = good;
    // Removing byte 10 shortens the first row to 249 letters.
    shortRow.remove(10, 1);
    QByteArray badLetter = good;
    badLetter[5] = 'x';
    // Appends a 251st row of 250 letters.
    QByteArray extraRow = good + "\r\n" + good.left(250);
    QByteArray noBreaks = good;
    noBreaks.replace("\r\n", "");
    struct Case {
        QByteArray txt;
        int w, h;
        const char *why;
    };
    // The 602-wide single row is correctly formed text; it is refused only because of its width.
    const Case cases[] = {
        {shortRow, 250, 250, "short row"},
        {badLetter, 250, 250, "letter outside the alphabet"},
        {extraRow, 250, 250, "one row too many"},
        {good.left(good.lastIndexOf("\r\n")), 250, 250, "one row too few"},
        {noBreaks, 250, 250, "no row breaks"},
        {good, 251, 250, "width does not match"},
        {good, 250, 0, "no rows"},
        {QByteArray(602, 'k'), 602, 1, "wider than the planes"},
        {QByteArray(), 1, 1, "empty"},
    };
    for (const Case &c : cases) {
        const DesignTextResult r = designTextToImage(c.txt, c.w, c.h);
        EXPECT_FALSE(r.ok()) << c.why;
        EXPECT_FALSE(r.error.isEmpty()) << c.why;
    }
}

// ---- material pages ----

TEST(MaterialListBody, ShiftJisRecordsTheMaterialWindowReads)
{
    // The list must decode as Shift_JIS without errors and differ from the UTF-8 form of the same
    // text. That can only happen if it holds non-ASCII characters encoded as Shift_JIS.
    const MaterialCatalogue catalogue;
    const QByteArray body = catalogue.materialListBody();
    QStringDecoder sjis("Shift_JIS");
    const QString text = sjis.decode(body);
    ASSERT_FALSE(sjis.hasError());
    EXPECT_NE(body, text.toUtf8()); // really Shift_JIS, not UTF-8
    // Label index 0 is dropped, so every size key must be one of the labels at indexes 1 to 14.
    const QStringList labels = velisto::seal::sizeLabels().mid(1); // indexes 1..14
    const auto records = velisto::test::readMaterialRecords(text);
    // readMaterialRecords reads only the first line, splits it at commas and keeps records whose
    // display part has at least two characters, so the first line must give at least 10 such
    // records.
    ASSERT_GE(records.size(), 10);
    QSet<QString> akaKeys;
    for (const auto &r : records) {
        EXPECT_FALSE(r.code.isEmpty());
        EXPECT_TRUE(labels.contains(r.sizeKey)) << r.sizeKey.toStdString();
        EXPECT_TRUE(r.display.contains(QStringLiteral("円")));
        if (r.code == QLatin1String("aka"))
            akaKeys.insert(r.sizeKey);
    }
    // The aka material must be offered in each round size and in the square sizes, which carry the
    // 角 prefix.
    for (const char *key : {"10.5", "12", "13.5", "15", "16.5", "18", "角12", "角15", "角18", "角21"})
        EXPECT_TRUE(akaKeys.contains(QString::fromUtf8(key))) << key;
}

// Each test gets a fresh temporary folder and a ShopService rooted in it, so order numbers start
// at 1 in every test.
class Service : public ::testing::Test {
protected:
    static void SetUpTestSuite() { velisto::test::ensureGuiApp(); }
    // The request aggregate's fields are method, path, query, content type, cookie and body.
    ShopReply get(const QByteArray &path, const QByteArray &query = {}, const QByteArray &cookie = {})
    {
        return service.handle({"GET", path, query, {}, cookie, {}});
    }
    ShopReply post(const QByteArray &path, const QByteArray &body, const QByteArray &cookie = {})
    {
        return service.handle({"POST", path, {}, "application/x-www-form-urlencoded", cookie, body});
    }
    static QString sjis(const QByteArray &b) { return QStringDecoder("Shift_JIS").decode(b); }
    static QByteArray orderBody(const QByteArray &size, const QByteArray &sozai, const QByteArray &txt,
                                int w, int h)
    {
        return "size=" + size + "&sozai=" + sozai + "&machine=android&width=" + QByteArray::number(w)
            + "&height=" + QByteArray::number(h) + "&txt=" + txt.toPercentEncoding();
    }
    // Returns only the name=value part of the first Set-Cookie header, with the attributes after
    // ";" dropped. It is empty when no cookie is set.
    static QByteArray cookieOf(const ShopReply &r)
    {
        for (const auto &h : r.headers)
            if (h.first == "Set-Cookie")
                return h.second.split(';').first();
        return {};
    }

    // dir is declared before service, so it is constructed first and its path exists when the
    // service is built from it; swapping these two members would break that.
    QTemporaryDir dir;
    ShopService service{dir.path()};
};

// Every size key the client sends, round or ka-prefixed, must be echoed in a hidden size field
// with aka selected. Without sozai nothing is selected, and ka16 or an empty size is refused with
// 400.
TEST_F(Service, OrderFragmentsForEverySizeKeyTheClientSends)
{
    for (const char *key : {"10.5", "12", "13.5", "15", "16.5", "18", "ka10.5", "ka12", "ka13.5",
                            "ka15", "ka16.5", "ka18", "ka21", "ka24"}) {
        const ShopReply r = get("upload/inzai2.php", QByteArray("size=") + key + "&sozai=aka");
        ASSERT_EQ(r.status, 200) << key;
        const QString html = sjis(r.body);
        EXPECT_TRUE(html.contains(QStringLiteral("name=\"size\" value=\"%1\"").arg(QLatin1String(key)))) << key;
        EXPECT_TRUE(html.contains(QStringLiteral("<option value=\"aka\" selected>"))) << key;
    }
    const QString noMaterial = sjis(get("upload/inzai2.php", "size=12").body);
    EXPECT_TRUE(noMaterial.contains(QStringLiteral("<select name=\"sozai\">")));
    EXPECT_FALSE(noMaterial.contains(QStringLiteral("selected")));
    EXPECT_EQ(get("upload/inzai2.php", "size=ka16").status, 400);
    EXPECT_EQ(get("upload/inzai2.php", "size=").status, 400);
}

// A sozai without a size asks for a material's explanation page. An empty sozai lists every
// material, and an unknown one gives 404.
TEST_F(Service, ExplanationPages)
{
    const ShopReply aka = get("upload/inzai2.php", "sozai=aka");
    EXPECT_EQ(aka.status, 200);
    EXPECT_TRUE(sjis(aka.body).contains(QStringLiteral("赤彩樺")));
    EXPECT_EQ(get("upload/inzai2.php", "sozai=").status, 200); // every material
    EXPECT_EQ(get("upload/inzai2.php", "sozai=nosuch").status, 404);
}

TEST_F(Service, TypefaceRequestsAndTheirErrors)
{
    // Size 420 gives a 460 by 460 PNG, the size value plus 40.
    const ShopReply ok = get("syotaiimagekaku2.php", "sei=%E5%B1%B1&mei=&muki=tate&syotai=t&size=420");
    ASSERT_EQ(ok.status, 200);
    EXPECT_EQ(ok.contentType, QByteArray("image/png"));
    EXPECT_EQ(QImage::fromData(ok.body).size(), QSize(460, 460));
    // The bad queries: an empty or missing family name, an unknown direction or typeface, size
    // 250, the size "21O" spelled with a letter O, a missing size, and a five-character family
    // name with no other field.
    const char *bad[] = {"sei=&mei=&muki=tate&syotai=t&size=210",
                         "mei=a&muki=tate&syotai=t&size=210",
                         "sei=a&mei=&muki=naname&syotai=t&size=210",
                         "sei=a&mei=&muki=tate&syotai=zz&size=210",
                         "sei=a&mei=&muki=tate&syotai=t&size=250",
                         "sei=a&mei=&muki=tate&syotai=t&size=21O",
                         "sei=a&mei=&muki=tate&syotai=t",
                         "sei=%E5%B1%B1%E7%94%B0%E8%8A%B1%E5%AD%90%E6%A7%98&size=210"};
    for (const char *q : bad) {
        const ShopReply r = get("syotaiimage2.php", q);
        EXPECT_EQ(r.status, 400) << q;
        EXPECT_FALSE(r.body.isEmpty()) << q;
    }
    // A POST to the image page gives 405, an unknown page 404, and a GET to the order page 405.
    EXPECT_EQ(service.handle({"POST", "syotaiimage2.php", "sei=a&size=210", {}, {}, {}}).status, 405);
    EXPECT_EQ(get("nosuch.php").status, 404);
    EXPECT_EQ(get("upload/strtoimg2.php").status, 405);
}

TEST_F(Service, OrderIsStoredAndListedInItsCartOnly)
{
    const QImage design = composedDesign(280, true);
    const QByteArray txt = imageToDesignText(design, "\r\n");
    const ShopReply first = post("upload/strtoimg2.php", orderBody("ka12", "aka", txt, 280, 280));
    ASSERT_EQ(first.status, 200) << first.body.constData();
    // The first order, posted without a cookie, opens a cart and names it in Set-Cookie.
    const QByteArray cookie = cookieOf(first);
    ASSERT_TRUE(cookie.startsWith("velisto_cart="));
    EXPECT_TRUE(QString::fromUtf8(first.body).contains(QStringLiteral("注文番号: 1")));

    // The stored picture is the design, pixel for pixel.
    const QImage stored(service.orders().imagePath(1));
    EXPECT_EQ(stored.convertToFormat(QImage::Format_RGBA8888), design);

    // A second order in the same cart keeps the cookie and takes the next number.
    const ShopReply second = post("upload/strtoimg2.php",
                                  orderBody("ka12", "kuro", txt, 280, 280), cookie);
    ASSERT_EQ(second.status, 200);
    // No new cookie is set when the request already carries a cart.
    EXPECT_TRUE(cookieOf(second).isEmpty());
    EXPECT_TRUE(QString::fromUtf8(second.body).contains(QStringLiteral("注文番号: 2")));

    const QString cart = QString::fromUtf8(get("acart/setcook.cgi", {}, cookie).body);
    EXPECT_TRUE(cart.contains(QStringLiteral("<td>1</td>")));
    EXPECT_TRUE(cart.contains(QStringLiteral("<td>2</td>")));
    EXPECT_TRUE(cart.contains(QStringLiteral("黒水牛")));

    // A visitor without a cookie gets a new cart and sees none of the orders above.
    const ShopReply stranger = get("acart/setcook.cgi");
    EXPECT_FALSE(cookieOf(stranger).isEmpty());
    EXPECT_FALSE(QString::fromUtf8(stranger.body).contains(QStringLiteral("<td>1</td>")));

    // The store survives a restart and goes on numbering.
    ShopService again(dir.path());
    // mid(13) drops "velisto_cart=", whose 13 characters leave only the cart id.
    EXPECT_EQ(again.orders().ordersOfCart(QString::fromLatin1(cookie.mid(13))).size(), 2);
    // Posted with no cookie at all, so a number of 3 shows that numbering runs across the store,
    // not per cart.
    const ShopReply third = again.handle(
        {"POST", "upload/strtoimg2.php", {}, "application/x-www-form-urlencoded", {},
         orderBody("ka12", "aka", txt, 280, 280)});
    EXPECT_TRUE(QString::fromUtf8(third.body).contains(QStringLiteral("注文番号: 3")));
}

TEST_F(Service, BadOrdersAreRefusedAndNothingIsStored)
{
    const QByteArray txt = imageToDesignText(composedDesign(250, false), "\r\n");
    QByteArray badLetters = txt;
    badLetters[3] = 'z';
    // In order, the bodies are: text missing its last letter, the letter z, a height of 251
    // against 250 rows, 700 by 700, tsuge with a square size, an unknown material, a non-numeric
    // size, no txt, and a non-numeric width.
    const QByteArray bodies[] = {
        orderBody("10.5", "aka", txt.left(txt.size() - 1), 250, 250),
        orderBody("10.5", "aka", badLetters, 250, 250),
        orderBody("10.5", "aka", txt, 250, 251),
        orderBody("10.5", "aka", txt, 700, 700),
        orderBody("10.5", "tsuge", txt, 250, 250).replace("size=10.5", "size=ka10.5"), // round only
        orderBody("10.5", "nosuch", txt, 250, 250),
        orderBody("nine", "aka", txt, 250, 250),
        "size=10.5&sozai=aka&width=250&height=250",
        "size=10.5&sozai=aka&width=abc&height=250&txt=k",
    };
    for (const QByteArray &b : bodies) {
        const ShopReply r = post("upload/strtoimg2.php", b);
        // Each refusal must be a client error, from 400 to 499, never a server failure.
        EXPECT_GE(r.status, 400) << b.left(80).constData();
        EXPECT_LT(r.status, 500) << b.left(80).constData();
        EXPECT_FALSE(r.body.isEmpty());
    }
    // None of the refused posts may leave a stored picture for order 1.
    EXPECT_FALSE(QFile::exists(service.orders().imagePath(1)));
    // A well-formed body labelled as multipart is refused with 415.
    EXPECT_EQ(service.handle({"POST", "upload/strtoimg2.php", {}, "multipart/form-data; boundary=x", {},
                              orderBody("10.5", "aka", txt, 250, 250)})
                  .status,
              415);
}

// The head's lines as they come off the connection, whole or a byte at a
// time: a fold that begins right after a read's last line end is seen when
// its first byte comes.
TEST(HeadLinesAsTheyCome, AFoldIsSeenWhereverTheReadsEnd)
{
    using V = HeadLines::Verdict;
    struct Case {
        const char *name;
        std::string_view head;
        V verdict; // once all of it has come
    };
    const Case cases[] = {
        {"a plain head", "GET / HTTP/1.1\r\nHost: a\r\n\r\nbody  \r\n x", V::Whole},
        {"a folded field", "GET / HTTP/1.1\r\nHost: a\r\nX: b\r\n c\r\n\r\n", V::Folded},
        {"folded with a tab", "GET / HTTP/1.1\r\nX: b\r\n\tc\r\n\r\n", V::Folded},
        {"white space before the first field", "GET / HTTP/1.1\r\n Host: a\r\n\r\n", V::Folded},
        {"white space inside a value", "GET / HTTP/1.1\r\nX: b \t c\r\n\r\n", V::Whole},
        {"no empty line yet", "GET / HTTP/1.1\r\nHost: a\r\n", V::Incomplete},
    };
    // Each head is read whole and then as prefixes growing one byte at a time, stopping at the
    // first verdict that is not Incomplete. For the folded field, the prefix ending "X: b\r\n"
    // must still be Incomplete, and the following space must turn it Folded. White space after the
    // empty line is body, not a fold.
    for (const Case &c : cases) {
        HeadLines whole;
        EXPECT_EQ(whole.read(c.head), c.verdict) << c.name;
        HeadLines piecewise;
        V last = V::Incomplete;
        for (std::size_t n = 1; n <= c.head.size() && last == V::Incomplete; ++n)
            last = piecewise.read(c.head.substr(0, n));
        EXPECT_EQ(last, c.verdict) << c.name << ", a byte at a time";
    }
}

// The velisto_cart value is found among other cookies and its 32 hex digits are lowercased. A
// path-like value or an empty value gives no cart.
TEST(CartCookie, OnlyWellFormedIdsCount)
{
    EXPECT_EQ(cartFromCookie("a=b; velisto_cart=0123456789ABCDEF0123456789abcdef; c=d"),
              QStringLiteral("0123456789abcdef0123456789abcdef"));
    EXPECT_TRUE(cartFromCookie("velisto_cart=../../etc").isEmpty());
    EXPECT_TRUE(cartFromCookie("velisto_cart=").isEmpty());
    EXPECT_TRUE(cartFromCookie("").isEmpty());
}

} // namespace
