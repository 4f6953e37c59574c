// The compose against the real local shop server: the name strokes become
// ink inside the blank, the ring is drawn and the snapshots equal the raster.
#include "net/BlockingHttpClient.h"
#include "raster/ColourCode.h"
#include "editor/EditorCore.h"
#include "raster/SealSizes.h"
#include "shop/ShopService.h"
#include "shop/TypefaceRenderer.h"
#include "tests/support/LocalShop.h"
#include "tests/support/RecordingPlatform.h"

#include <QSet>
#include <QUrl>

#include <gtest/gtest.h>

using namespace velisto;

namespace {
struct ComposeAgainstShop : ::testing::Test {
    static void SetUpTestSuite()
    {
        shop = new test::LocalShop;
        ASSERT_TRUE(shop->start()) << shop->log.constData();
        qputenv("VELISTO_SHOP_HOST", shop->host.toUtf8());
    }
    static void TearDownTestSuite()
    {
        delete shop;
        shop = nullptr;
    }
    static inline test::LocalShop *shop = nullptr;
    test::RecordingPlatform platform;
    EditorCore core;
};
} // namespace

TEST_F(ComposeAgainstShop, RoundAndSquareSizes)
{
    struct Row { int index; const char *family; const char *given; };
    for (const Row r : {Row{1, "山田", ""}, Row{10, "佐藤", "花子"}, Row{14, "株式会社", ""}}) {
        SCOPED_TRACE(r.index);
        core.Panel7.ComboBox2 = r.index;
        core.Panel7.Edit1 = QString::fromUtf8(r.family);
        core.Panel7.Edit2 = QString::fromUtf8(r.given);
        ASSERT_TRUE(core.Button1Click()) << platform.messages.join('|').toStdString();
        const int side = seal::sideForIndex(r.index);
        EXPECT_EQ(core.design.width(), side);
        EXPECT_EQ(core.kakumaru_hanbetsu(), seal::isSquareLabel(seal::sizeLabels()[r.index]));
        EXPECT_TRUE(core.waku_hanbetsu());
        int ink = 0;
        for (int x = 0; x < side; ++x)
            for (int y = 0; y < side; ++y)
                if (core.design.BmpAry1(x, y)) {
                    ++ink;
                    EXPECT_EQ(core.design.BmpAryInzai(x, y), 1);
                    EXPECT_EQ(core.design.BmpAryWaku(x, y), 0);
                }
        EXPECT_GT(ink, side * side / 50);
        EXPECT_EQ(core.design.bmp1bak, core.design.bmp1);
        EXPECT_EQ(core.design.bmp1prebak, core.design.bmp1);
        EXPECT_TRUE(platform.messages.isEmpty());
    }
}

TEST_F(ComposeAgainstShop, RefusedRequestLeavesTheDesign)
{
    core.Panel7.Edit1 = QStringLiteral("山田");
    ASSERT_TRUE(core.Button1Click());
    const QImage before = core.design.bmp1.copy();
    core.Panel7.Edit1 = QStringLiteral("山田太郎次郎"); // the server refuses five or more letters
    EXPECT_FALSE(core.Button1Click());
    ASSERT_EQ(platform.messages.size(), 1);
    // The Part's text first, then the refusal and the shop's reason.
    const QStringList told = platform.messages[0].split('\n');
    ASSERT_EQ(told.size(), 3) << platform.messages[0].toStdString();
    EXPECT_EQ(told[0], "Image not found");
    EXPECT_EQ(told[1], "127.0.0.1 がエラーを返しました (HTTP 400)");
    EXPECT_FALSE(told[2].isEmpty());
    EXPECT_EQ(core.design.bmp1, before);
    EXPECT_EQ(core.design.bmp1bak, before);
}

// Every size the shop serves, each in the shape the size list asks for it:
// the strokes the shop drew arrive as the design's ink where they were, pixel
// for pixel, and nothing else is inked. The typefaces and directions vary
// with the size.
TEST_F(ComposeAgainstShop, EverySizeServedArrivesAsTheStrokesTheShopDrew)
{
    core.Panel7.Edit1 = QStringLiteral("鈴木");
    core.Panel7.Edit2 = QStringLiteral("一郎");
    QSet<int> served;
    for (int index = 0; index < seal::kSizeCount; ++index) {
        SCOPED_TRACE(index);
        core.Panel7.ComboBox2 = index;
        core.Panel7.ComboBox3 = index % 6;
        core.Panel7.ComboBox13 = index % 3;
        ASSERT_TRUE(core.Button1Click()) << platform.messages.join('|').toStdString();

        // The picture as the shop drew it for this request, before it was
        // written for the wire.
        const QUrl url = QUrl::fromEncoded(core.typefaceUrl());
        const bool square = url.path().endsWith(QLatin1String("syotaiimagekaku2.php"));
        bool sizeOk = false;
        const shopserver::TypefaceOrder order =
            shopserver::typefaceOrderFromQuery(url.query(QUrl::FullyEncoded).toLatin1(), square, &sizeOk);
        ASSERT_TRUE(sizeOk);
        served.insert(order.sizeValue);
        const QImage drawn = shopserver::renderTypeface(order).convertToFormat(QImage::Format_RGBA8888);

        const int side = seal::sideForIndex(index);
        ASSERT_EQ(core.design.width(), side);
        ASSERT_EQ(drawn.size(), QSize(side, side));
        int strokes = 0, misplaced = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const bool stroke = qGreen(drawn.pixel(x, y)) > 128;
                strokes += stroke;
                misplaced += (core.design.BmpAry1(x, y) == 1) != stroke;
            }
        EXPECT_GT(strokes, side * side / 50);
        EXPECT_EQ(misplaced, 0);
    }
    EXPECT_EQ(served, QSet<int>({180, 200, 210, 240, 270, 300, 330, 360, 420, 480}));
}
