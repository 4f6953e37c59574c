/*
 * Tests composing, resizing, framing and closing a seal design on an EditorCore created by
 * FormCreate and the default Button1Click. fetchTypeface is replaced by lambdas that return
 * prepared net::TypefaceImage answers, so compose runs without a network and the request URL can
 * be inspected. Results are read from the bitmaps through wordAt, from the planes BmpAry1,
 * BmpAryWaku and BmpAryInzai, and from the messages the recording platform collected. greenSquare
 * supplies inked test rasters of a chosen side.
 */
#include "raster/Bitmap.h"
#include "editor/EditorCore.h"
#include "raster/SealSizes.h"
#include "tests/support/RecordingPlatform.h"

#include <gtest/gtest.h>

using namespace velisto;
using namespace velisto::colour;

namespace {
struct Editor : ::testing::Test {
    test::RecordingPlatform platform;
    EditorCore core;
    int repaints = 0;
    void SetUp() override
    {
        // Each paint-box repaint request increments the counter.
        core.hooks.repaintPaintBox = [this] { ++repaints; };
        core.FormCreate();
        ASSERT_TRUE(core.Button1Click()); // the default design
    }
    // Returns a side by side kEmpty bitmap with kInk on [from, to) along both axes. For example,
    // (250, 30, 220) inks the 190 x 190 square from 30 to 219.
    QImage greenSquare(int side, int from, int to)
    {
        QImage img = makeBitmap(side, side, kEmpty);
        for (int x = from; x < to; ++x)
            for (int y = from; y < to; ++y)
                setWordAt(img, x, y, kInk);
        return img;
    }
};
} // namespace

// The default is a 250 round seal with a frame: the corner lies outside, (125, 25) is on the ring
// and the centre is empty. Both undo snapshots equal the current raster, and no message is shown.
TEST_F(Editor, DefaultDesignIsTheEmptyRoundSealWithItsFrame)
{
    EXPECT_EQ(core.design.width(), 250);
    EXPECT_TRUE(core.waku_hanbetsu());
    EXPECT_FALSE(core.kakumaru_hanbetsu());
    EXPECT_EQ(wordAt(core.design.bmp1, 0, 0), kOutside);
    EXPECT_EQ(wordAt(core.design.bmp1, 125, 25), kFrame);
    EXPECT_EQ(wordAt(core.design.bmp1, 125, 125), kEmpty);
    EXPECT_EQ(core.design.bmp1bak, core.design.bmp1);
    EXPECT_EQ(core.design.bmp1prebak, core.design.bmp1);
    EXPECT_EQ(core.Button38Caption, "白文");
    EXPECT_TRUE(platform.messages.isEmpty());
    // The pen tool is checked and the view fitted (434 / 250 by height).
    EXPECT_TRUE(core.isChecked(Radio::RadioButton2));
    EXPECT_DOUBLE_EQ(core.view.scale, 434.0 / 250);
    EXPECT_DOUBLE_EQ(core.ComboBox1.value(0), 434.0 / 250);
}

// Compose builds the request from Edit1 and the three combo indices, then adopts the returned
// picture's side (460) and its square kind.
TEST_F(Editor, ComposeRequestsTheSelectedSizeAndCodes)
{
    core.Panel7.Edit1 = QStringLiteral("山 田");
    core.Panel7.ComboBox2 = 13;
    core.Panel7.ComboBox3 = 2;
    core.Panel7.ComboBox13 = 1;
    QByteArray asked;
    // The stub records the URL it was asked for and answers with a 460 raster inked from 200 to
    // 259.
    core.fetchTypeface = [&](const QByteArray &url) {
        asked = url;
        net::TypefaceImage answer;
        answer.outcome = net::TypefaceImage::Outcome::Picture;
        answer.image = greenSquare(460, 200, 260);
        return answer;
    };
    ASSERT_TRUE(core.Button1Click());
    // The name is expected percent-encoded, with its space sent as '+'.
    EXPECT_TRUE(asked.endsWith("/syotaiimagekaku2.php?sei=%E5%B1%B1+%E7%94%B0&mei=&muki=migi&syotai=ko&size=420"))
        << asked.constData();
    EXPECT_EQ(core.design.width(), 460);
    EXPECT_TRUE(core.kakumaru_hanbetsu());
    // (230, 230) lies inside the inked square, so the composed ink plane must mark it.
    EXPECT_EQ(core.design.BmpAry1(230, 230), 1);
    EXPECT_EQ(core.design.bmp1bak, core.design.bmp1);
}

// Resizing from 250 to 340 stretches the inner 190 pixels, 30 to 219, onto 30 to 309. Ink in the
// outer 30-pixel band is dropped, and one message reports the old and new sides.
TEST_F(Editor, SizeChangeStretchesTheInnerPartAndTellsTheSides)
{
    core.design.bmp1 = greenSquare(250, 30, 220); // the whole inner 190 x 190
    setWordAt(core.design.bmp1, 10, 125, kInk);   // in the dropped 30-pixel band
    core.Panel7.ComboBox2 = 4;                    // "15": 340
    core.Button15Click();
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_EQ(platform.messages[0], "画像サイズを250から340に変更しました。");
    EXPECT_EQ(core.design.width(), 340);
    // Columns 30 and 309 are the stretched square's edges; 29 and 310 fall in the new 30-pixel
    // margins.
    EXPECT_EQ(core.design.BmpAry1(30, 170), 1);
    EXPECT_EQ(core.design.BmpAry1(309, 170), 1);
    EXPECT_EQ(core.design.BmpAry1(29, 170), 0);
    EXPECT_EQ(core.design.BmpAry1(310, 170), 0);
    EXPECT_EQ(core.design.BmpAry1(10, 170), 0);
    EXPECT_TRUE(core.waku_hanbetsu());
    EXPECT_EQ(core.design.bmp1bak, core.design.bmp1);
    // The overlay is rebuilt to the new side and emptied.
    EXPECT_EQ(core.design.bmp3.size(), QSize(340, 340));
    EXPECT_EQ(wordAt(core.design.bmp3, 100, 100), kTransparent);
}

// "12" and "角12" share a side, so the second change is expected to raise no message and to switch
// only the square flag, keeping the frame.
TEST_F(Editor, SizeChangeOfTheSameSideChangesOnlyTheKind)
{
    core.Panel7.ComboBox2 = 2; // "12"
    core.Button15Click();
    platform.messages.clear();
    EXPECT_FALSE(core.kakumaru_hanbetsu());
    core.Panel7.ComboBox2 = 9; // "角12"
    core.Button15Click();
    EXPECT_TRUE(platform.messages.isEmpty());
    EXPECT_TRUE(core.kakumaru_hanbetsu());
    EXPECT_TRUE(core.waku_hanbetsu());
}

// For each size index, the frame toggle must remove the ring while keeping drawn ink, and restore
// exactly the frame and material planes saved before the removal.
TEST_F(Editor, FrameToggleOnRoundAndSquareRasters)
{
    struct Row { int index; };
    for (int index : {1, 6, 8, 13, 14, 7}) {
        SCOPED_TRACE(index);
        core.Panel7.ComboBox2 = index;
        core.Button15Click();
        // Activation is followed by a check that the caption reads "白文", so each iteration starts
        // with the frame on.
        core.FormActivate();
        ASSERT_EQ(core.Button38Caption, "白文");
        const Plane frame = core.design.BmpAryWaku;
        const Plane material = core.design.BmpAryInzai;
        // A pixel is inked in both the plane and the bitmap, so the removal can be shown to keep
        // it.
        core.design.BmpAry1(100, 100) = 1;
        setWordAt(core.design.bmp1, 100, 100, kInk);

        core.Button38Click(); // remove
        EXPECT_EQ(core.Button38Caption, "朱文");
        EXPECT_FALSE(core.waku_hanbetsu());
        // The square flag after removal must match the label of the selected size.
        EXPECT_EQ(core.kakumaru_hanbetsu(), seal::isSquareLabel(seal::sizeLabels()[index]));
        EXPECT_EQ(wordAt(core.design.bmp1, core.design.width() / 2, 25), kOutside);
        EXPECT_EQ(core.design.BmpAry1(100, 100), 1);

        core.Button38Click(); // restore the ring of the selected size
        EXPECT_EQ(core.Button38Caption, "白文");
        EXPECT_EQ(core.design.BmpAryWaku, frame);
        EXPECT_EQ(core.design.BmpAryInzai, material);
    }
}

TEST_F(Editor, FrameToggleFollowsTheLadderOnAForeignSide)
{
    // A 460 raster while the selected size is round "18": the ladder gives 18 mm
    // for a round blank.
    core.Panel7.ComboBox2 = 13;
    core.Button15Click(); // 460, square 21
    // The frame is removed while the raster is 460.
    core.Button38Click();
    core.Panel7.ComboBox2 = 6; // "18" selected, side 400 differs from 460
    core.Button38Click();
    // The restored blank is expected to be square even though the selected size's side differs.
    EXPECT_TRUE(core.kakumaru_hanbetsu());
    // The 21 mm square blank reaches column 439, its ring 430 to 439; an 18 mm
    // one (round or square) would end at column 379.
    EXPECT_EQ(core.design.BmpAryInzai(400, 230), 1);
    EXPECT_EQ(core.design.BmpAryWaku(400, 230), 0);
    EXPECT_EQ(core.design.BmpAryWaku(435, 230), 1);
}

// Button16 is expected to act by state. With only preview on it just ends preview. With
// Button58Visible it hides the button and routes. With the drawer open it closes the drawer and
// routes again.
TEST_F(Editor, CloseOperationCases)
{
    std::vector<Switch> routes;
    int thumbnails = 0;
    core.hooks.route = [&](Switch s) { routes.push_back(s); };
    core.hooks.repaintThumbnail = [&] { ++thumbnails; };

    core.design.previewmode = 1;
    core.Button16Click(); // case 2: stays
    EXPECT_EQ(core.design.previewmode, 0);
    EXPECT_TRUE(routes.empty());

    core.Button58Visible = true;
    core.design.previewmode = 1;
    core.Button16Click(); // case 1
    EXPECT_FALSE(core.Button58Visible);
    EXPECT_EQ(core.design.previewmode, 0);
    ASSERT_EQ(routes.size(), 1u);

    core.drawer.Panel14Visible = true;
    core.Button16Click(); // case 3
    EXPECT_FALSE(core.drawer.Panel14Visible);
    EXPECT_EQ(routes.size(), 2u);
    // Two thumbnail repaints are expected over the three closes, and the preview raster bmp5 is
    // sized like bmp1.
    EXPECT_EQ(thumbnails, 2);
    EXPECT_EQ(core.design.bmp5.size(), core.design.bmp1.size());
}

// A failed or oversized answer must make Button1Click return false with one message and leave the
// raster, ink plane and caption as they were. An undecodable one must throw and also leave the
// raster.
TEST_F(Editor, FailedOrRefusedComposeLeavesTheDesign)
{
    core.design.bmp1 = greenSquare(250, 100, 120);
    core.Button38Caption = QStringLiteral("朱文");
    const QImage before = core.design.bmp1.copy();
    const Plane ink = core.design.BmpAry1;
    core.Panel7.Edit1 = QStringLiteral("山田");

    // failed stays default-constructed; tooLarge is a 700 x 700 picture.
    net::TypefaceImage failed, tooLarge, undecodable;
    tooLarge.outcome = net::TypefaceImage::Outcome::Picture;
    tooLarge.image = makeBitmap(700, 700, kInk);
    undecodable.outcome = net::TypefaceImage::Outcome::Undecodable;
    undecodable.errorText = QStringLiteral("Unsupported image format");
    for (const net::TypefaceImage &answer : {failed, tooLarge}) {
        platform.messages.clear();
        // The lambda captures answer by reference; it is only called inside this iteration, while
        // that element is still alive.
        core.fetchTypeface = [&](const QByteArray &) { return answer; };
        EXPECT_FALSE(core.Button1Click());
        EXPECT_EQ(platform.messages, QStringList{"Image not found"});
        EXPECT_EQ(core.design.bmp1, before);
        EXPECT_EQ(core.design.BmpAry1, ink);
        EXPECT_EQ(core.Button38Caption, "朱文");
    }
    core.fetchTypeface = [&](const QByteArray &) { return undecodable; };
    EXPECT_THROW(core.Button1Click(), VelistoError);
    EXPECT_EQ(core.design.bmp1, before);
}
