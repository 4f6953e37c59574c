// Picture import through the real windows (offscreen): the main window's
// "2b", the editor's drawer, the import window's buttons, slider, view and
// close box, with real picture files answered through the open dialog.
#include "app/Application.h"
#include "tests/support/VisibleWindows.h"
#include "app/Tform_assist.h"
#include "editor/ui/TForm2.h"
#include "imaging/ui/CameraView.h"
#include "imaging/ui/TForm_camera.h"
#include "platform/Forms.h"
#include "raster/Bitmap.h"
#include "raster/SealSizes.h"
#include "tests/support/DesignFixture.h"
#include "tests/support/RecordingPlatform.h"
#include "ui_TForm2.h"
#include "ui_TForm_camera.h"
#include "ui_Tform_assist.h"

#include <QFile>
#include <sys/stat.h>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

using namespace velisto;

namespace {

constexpr colour::Word kWhiteWord = 0xFFFFFFFFu;

struct Placement {
    float posx, posy, sizex, sizey;
};

QImage solid(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

struct ImageImport : ::testing::Test {
    test::RecordingPlatform platform;
    Application app;
    QTemporaryDir dir;
    Camera *cam = nullptr;

    void SetUp() override
    {
        app.createForms();
        app.showMainWindow();
        cam = &Form_camera->core;
    }
    std::set<Window> visible() const { return test::visibleWindows(app); }
    QString save(const QString &name, const QImage &img)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(img.save(path));
        return path;
    }
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // "2b" in the main window with the open dialog answering `path`
    // (nothing: cancelled).
    void import(std::optional<QString> path)
    {
        platform.openAnswers.push_back(path);
        QTest::mouseClick(form_assist->ui->Button3, Qt::LeftButton);
    }
    void click(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    void expectPlacement(Placement p) const
    {
        EXPECT_FLOAT_EQ(cam->posx, p.posx);
        EXPECT_FLOAT_EQ(cam->posy, p.posy);
        EXPECT_FLOAT_EQ(cam->sizex, p.sizex);
        EXPECT_FLOAT_EQ(cam->sizey, p.sizey);
    }
    bool shown(QWidget *w) const { return !w->isHidden(); }
    DesignState &design() const { return Form2->core.design; }
};

} // namespace

TEST_F(ImageImport, CreationStateWindowAndViewfinderMask)
{
    const auto &ui = Form_camera->ui;
    EXPECT_EQ(Form_camera->windowTitle(), "画像の取り込み");
    EXPECT_EQ(ui->Button4->text(), "拡大");
    EXPECT_EQ(ui->Button5->text(), "縮小");
    EXPECT_EQ(ui->Button1->text(), "ＯＫ");
    EXPECT_EQ(ui->Button3->text(), "範囲確定");
    EXPECT_EQ(ui->Label1->text(), "明るさ調整");
    EXPECT_EQ(ui->Label2->text(), "円の中に彫る内容を収めてください");
    EXPECT_TRUE(shown(ui->SpeedButton2));
    EXPECT_EQ(ui->SpeedButton2->text(), "画像を開く");
    EXPECT_TRUE(shown(ui->Button3));
    EXPECT_TRUE(shown(ui->Panel3));
    EXPECT_EQ(ui->ScrollBar1->minimum(), 0);
    EXPECT_EQ(ui->ScrollBar1->maximum(), 255);
    EXPECT_EQ(ui->ScrollBar1->value(), 128);

    // The view is 640 x 365 at the design size: the mask's circle has
    // centre (320, 182) and radius 182.
    EXPECT_EQ(ui->Image1->size(), QSize(640, 365));
    ASSERT_EQ(cam->bmp2.size(), QSize(640, 365));
    EXPECT_EQ(wordAt(cam->bmp2, 320, 182), 0u);
    EXPECT_EQ(wordAt(cam->bmp2, 138, 182), 0u);
    EXPECT_EQ(wordAt(cam->bmp2, 137, 182), 0xCC000000u);
    EXPECT_EQ(wordAt(cam->bmp2, 320, 0), 0u);
    EXPECT_EQ(wordAt(cam->bmp2, 0, 0), 0xCC000000u);

    // The white 500 x 500 picture covers the view; no mask is drawn.
    EXPECT_EQ(cam->bmp1.size(), QSize(500, 500));
    EXPECT_EQ(wordAt(cam->bmp1, 250, 250), kWhiteWord);
    expectPlacement({0, 0, 640, 640});
    EXPECT_EQ(ui->Image1->grab().toImage().pixelColor(0, 0), QColor(Qt::white));
}

TEST_F(ImageImport, TwoBOpensThePictureCoveringTheView)
{
    struct Case {
        int w, h;
        const char *file;
        Placement fit;
    };
    const Case cases[] = {
        {1000, 500, "wide.png", {0, 0, 730, 365}},
        {500, 1000, "tall.png", {0, 0, 640, 1280}},
        {4000, 3000, "phone.jpg", {0, 0, 640, 480}}, // a phone photo
        {7000, 5250, "photo37.jpg", {0, 0, 640, 480}}, // 37 megapixels: past Qt's default decoding limit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        import(save(c.file, solid(c.w, c.h, QColor(200, 100, 50))));
        EXPECT_EQ(visible(), std::set<Window>{Window::ImageImport});
        EXPECT_EQ(cam->bmp1.size(), QSize(c.w, c.h));
        expectPlacement(c.fit);
        // The placing phase: "範囲確定" shown, the slider row hidden, the mask drawn.
        EXPECT_TRUE(shown(Form_camera->ui->Button3));
        EXPECT_FALSE(shown(Form_camera->ui->Panel3));
        const QImage view = Form_camera->ui->Image1->grab().toImage();
        EXPECT_EQ(view.pixelColor(320, 182).red(), 200) << "inside the circle: the picture";
        EXPECT_LT(view.pixelColor(2, 2).red(), 60) << "outside: darkened by the mask";
        Form_camera->close(); // the close box leads to the main window
        EXPECT_EQ(visible(), std::set<Window>{Window::Main});
    }
    ASSERT_EQ(platform.openRequests.size(), 4u);
    EXPECT_EQ(platform.openRequests[0].filter, "");
    EXPECT_TRUE(platform.messages.isEmpty());
}

TEST_F(ImageImport, DragAndZoomByButtonsWheelAndPinch)
{
    import(save("wide.png", solid(1000, 500, Qt::gray)));
    expectPlacement({0, 0, 730, 365});
    click(Form_camera->ui->Button4); // 拡大
    expectPlacement({-20, -10, 770, 385});
    click(Form_camera->ui->Button5); // 縮小
    expectPlacement({0, 0, 730, 365});

    CameraView *view = Form_camera->ui->Image1;
    const auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(100, 100), view->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &e);
    };
    wheel(120);
    expectPlacement({-20, -10, 770, 385});
    wheel(-120);
    expectPlacement({0, 0, 730, 365});

    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(view, QPoint(130, 90));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(130, 90));
    expectPlacement({30, -10, 730, 365});
    QTest::mouseMove(view, QPoint(200, 200)); // no button held: no drag
    expectPlacement({30, -10, 730, 365});

    // Pinch: the first event never moves the picture; it grows about its
    // centre by the change in distance; a fall of 50 or more is ignored.
    static QPointingDevice *touch = QTest::createTouchDevice();
    QWidget *panel = Form_camera->ui->Panel1;
    const auto at = [&](int x) { return panel->mapTo(Form_camera, QPoint(x, 150)); };
    // Two fingers dragged side by side keep their distance: a pan, no zoom.
    QTest::touchEvent(Form_camera, touch).press(0, at(100)).press(1, at(200));
    QTest::touchEvent(Form_camera, touch).move(0, at(160)).move(1, at(262));
    QTest::touchEvent(Form_camera, touch).move(0, at(220)).move(1, at(318));
    expectPlacement({30, -10, 730, 365});
    QTest::touchEvent(Form_camera, touch).release(0, at(220)).release(1, at(318));

    QTest::touchEvent(Form_camera, touch).press(0, at(100)).press(1, at(200));
    expectPlacement({30, -10, 730, 365});
    QTest::touchEvent(Form_camera, touch).move(0, at(100)).move(1, at(240)); // +40
    expectPlacement({30 - 40, -10 - 20, 730 + 80, 365 + 40});
    QTest::touchEvent(Form_camera, touch).move(0, at(100)).move(1, at(180)); // -60: ignored
    expectPlacement({-10, -30, 810, 405});
    QTest::touchEvent(Form_camera, touch).move(0, at(100)).move(1, at(200)); // +20 from 80
    expectPlacement({-10 - 20, -30 - 10, 810 + 40, 405 + 20});
    QTest::touchEvent(Form_camera, touch).release(0, at(100)).release(1, at(200));
}

TEST_F(ImageImport, CropMapsTheCircleBoxOntoTheRasterAndLeavesTheDesign)
{
    const QImage designBefore = design().bmp1.copy();
    import(save("red.png", solid(400, 400, Qt::red)));
    // Where a drag and zoom left the picture: (138, 0), 365 x 365.
    cam->posx = 138;
    cam->posy = 0;
    cam->sizex = 365;
    cam->sizey = 365;
    click(Form_camera->ui->Button3); // 範囲確定

    // D = 250, N = 190: the picture lands on 30 .. 220 (exclusive).
    ASSERT_EQ(cam->bmp3.size(), QSize(250, 250));
    const colour::Word red = 0xFF0000FFu;
    EXPECT_EQ(wordAt(cam->bmp3, 30, 30), red);
    EXPECT_EQ(wordAt(cam->bmp3, 219, 219), red);
    EXPECT_EQ(wordAt(cam->bmp3, 29, 30), kWhiteWord);
    EXPECT_EQ(wordAt(cam->bmp3, 30, 29), kWhiteWord);
    EXPECT_EQ(wordAt(cam->bmp3, 220, 219), kWhiteWord);
    EXPECT_EQ(wordAt(cam->bmp3, 219, 220), kWhiteWord);

    // The threshold phase, the square placed on the circle box.
    EXPECT_EQ(Form_camera->ui->Label2->text(), "明るさを適度に調整してください");
    EXPECT_FALSE(shown(Form_camera->ui->Button3));
    EXPECT_TRUE(shown(Form_camera->ui->Panel3));
    expectPlacement({138, 0, 365, 365}); // Round(137.5) is 138
    EXPECT_EQ(cam->bmp1.size(), QSize(250, 250));

    // The design changes only on "ＯＫ": closing the window keeps it.
    EXPECT_EQ(design().bmp1, designBefore);
    Form_camera->close();
    EXPECT_EQ(visible(), std::set<Window>{Window::Main});
    EXPECT_EQ(design().bmp1, designBefore);
}

TEST_F(ImageImport, ThresholdOnEverySliderChange)
{
    struct Case {
        QColor colour;
        bool ink255, ink128, ink0;
    };
    const Case cases[] = {
        {QColor(255, 255, 255), true, false, false},
        {QColor(0, 0, 0), true, true, true},
        {QColor(128, 128, 128), true, true, false}, // a mean equal to the value is ink
        {QColor(129, 128, 128), true, false, false},
        {QColor(255, 0, 0), true, true, false},     // mean 85
        {QColor(0, 0, 1), true, true, false},
    };
    QScrollBar *slider = Form_camera->ui->ScrollBar1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.colour.name().toStdString());
        import(save("solid.png", solid(1000, 500, c.colour)));
        click(Form_camera->ui->Button3);
        const auto inkAtCentre = [&] { return wordAt(cam->bmp1, 125, 125) == colour::kInk; };
        EXPECT_EQ(inkAtCentre(), c.ink128);
        slider->setValue(255);
        EXPECT_EQ(inkAtCentre(), c.ink255);
        // 255: every pixel is ink, the white around the picture too.
        for (int y = 0; y < 250; ++y)
            for (int x = 0; x < 250; ++x)
                ASSERT_EQ(wordAt(cam->bmp1, x, y), colour::kInk) << x << "," << y;
        slider->setValue(0);
        EXPECT_EQ(inkAtCentre(), c.ink0);
        EXPECT_EQ(wordAt(cam->bmp1, 5, 5), colour::kEmpty) << "white is never ink at 0";
        slider->setValue(128);
        Form_camera->close();
    }
}

TEST_F(ImageImport, OkHandsTheThresholdedCropToTheDesignKeepingSizeAndRing)
{
    const Plane frameBefore = design().BmpAryWaku;
    const Plane blankBefore = design().BmpAryInzai;
    fillBitmap(design().bmp3, colour::kOverlaySelected); // a selection shown over the design
    // Left half black, right half white.
    QImage picture = solid(1000, 500, Qt::white);
    QPainter(&picture).fillRect(0, 0, 500, 500, Qt::black);
    import(save("half.png", picture));
    click(Form_camera->ui->Button3);
    // The fitted 730 x 365 picture maps onto -42 .. 338: its left half onto -42 .. 148.
    click(Form_camera->ui->Button1); // ＯＫ

    EXPECT_EQ(visible(), std::set<Window>{Window::Editor});
    EXPECT_EQ(Form_camera->ui->Label2->text(), "円の中に彫る内容を収めてください");
    EXPECT_EQ(design().width(), 250);
    EXPECT_EQ(design().height(), 250);
    EXPECT_TRUE(design().BmpAryWaku == frameBefore);
    EXPECT_TRUE(design().BmpAryInzai == blankBefore);
    EXPECT_TRUE(seal::waku_hanbetsu(design()));
    EXPECT_EQ(design().BmpAry1(100, 125), 1);
    EXPECT_EQ(design().BmpAry1(200, 125), 0);
    EXPECT_EQ(wordAt(design().bmp1, 100, 125), colour::kInk);
    EXPECT_EQ(wordAt(design().bmp1, 200, 125), colour::kEmpty);
    EXPECT_TRUE(colour::isFrame(wordAt(design().bmp1, 125, 25))) << "the ring is painted in";
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 250; ++x)
            ASSERT_EQ(wordAt(design().bmp3, x, y), colour::kTransparent);
    // The phase stays: the slider row and "ＯＫ" until the next picture.
    EXPECT_TRUE(shown(Form_camera->ui->Panel3));
    EXPECT_FALSE(shown(Form_camera->ui->Button3));
}

TEST_F(ImageImport, NothingToHandOverBeforeTheFirstCrop)
{
    const QImage designBefore = design().bmp1.copy();
    import(std::nullopt); // the dialog cancelled: the creation state
    EXPECT_EQ(visible(), std::set<Window>{Window::ImageImport});
    EXPECT_TRUE(shown(Form_camera->ui->Button3));
    EXPECT_TRUE(shown(Form_camera->ui->Panel3));

    // The slider before any crop empties the working picture; the fit, the
    // wheel and the pinch then have a picture side of 0 to divide by.
    Form_camera->ui->ScrollBar1->setValue(100);
    EXPECT_TRUE(cam->bmp1.isNull());
    Form_camera->FormActivate();
    QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(Form_camera->ui->Image1, &e);
    Form_camera->Panel1Gesture(100, true);
    Form_camera->Panel1Gesture(160, false);
    for (float v : {cam->posx, cam->posy, cam->sizex, cam->sizey})
        EXPECT_TRUE(std::isfinite(v));
    expectPlacement({0, 0, 0, 0});
    // "拡大" first gives the empty picture 500 x 500 again, then zooms.
    click(Form_camera->ui->Button4);
    EXPECT_EQ(cam->bmp1.size(), QSize(500, 500));
    expectPlacement({-10, -10, 20, 20});

    click(Form_camera->ui->Button1); // ＯＫ only returns to the editor
    EXPECT_EQ(visible(), std::set<Window>{Window::Editor});
    EXPECT_EQ(design().bmp1, designBefore);
}

TEST_F(ImageImport, APictureTooLargeOrUnreadableChangesNothing)
{
    import(save("wide.png", solid(1000, 500, Qt::gray)));
    Form_camera->close();

    // A FIFO would hold the read until something writes into it.
    const QString fifo = dir.filePath("pipe.png");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        const char *file;
        QString path;
        const char *message;
    };
    const Case cases[] = {
        // Only the header of a 20000 x 10000 picture: 200 megapixels.
        {"huge.pgm", write("huge.pgm", "P5\n20000 10000\n255\n"),
         "画像が大きすぎて開けません（20000 × 10000 ピクセル）。1億ピクセル以下の画像を選んでください。"},
        {"broken.png", write("broken.png", "not a picture at all"), "画像を読み込めませんでした（broken.png）"},
        {"pipe.png", fifo, "画像を読み込めませんでした（pipe.png）: 通常のファイルではありません。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        platform.messages.clear();
        import(c.path);
        ASSERT_EQ(platform.messages.size(), 1);
        EXPECT_TRUE(platform.messages[0].startsWith(QString::fromUtf8(c.message)))
            << platform.messages[0].toStdString();
        EXPECT_EQ(cam->bmp1.size(), QSize(1000, 500));
        expectPlacement({0, 0, 730, 365}); // the activation's fit, not the refused picture's
        EXPECT_TRUE(shown(Form_camera->ui->Button3));
        EXPECT_FALSE(shown(Form_camera->ui->Panel3));
        Form_camera->close();
    }
}

TEST_F(ImageImport, TheDrawersImportEntryOpensTheDialog)
{
    click(form_assist->ui->Button11); // "3." into the editor
    click(Form2->ui->SpeedButton1);   // the drawer
    click(Form2->drawerButton("Button20")); // ファイル
    QPushButton *entry = Form2->drawerButton("Button28");
    EXPECT_EQ(entry->text(), "画像から取り込み");
    ASSERT_TRUE(entry->isEnabled());
    EXPECT_TRUE(form_assist->ui->Button3->isEnabled());
    platform.openAnswers.push_back(save("wide.png", solid(1000, 500, Qt::gray)));
    click(entry);
    EXPECT_EQ(visible(), std::set<Window>{Window::ImageImport});
    EXPECT_FALSE(Form2->core.drawer.Panel14Visible);
    EXPECT_EQ(platform.openRequests.size(), 1u);
    expectPlacement({0, 0, 730, 365});
}

TEST_F(ImageImport, ACropMadeBeforeTheDesignChangedSideKeepsTheNewSide)
{
    QImage picture = solid(1000, 500, Qt::white);
    QPainter(&picture).fillRect(0, 0, 500, 500, Qt::black);
    import(save("half.png", picture));
    click(Form_camera->ui->Button3);
    Form_camera->close();

    // "1a" opens a 12 mm design (side 280) meanwhile.
    DesignState other;
    test::paintDesign(other, 280, false, [](int, int) { return false; });
    platform.openAnswers.push_back(save("design280.png", other.bmp1));
    click(form_assist->ui->Button6);
    ASSERT_EQ(design().width(), 280);
    const Plane frameBefore = design().BmpAryWaku;

    import(std::nullopt); // back in the threshold phase with the old square
    click(Form_camera->ui->Button1);
    EXPECT_EQ(visible(), std::set<Window>{Window::Editor});
    EXPECT_EQ(design().width(), 280);
    EXPECT_EQ(design().height(), 280);
    EXPECT_TRUE(design().BmpAryWaku == frameBefore);
    // The circle 30 pixels inside the edges stays the circle: 100 -> 111, 125 -> 140,
    // the black half's edge 148 -> 166.
    EXPECT_EQ(design().BmpAry1(111, 140), 1);
    EXPECT_EQ(design().BmpAry1(200, 140), 0);
}

// The crop is what the viewfinder circle shows, whatever the window's size:
// a picture of the view's size, black exactly inside the mask's circle
// (centre (Round(W / 2), Round(H / 2)), radius the smaller), covers the
// view at its top left and becomes, on a 250 raster, ink inside the circle
// of diameter 190 about (125, 125) and nothing outside it.
TEST_F(ImageImport, TheCropIsWhatLiesInsideTheCircleAtEveryWindowSize)
{
    struct Case {
        QSize window, view;
    };
    const Case cases[] = {{{640, 480}, {640, 365}}, {{1280, 875}, {1280, 760}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.view.width());
        import(std::nullopt); // cancelled: the window's own button opens a picture
        ASSERT_TRUE(shown(Form_camera->ui->SpeedButton2));
        Form_camera->resize(c.window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form_camera->ui->Image1->size() == c.view; }));

        const int w = c.view.width(), h = c.view.height();
        const int cx = int(std::lrint(w / 2.0)), cy = int(std::lrint(h / 2.0)), r = std::min(cx, cy);
        QImage disc = solid(w, h, Qt::white);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    disc.setPixelColor(x, y, Qt::black);
        platform.openAnswers.push_back(save("disc.png", disc));
        click(Form_camera->ui->SpeedButton2);
        expectPlacement({0, 0, float(w), float(h)});
        EXPECT_EQ(cam->bmp2.size(), c.view) << "the mask is the view's";
        const QImage shownView = Form_camera->ui->Image1->grab().toImage();
        EXPECT_EQ(shownView.pixelColor(cx, cy), QColor(Qt::black));
        EXPECT_LT(shownView.pixelColor(2, 2).red(), 60) << "outside the circle: the mask";

        click(Form_camera->ui->Button3); // 範囲確定
        click(Form_camera->ui->Button1); // ＯＫ
        ASSERT_EQ(visible(), std::set<Window>{Window::Editor});
        int wrong = 0;
        for (int y = 0; y < 250; ++y)
            for (int x = 0; x < 250; ++x) {
                const double d = std::hypot(x + 0.5 - 125, y + 0.5 - 125);
                if (d > 93 && d < 97)
                    continue; // the circle's own edge, one or two pixels of rounding
                if ((design().BmpAry1(x, y) == 1) != (d < 95) && ++wrong <= 5)
                    ADD_FAILURE() << x << "," << y << (d < 95 ? " should be ink" : " should be empty");
            }
        EXPECT_EQ(wrong, 0);
        Form2->close();
        Form_camera->resize(640, 480);
    }
}

// Every activation refits the picture at the top left, also in the
// threshold phase, and also one that no window switch brought.
TEST_F(ImageImport, EveryActivationRefitsThePicture)
{
    import(save("wide.png", solid(1000, 500, Qt::gray)));
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form_camera));
    expectPlacement({0, 0, 730, 365}); // the switch's activation is the only one
    QWidget other;
    const auto awayAndBack = [&] {
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        Form_camera->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form_camera));
    };

    CameraView *view = Form_camera->ui->Image1;
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(view, QPoint(130, 90));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(130, 90));
    expectPlacement({30, -10, 730, 365});
    awayAndBack();
    expectPlacement({0, 0, 730, 365});

    click(Form_camera->ui->Button3); // the 250 x 250 square on the circle box
    expectPlacement({138, 0, 365, 365});
    awayAndBack();
    expectPlacement({0, 0, 640, 640});
}
