// The compose against the real local shop server: the name strokes become
// ink inside the blank, the ring is drawn and the snapshots equal the raster.
#include "net/BlockingHttpClient.h"
#include "raster/ColourCode.h"
#include "editor/EditorCore.h"
#include "raster/SealSizes.h"
#include "tests/support/LocalShop.h"
#include "tests/support/RecordingPlatform.h"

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
