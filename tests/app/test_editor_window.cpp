// The editor window through real widget events (offscreen).
#include "app/Application.h"
#include "raster/Bitmap.h"
#include "platform/Forms.h"
#include "editor/ui/PaintBox.h"
#include "editor/ui/TForm2.h"
#include "app/Tform_assist.h"
#include "tests/support/EditorWindowFixture.h"
#include "tests/support/RecordingPlatform.h"
#include "ui_TForm2.h"
#include "ui_Tform_assist.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace velisto;

namespace {
// Builds on EditorWindowFixture, which supplies core, box and the shown editor window.
struct EditorWindow : test::EditorWindowFixture {
    // The widget position of raster pixel (x, y).
    QPoint at(int x, int y) const
    {
        // The raster pixel maps to widget coordinates through the view's offset and scale,
        // rounded. For example, with px 0 and scale 2, pixel 40 lands at widget x 80.
        const ViewState &v = core->view;
        return QPoint(int(std::lround(v.px + v.scale * x)), int(std::lround(v.py + v.scale * y)));
    }
    void strokeTo(std::initializer_list<QPoint> points, Qt::KeyboardModifiers mods = {})
    {
        // The press goes to the first point, a move to every later point, and the release to the
        // last point. The list must not be empty, since begin() is dereferenced; with one point,
        // no move is sent.
        QTest::mousePress(box, Qt::LeftButton, mods, *points.begin());
        for (auto it = points.begin() + 1; it != points.end(); ++it)
            QTest::mouseMove(box, *it);
        QTest::mouseRelease(box, Qt::LeftButton, mods, *(points.end() - 1));
    }
};
} // namespace

TEST_F(EditorWindow, EveryRadioButtonIsInOneExclusiveGroup)
{
    // Every radio button in the window must belong to the one tool group, and their count must
    // match kRadioCount.
    const QList<QRadioButton *> radios = Form2->findChildren<QRadioButton *>();
    EXPECT_EQ(radios.size(), kRadioCount);
    for (QRadioButton *r : radios)
        EXPECT_EQ(r->group(), Form2->toolGroup()) << r->objectName().toStdString();
    EXPECT_TRUE(Form2->toolGroup()->exclusive());
    EXPECT_TRUE(Form2->radio(Radio::RadioButton2)->isChecked());

    // A transform kind on another panel unchecks the pen; the pen is told first.
    QStringList order;
    for (QRadioButton *r : radios)
        QObject::connect(r, &QRadioButton::toggled, r, [&order, r](bool on) {
            order << r->objectName() + (on ? "+" : "-");
        });
    // Within the exclusive group, checking RadioButton5 first emits the off toggle of
    // RadioButton2, then the on toggle of RadioButton5.
    Form2->radio(Radio::RadioButton5)->setChecked(true);
    EXPECT_EQ(order, (QStringList{"RadioButton2-", "RadioButton5+"}));
    EXPECT_TRUE(core->isChecked(Radio::RadioButton5));

    // The tool bar's line tool by a click; its handler empties the stored point.
    core->preX = 30;
    QTest::mouseClick(Form2->radio(Radio::RadioButton7), Qt::LeftButton);
    EXPECT_TRUE(core->isChecked(Radio::RadioButton7));
    EXPECT_FALSE(Form2->radio(Radio::RadioButton5)->isChecked());
    EXPECT_EQ(core->preX, -1);
}

TEST_F(EditorWindow, PenStrokeWithTheMouse)
{
    const QImage before = core->design.bmp1.copy();
    // The pen paints from 60 to 80 only, so pixel 70 is set and 50 is not. Row 99 being set as
    // well shows the pen covers more than one row.
    strokeTo({at(40, 100), at(60, 100), at(80, 100)}); // the first move only stores its pixel
    EXPECT_EQ(core->design.BmpAry1(70, 100), 1);
    EXPECT_EQ(core->design.BmpAry1(70, 99), 1);
    EXPECT_EQ(core->design.BmpAry1(50, 100), 0);
    // bmp1bak keeps the raster from before the stroke, and bmp1prebak takes the raster after it.
    EXPECT_EQ(core->design.bmp1bak, before);
    EXPECT_EQ(core->design.bmp1prebak, core->design.bmp1);

    QTest::mouseClick(Form2->ui->Button50, Qt::LeftButton); // "取消し"
    EXPECT_EQ(core->design.bmp1, before);
}

TEST_F(EditorWindow, StrokeReleasedOutsideThePaintBoxStillEnds)
{
    // The release point is negative on both axes, left of and above the paint box.
    const QPoint outside(-40, -25);
    QTest::mousePress(box, Qt::LeftButton, {}, at(60, 100));
    QTest::mouseMove(box, at(60, 100));
    QTest::mouseMove(box, at(90, 100));
    QTest::mouseMove(box, outside);
    QTest::mouseRelease(box, Qt::LeftButton, {}, outside);
    // The segment from 60 to 90 is drawn even though the pointer left the box, and release still
    // clears preX.
    EXPECT_EQ(core->design.BmpAry1(75, 100), 1);
    EXPECT_EQ(core->design.bmp1prebak, core->design.bmp1);
    EXPECT_EQ(core->preX, -1);
}

TEST_F(EditorWindow, TheLowestRowsOfTheLargestRasterTakeInput)
{
    // Size index 14 gives side 520. Button15Click applies it, and the fitted scale drops below 1
    // because 520 no longer fits the view.
    core->Panel7.ComboBox2 = 14; // "角24": 520
    Form2->Button15Click();
    ASSERT_EQ(core->design.width(), 520);
    ASSERT_LT(core->view.scale, 1.0);
    strokeTo({at(100, 505), at(120, 505), at(200, 505)});
    // At a zoom below 1 the widget's whole units reach every second row or so.
    const int row = pointerPixel(core->view.toPaintBox(at(150, 505))).y();
    // Row 500 or more shows that input reaches the bottom rows of the 520 raster.
    ASSERT_GE(row, 500);
    EXPECT_EQ(core->design.BmpAry1(150, row - 1), 1);
    EXPECT_EQ(core->design.BmpAry1(150, row), 1);
}

TEST_F(EditorWindow, ReleaseReadsTheReleasedButton)
{
    // The event's button is Right while its held buttons are NoButton, as on a real release.
    // shiftState must therefore read the released button, not the held ones.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::RightButton,
                        Qt::NoButton, Qt::ShiftModifier);
    const ShiftState st = PaintBox::shiftState(release);
    EXPECT_TRUE(st.right);
    EXPECT_TRUE(st.shift);
    EXPECT_FALSE(st.left);

    // A right click ends a line as an eraser.
    QTest::mouseClick(Form2->radio(Radio::RadioButton7), Qt::LeftButton);
    // With the line tool, two left clicks draw from 60 to 120 on row 120. Two right clicks over
    // the same points then clear pixel 90 again.
    QTest::mouseClick(box, Qt::LeftButton, {}, at(60, 120));
    QTest::mouseClick(box, Qt::LeftButton, {}, at(120, 120));
    ASSERT_EQ(core->design.BmpAry1(90, 120), 1);
    QTest::mouseClick(box, Qt::RightButton, {}, at(60, 120));
    QTest::mouseClick(box, Qt::RightButton, {}, at(120, 120));
    EXPECT_EQ(core->design.BmpAry1(90, 120), 0);
}

TEST_F(EditorWindow, WheelZoomsAndActivationFitsAgain)
{
    // This is the fitted scale of the fixture's start, expected back after the window is reopened.
    const double fit = core->view.scale;
    QTest::mouseClick(Form2->radio(Radio::RadioButton1), Qt::LeftButton);
    // An angle delta of 120 is one notch up. It moves the zoom to entry 1, scale 2, and leaves
    // RadioButton2 checked instead of RadioButton1.
    QWheelEvent wheel(QPointF(100, 100), Form2->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // A synthesised wheel event does not travel up from the paint box, as a
    // real one does: it goes to the window.
    QApplication::sendEvent(Form2, &wheel);
    EXPECT_EQ(core->ComboBox1.index, 1);
    EXPECT_EQ(core->view.scale, 2);
    EXPECT_TRUE(Form2->radio(Radio::RadioButton2)->isChecked());

    // Pan with the scroll tool: the grabbed pixel stays under the pointer.
    QTest::mouseClick(Form2->radio(Radio::RadioButton1), Qt::LeftButton);
    // After a drag of (30, 16) with the scroll tool, the offsets have moved by that much, so pixel
    // (100, 100) is still under the pointer.
    const QPoint grab = at(100, 100);
    QTest::mousePress(box, Qt::LeftButton, {}, grab);
    QTest::mouseMove(box, grab + QPoint(30, 16));
    EXPECT_EQ(at(100, 100), grab + QPoint(30, 16));
    QTest::mouseRelease(box, Qt::LeftButton, {}, grab + QPoint(30, 16));

    // Closing the editor and reopening it with Button11 resets the zoom to entry 0, the fitted
    // scale, and zero offsets.
    QTest::mouseClick(Form2->ui->Button16, Qt::LeftButton); // 閉じる
    QTest::mouseClick(form_assist->ui->Button11, Qt::LeftButton);
    EXPECT_EQ(core->ComboBox1.index, 0);
    EXPECT_DOUBLE_EQ(core->view.scale, fit);
    EXPECT_EQ(core->view.px, 0);
    EXPECT_EQ(core->view.py, 0);
}

TEST_F(EditorWindow, ZoomButtonsOfTheToolBar)
{
    // From the start, one 拡大 gives entry 2 at scale 3. Together with the wheel and pinch tests,
    // entries 1, 2 and 4 give scales 2, 3 and 5.
    QTest::mouseClick(Form2->ui->Button74, Qt::LeftButton); // 拡大
    EXPECT_EQ(core->ComboBox1.index, 2);
    EXPECT_EQ(core->view.scale, 3);
    QTest::mouseClick(Form2->ui->Button73, Qt::LeftButton); // 縮小
    EXPECT_EQ(core->ComboBox1.index, 1);
}

TEST_F(EditorWindow, DrawerPagesInOrderWithTheirHeights)
{
    QTest::mouseClick(Form2->ui->SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(Form2->ui->Panel14->isVisible());
    EXPECT_EQ(Form2->ui->Panel14->height(), 240);
    EXPECT_TRUE(Form2->ui->PanelMainMenu->isVisible());
    EXPECT_EQ(Form2->ui->Panel1->y(), 57 + 240) << "the drawer lies above the view";

    // On every page, buttons are stacked in drawerButtons order, each 40 high and as wide as the
    // window. Button38's caption is not compared, because its text follows the frame toggle (白文 or
    // 朱文).
    for (int i = 0; i < kDrawerPageCount; ++i) {
        const DrawerPage page = DrawerPage(i);
        auto *panel = Form2->ui->Panel14->findChild<QWidget *>(drawerPageName(page));
        ASSERT_NE(panel, nullptr);
        int y = 0;
        for (const DrawerButton &b : drawerButtons(page)) {
            QPushButton *button = Form2->drawerButton(b.name);
            ASSERT_NE(button, nullptr) << b.name;
            EXPECT_EQ(button->parentWidget(), panel) << b.name;
            if (QLatin1String(b.name) != QLatin1String("Button38")) {
                EXPECT_EQ(button->text(), QString::fromUtf8(b.caption)) << b.name;
            }
            EXPECT_EQ(button->geometry(), QRect(0, y, Form2->width(), 40)) << b.name;
            y += 40;
        }
    }

    // The pen-width page replaces the main menu. Choosing 10 sets the width, closes the drawer,
    // and puts the view back at 57.
    QTest::mouseClick(Form2->drawerButton("Button61"), Qt::LeftButton); // ペンの太さ
    EXPECT_TRUE(Form2->ui->Panel24->isVisible());
    EXPECT_FALSE(Form2->ui->PanelMainMenu->isVisible());
    QTest::mouseClick(Form2->drawerButton("Button68"), Qt::LeftButton); // 10
    EXPECT_FALSE(Form2->ui->Panel14->isVisible());
    EXPECT_EQ(core->penWidth(), 10);
    EXPECT_EQ(Form2->ui->Panel1->y(), 57);

}

TEST_F(EditorWindow, DrawerNameEntryAndFrameToggle)
{
    QTest::mouseClick(Form2->ui->SpeedButton1, Qt::LeftButton);
    QTest::mouseClick(Form2->drawerButton("Button23"), Qt::LeftButton); // 編集: the corner page
    EXPECT_TRUE(Form2->ui->Panel21->isVisible());
    // The corner page makes the drawer 120 high, not the main page's 240.
    EXPECT_EQ(Form2->ui->Panel14->height(), 120);
    // One click flips the caption from 白文 to 朱文 and closes the drawer.
    QTest::mouseClick(Form2->ui->Button38, Qt::LeftButton); // 白文/朱文
    EXPECT_EQ(Form2->ui->Button38->text(), "朱文");
    EXPECT_FALSE(Form2->ui->Panel14->isVisible());

    QTest::mouseClick(Form2->ui->SpeedButton1, Qt::LeftButton);
    QTest::mouseClick(Form2->drawerButton("Button21"), Qt::LeftButton); // 字入れ
    // Name entry hides the editor and shows the NameEntry window, with the drawer closed.
    QTest::mouseClick(Form2->drawerButton("Button37"), Qt::LeftButton); // 字入れ
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_TRUE(app.isWindowVisible(Window::NameEntry));
    EXPECT_FALSE(Form2->ui->Panel14->isVisible());
}

TEST_F(EditorWindow, PreviewToggleFromTheDrawer)
{
    QTest::mouseClick(Form2->ui->SpeedButton1, Qt::LeftButton);
    QTest::mouseClick(Form2->drawerButton("Button24"), Qt::LeftButton); // 彫刻
    QTest::mouseClick(Form2->drawerButton("Button52"), Qt::LeftButton); // プレビュー
    EXPECT_EQ(core->design.previewmode, 1);
    EXPECT_FALSE(Form2->ui->Panel14->isVisible());
    // With the preview on, 閉じる only turns previewmode back to 0; the editor stays visible.
    QTest::mouseClick(Form2->ui->Button16, Qt::LeftButton); // 閉じる leaves the preview only
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_EQ(core->design.previewmode, 0);
}

TEST_F(EditorWindow, PinchOnTheViewWithTheScrollTool)
{
    // The touch device is created once per process and shared by every touch test.
    static QPointingDevice *touch = QTest::createTouchDevice();
    QWidget *view = Form2->ui->Panel1;
    // Two fingers press "from" pixels apart, the second finger moves to "to" pixels apart, and
    // both are released. View positions are mapped to window coordinates because the events go to
    // Form2.
    const auto pinch = [&](int from, int to) {
        QTest::touchEvent(Form2, touch).press(0, view->mapTo(Form2, QPoint(100, 200))).press(1,
            view->mapTo(Form2, QPoint(100 + from, 200)));
        QTest::touchEvent(Form2, touch).move(0, view->mapTo(Form2, QPoint(100, 200))).move(1,
            view->mapTo(Form2, QPoint(100 + to, 200)));
        QTest::touchEvent(Form2, touch).release(0, view->mapTo(Form2, QPoint(100, 200))).release(1,
            view->mapTo(Form2, QPoint(100 + to, 200)));
    };
    pinch(100, 300);
    // With the pen checked, the same pinch leaves the zoom at entry 0.
    EXPECT_EQ(core->ComboBox1.index, 0) << "no pinch with the pen tool";
    QTest::mouseClick(Form2->radio(Radio::RadioButton1), Qt::LeftButton);
    pinch(100, 300); // the accumulator grows by 200 to 250: entry 4
    EXPECT_EQ(core->ComboBox1.index, 4);
    EXPECT_EQ(core->view.scale, 5);
}

TEST_F(EditorWindow, ResizeFitsTheRasterToTheView)
{
    Form2->resize(800, 600);
    // The view gets what remains after 57 above and the 47 and 41 panels below: 600 − 145 = 455.
    // The side of 250 is fitted to that height.
    EXPECT_EQ(Form2->ui->Panel1->height(), 600 - 57 - 47 - 41);
    EXPECT_DOUBLE_EQ(core->view.scale, 455.0 / 250);
    EXPECT_EQ(Form2->ui->Panel3->geometry(), QRect(0, 600 - 41 - 47, 800, 47));
    EXPECT_EQ(Form2->ui->Panel11->geometry(), QRect(0, 600 - 41, 800, 41));
    // Narrower than the view panel: the panel follows the window.
    EXPECT_EQ(Form2->ui->Panel1->width(), 800);

    // Here 120 − 145 is negative, so the view height is clamped to 0. The earlier scale is kept,
    // not recomputed.
    Form2->resize(800, 120); // no room for the view: the zoom stays
    EXPECT_EQ(Form2->ui->Panel1->height(), 0);
    EXPECT_DOUBLE_EQ(core->view.scale, 455.0 / 250);
}

TEST_F(EditorWindow, OneFingerPansWithTheScrollTool)
{
    static QPointingDevice *touch = QTest::createTouchDevice();
    QTest::mouseClick(Form2->radio(Radio::RadioButton1), Qt::LeftButton);
    QWidget *view = Form2->ui->Panel1;
    const QPoint from = view->mapTo(Form2, at(100, 100));
    // A one-finger drag of 35 to the right with the scroll tool pans rather than zooms. Because
    // at() rounds, px is allowed to be off by up to one scale.
    const QPoint to = from + QPoint(35, 0);
    QTest::touchEvent(Form2, touch).press(0, from);
    QTest::touchEvent(Form2, touch).move(0, to);
    QTest::touchEvent(Form2, touch).release(0, to);
    const double s = core->view.scale;
    EXPECT_NEAR(core->view.px, 35, s) << "the grabbed pixel follows the finger";
    EXPECT_EQ(core->view.py, 0);
}

TEST_F(EditorWindow, OneFingerDrawsWithThePen)
{
    static QPointingDevice *touch = QTest::createTouchDevice();
    QWidget *view = Form2->ui->Panel1;
    // With the pen, a single finger draws like the mouse: the stroke from 70 to 90 sets pixel 80,
    // and the finger's release still updates bmp1prebak.
    QTest::touchEvent(Form2, touch).press(0, view->mapTo(Form2, at(60, 100)));
    QTest::touchEvent(Form2, touch).move(0, view->mapTo(Form2, at(70, 100)));
    QTest::touchEvent(Form2, touch).move(0, view->mapTo(Form2, at(90, 100)));
    QTest::touchEvent(Form2, touch).release(0, view->mapTo(Form2, at(90, 100)));
    EXPECT_EQ(core->design.BmpAry1(80, 100), 1);
    EXPECT_EQ(core->design.bmp1prebak, core->design.bmp1);
}

TEST_F(EditorWindow, EngravePageOpensTheNcPanelInTheDrawer)
{
    QTest::mouseClick(Form2->ui->SpeedButton1, Qt::LeftButton);
    QTest::mouseClick(Form2->drawerButton("Button24"), Qt::LeftButton); // 彫刻 (page)
    QTest::mouseClick(Form2->drawerButton("Button54"), Qt::LeftButton); // 彫刻
    // Panel26 opens inside the drawer in place of Panel19. The drawer grows to hold it.
    QWidget *panel = Form2->findChild<QWidget *>("Panel26");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(Form2->ui->Panel19->isVisible());
    EXPECT_TRUE(Form2->ui->Panel14->isVisible());
    EXPECT_GE(Form2->ui->Panel14->height(), panel->height());
    auto *run = panel->findChild<QPushButton *>("Button72");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->text(), "コード作成");

    // The drawer button closes both; the next press opens the main page.
    QTest::mouseClick(Form2->ui->SpeedButton1, Qt::LeftButton);
    EXPECT_FALSE(Form2->ui->Panel14->isVisible());
    QTest::mouseClick(Form2->ui->SpeedButton1, Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(Form2->ui->PanelMainMenu->isVisible());

    // "NCcode保存" on the file page: save-only mode, the drawer stays open.
    QTest::mouseClick(Form2->drawerButton("Button20"), Qt::LeftButton);
    // Button36 opens the same panel in save-only mode, captioned コード保存. Panel15 is hidden and the
    // drawer stays open.
    QTest::mouseClick(Form2->drawerButton("Button36"), Qt::LeftButton);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(run->text(), "コード保存");
    EXPECT_FALSE(Form2->ui->Panel15->isVisible());
    EXPECT_TRUE(Form2->ui->Panel14->isVisible());

    // The make-code run from the engrave page writes the program and switches
    // to the engraver window.
    QTest::mouseClick(Form2->ui->SpeedButton1, Qt::LeftButton);
    QTest::mouseClick(Form2->ui->SpeedButton1, Qt::LeftButton);
    QTest::mouseClick(Form2->drawerButton("Button24"), Qt::LeftButton);
    QTest::mouseClick(Form2->drawerButton("Button54"), Qt::LeftButton);
    // Messages are cleared so that the last message can only come from this run. A run that passes
    // writes tyokokudata.nc into Downloads, closes panel and drawer, and switches to the Engraver
    // window.
    platform.messages.clear();
    QTest::mouseClick(run, Qt::LeftButton);
    ASSERT_FALSE(platform.messages.isEmpty());
    EXPECT_TRUE(platform.messages.last().startsWith("NCCode:")) << platform.messages.last().toStdString();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(Form2->ui->Panel14->isVisible());
    EXPECT_TRUE(QFile::exists(QDir(platform.downloadsDir()).filePath("tyokokudata.nc")));
    EXPECT_TRUE(app.isWindowVisible(Window::Engraver));
    EXPECT_FALSE(Form2->isVisible());
}

// A blank diameter larger than any seal blank (24 mm, the largest size, and
// a 6 mm margin) is refused as "0" is, while the panel stays open; the
// message names the field and the design's size.
TEST_F(EditorWindow, ABlankLargerThanAnySealIsRefusedInThePanel)
{
    // Each case holds the size index to apply, the diameter typed, and the design size the refusal
    // must name.
    struct Case {
        int sizeIndex;
        const char *typed;
        const char *design;
    };
    // 150 and 30.5 exceed the upper bound of 30, and 0 fails the lower bound because the value
    // must be greater than 0.
    const Case cases[] = {{4, "150", "15mm"}, {13, "30.5", "角21mm"}, {1, "0", "10.5mm"}};
    QWidget *panel = Form2->findChild<QWidget *>("Panel26");
    ASSERT_NE(panel, nullptr);
    auto *diameter = panel->findChild<QLineEdit *>("Edit3");
    auto *run = panel->findChild<QPushButton *>("Button72");
    ASSERT_TRUE(diameter && run);
    const QString program = QDir(platform.downloadsDir()).filePath("tyokokudata.nc");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        core->Panel7.ComboBox2 = c.sizeIndex; // as the material window sets it
        Form2->Button15Click();
        // After a refusal the panel stays open, so the drawer and panel are reopened only when
        // they are closed.
        if (!Form2->ui->Panel14->isVisible())
            QTest::mouseClick(Form2->ui->SpeedButton1, Qt::LeftButton);
        if (!panel->isVisible()) {
            QTest::mouseClick(Form2->drawerButton("Button24"), Qt::LeftButton); // 彫刻 (page)
            QTest::mouseClick(Form2->drawerButton("Button54"), Qt::LeftButton); // 彫刻
        }
        ASSERT_TRUE(panel->isVisible());
        // Selecting everything first makes the typed text replace the previous case's value.
        diameter->selectAll();
        QTest::keyClicks(diameter, QString::fromUtf8(c.typed));
        platform.messages.clear();
        QTest::mouseClick(run, Qt::LeftButton);
        EXPECT_EQ(platform.messages,
                  QStringList{QString::fromUtf8("印材直径 '%1' は使えません。デザインは%2です。"
                                                "0より大きく30以下の数値(mm)を入力してください。")
                                  .arg(QString::fromUtf8(c.typed), QString::fromUtf8(c.design))});
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(diameter->text(), QString::fromUtf8(c.typed));
        // No refused value, in any case, writes the program file.
        EXPECT_FALSE(QFile::exists(program));
    }

    // The largest blank itself drives the machine.
    diameter->selectAll();
    // 30 is accepted because the bound is inclusive. The program is written, and the last message
    // is "NCCode:" followed by its path.
    QTest::keyClicks(diameter, "30");
    QTest::mouseClick(run, Qt::LeftButton);
    EXPECT_EQ(platform.messages.last(), "NCCode:" + program);
    EXPECT_TRUE(QFile::exists(program));
}
