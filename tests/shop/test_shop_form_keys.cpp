// velisto-shop as a real process on loopback: the one-time key that each
// order fragment carries makes one order however often its form is sent,
// across a restart of the shop and when copies come at once; a key the shop
// never issued is refused; a post without a key is a new order each time.
#include "net/BlockingHttpClient.h"
#include "net/ShopAddress.h"
#include "tests/shop/ShopChecks.h"
#include "tests/support/LocalShop.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include <sys/stat.h>

using namespace velisto::net;

namespace {

// The key in the order fragment a client fetches for its form.
QByteArray fragmentKey(const QString &host)
{
    BlockingHttpClient client;
    const HttpResult r = client.get(QUrl(shopUrl(host, QStringLiteral("upload/inzai2.php?size=ka24&sozai=aka"))), {});
    EXPECT_EQ(r.status, 200);
    const QString html = QStringDecoder("Shift_JIS").decode(r.body);
    const auto m = QRegularExpression(QStringLiteral("<input type=\"hidden\" name=\"formkey\" value=\"([^\"]*)\">"))
                       .match(html);
    EXPECT_TRUE(m.hasMatch()) << html.toStdString();
    return m.captured(1).toLatin1();
}

// The form a browser sends for the square design, with the key when given.
QByteArray keyedForm(const QByteArray &key)
{
    return velisto::test::squareOrderForm(velisto::test::composedSquare()) + "&formkey=" + key;
}

struct Posted {
    int status = 0;
    qint64 number = 0;
    QByteArray body;
};

Posted post(BlockingHttpClient &client, const QString &host, const QByteArray &form)
{
    const HttpResult r = client.post(QUrl(shopUrl(host, QStringLiteral("upload/strtoimg2.php"))),
                                     "application/x-www-form-urlencoded", form, {});
    const auto m = QRegularExpression(QStringLiteral("注文番号: (\\d+)")).match(QString::fromUtf8(r.body));
    return {r.status, r.status == 200 && m.hasMatch() ? m.captured(1).toLongLong() : 0, r.body};
}

// The order numbers in the shop's index, in order.
std::vector<qint64> indexNumbers(const QString &dataDir)
{
    QFile index(dataDir + QStringLiteral("/orders.tsv"));
    std::vector<qint64> numbers;
    if (!index.open(QIODevice::ReadOnly))
        return numbers;
    for (const QByteArray &line : index.readAll().split('\n'))
        if (!line.isEmpty())
            numbers.push_back(line.split('\t').first().toLongLong());
    return numbers;
}

// A form sent again, by the same browser or by one that never got the
// first answer (no cart cookie), and again after a restart of the shop, is
// answered with the same confirmation and stores nothing more. A form of a
// new fragment is a new order; so is every post without a key.
TEST(ShopFormKeys, AFormSentAgainMakesOneOrderAcrossARestart)
{
    QTemporaryDir root;
    const QString dataDir = root.filePath(QStringLiteral("data"));
    auto shop = std::make_unique<velisto::test::LocalShop>();
    ASSERT_TRUE(shop->start(dataDir)) << shop->log.constData();

    const QByteArray key = fragmentKey(shop->host);
    ASSERT_EQ(key.size(), 64) << key.constData();
    EXPECT_NE(fragmentKey(shop->host), key) << "each fragment has a key of its own";

    BlockingHttpClient browser;
    const Posted first = post(browser, shop->host, keyedForm(key));
    ASSERT_EQ(first.number, 1) << first.body.constData();
    const Posted again = post(browser, shop->host, keyedForm(key));
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body, first.body);
    BlockingHttpClient anotherTry; // the first answer never reached it: no cart cookie
    EXPECT_EQ(post(anotherTry, shop->host, keyedForm(key)).body, first.body);
    EXPECT_EQ(indexNumbers(dataDir), std::vector<qint64>{1});

    // The secret the keys stand on is its owner's only.
    struct stat secret {};
    ASSERT_EQ(::stat(QFile::encodeName(dataDir + QStringLiteral("/form-secret")).constData(), &secret), 0);
    EXPECT_EQ(secret.st_mode & 0777, 0600u);

    shop.reset();
    shop = std::make_unique<velisto::test::LocalShop>();
    ASSERT_TRUE(shop->start(dataDir)) << shop->log.constData();
    const Posted afterRestart = post(browser, shop->host, keyedForm(key));
    EXPECT_EQ(afterRestart.number, 1) << afterRestart.body.constData();
    EXPECT_EQ(afterRestart.body, first.body);
    EXPECT_EQ(indexNumbers(dataDir), std::vector<qint64>{1});

    EXPECT_EQ(post(browser, shop->host, keyedForm(fragmentKey(shop->host))).number, 2);
    const QByteArray keyless = velisto::test::squareOrderForm(velisto::test::composedSquare());
    EXPECT_EQ(post(browser, shop->host, keyless).number, 3);
    EXPECT_EQ(post(browser, shop->host, keyless).number, 4);
    EXPECT_EQ(indexNumbers(dataDir), (std::vector<qint64>{1, 2, 3, 4}));
}

// Copies of one form sent at once: the store takes them one after the other,
// so one is stored and every copy is told its number.
TEST(ShopFormKeys, CopiesOfOneFormAtOnceMakeOneOrder)
{
    velisto::test::LocalShop shop;
    ASSERT_TRUE(shop.start()) << shop.log.constData();
    const QByteArray form = keyedForm(fragmentKey(shop.host));
    const QByteArray request = "POST /upload/strtoimg2.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
        + QByteArray::number(form.size()) + "\r\n\r\n" + form;
    velisto::test::ConnectionBurst burst(quint16(shop.host.section(QLatin1Char(':'), 1).toUInt()),
                                         std::vector<QByteArray>(12, request));
    ASSERT_TRUE(burst.finish());
    for (const velisto::test::RawReply &r : burst.replies())
        EXPECT_EQ(r.orderNumber(), 1) << r.bytes.left(300).constData();
    EXPECT_EQ(indexNumbers(shop.dataDir.path()), std::vector<qint64>{1});
}

// A key the shop never issued is refused with a page that says, in
// Japanese, to open the order page again; nothing is stored.
TEST(ShopFormKeys, AKeyTheShopNeverIssuedIsRefused)
{
    velisto::test::LocalShop shop, otherShop;
    ASSERT_TRUE(shop.start()) << shop.log.constData();
    ASSERT_TRUE(otherShop.start()) << otherShop.log.constData();
    const QByteArray key = fragmentKey(shop.host);
    QByteArray oneDigitChanged = key;
    oneDigitChanged[40] = oneDigitChanged[40] == '0' ? '1' : '0';
    struct Case {
        const char *name;
        QByteArray key;
    };
    const Case cases[] = {
        {"made up", QByteArray(64, '0')},
        {"one digit of its check changed", oneDigitChanged},
        {"cut short", key.left(63)},
        {"one digit more", key + "0"},
        {"in capitals", key.toUpper()},
        {"empty", {}},
        {"issued by another shop", fragmentKey(otherShop.host)},
    };
    BlockingHttpClient browser;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Posted refused = post(browser, shop.host, keyedForm(c.key));
        EXPECT_EQ(refused.status, 400);
        EXPECT_EQ(refused.number, 0);
        EXPECT_TRUE(QString::fromUtf8(refused.body).contains(QStringLiteral("注文ページをもう一度開いて")))
            << refused.body.constData();
    }
    EXPECT_TRUE(indexNumbers(shop.dataDir.path()).empty());
    EXPECT_TRUE(QDir(shop.dataDir.path() + QStringLiteral("/orders")).isEmpty());
    // The key itself is good.
    EXPECT_EQ(post(browser, shop.host, keyedForm(key)).number, 1);
}

} // namespace
