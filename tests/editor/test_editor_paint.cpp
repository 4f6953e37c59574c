// The paint box handlers, the tool group, undo, painting and the view
// operations of the editor's core.
#include "raster/Bitmap.h"
#include "editor/EditorCore.h"
#include "tests/support/RecordingPlatform.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace velisto;
using namespace velisto::colour;

namespace {
// Builds a state with the left button down and optional Shift and Ctrl; every other field keeps
// its default.
ShiftState leftButton(bool shift = false, bool ctrl = false)
{
    ShiftState s;
    s.left = true;
    s.shift = shift;
    s.ctrl = ctrl;
    return s;
}
ShiftState rightButton()
{
    ShiftState s;
    s.right = true;
    return s;
}

// Fixture for the paint-box handlers. SetUp asserts the pen is checked, since most tests stroke
// without choosing a tool.
struct Paint : ::testing::Test {
    test::RecordingPlatform platform;
    EditorCore core;
    void SetUp() override
    {
        core.FormCreate();
        ASSERT_TRUE(core.Button1Click()); // the default design, pen tool checked
        ASSERT_TRUE(core.isChecked(Radio::RadioButton2));
    }
    void press(QPointF p, ShiftState s = leftButton()) { core.PaintBox1MouseDown(s, p); }
    void move(QPointF p, ShiftState s = leftButton()) { core.PaintBox1MouseMove(s, p); }
    void release(QPointF p, ShiftState s = leftButton()) { core.PaintBox1MouseUp(s, p); }
    // A press and release at one point with no move in between, which the pen treats as a stroke
    // end without drawing.
    void click(QPointF p, ShiftState s = leftButton())
    {
        press(p, s);
        release(p, s);
    }
    // The first point is sent both as the press and as the first move, and the release goes to the
    // last point. Because the pen starts at the first move, repeating the first point, as in {{60,
    // 100}, {60, 100}, {90, 100}}, makes the line start at the press.
    void stroke(std::initializer_list<QPointF> points, ShiftState s = leftButton())
    {
        press(*points.begin(), s);
        for (QPointF p : points)
            move(p, s);
        release(*(points.end() - 1), s);
    }
    // Reads the ink plane, which is 1 where inked.
    int ink(int x, int y) const { return core.design.BmpAry1(x, y); }
};
} // namespace

// Moves draw only into the bitmap; the planes and snapshots follow on release. bmp1bak must then
// hold the raster before the stroke, bmp1prebak the result, and preX is reset to -1.
TEST_F(Paint, PenStrokeStartsAtTheFirstMoveAndEndsWithTheSnapshots)
{
    const QImage composed = core.design.bmp1.copy();
    press({40, 100});
    move({60, 100});
    move({80.4, 99.6}); // rounds to (80, 100)
    EXPECT_EQ(ink(70, 100), 0) << "the planes follow only at the pen end";
    release({80, 100});

    // Width 2: the corners (60, 100) to (80, 100) cover rows 99 and 100.
    EXPECT_EQ(ink(70, 99), 1);
    EXPECT_EQ(ink(70, 100), 1);
    EXPECT_EQ(ink(70, 101), 0);
    EXPECT_EQ(ink(60, 100), 1);
    EXPECT_EQ(ink(59, 100), 0) << "the press position is not joined to the first move";
    EXPECT_EQ(wordAt(core.design.bmp1, 70, 100), kInk);
    EXPECT_EQ(core.design.bmp1bak, composed);
    EXPECT_EQ(core.design.bmp1prebak, core.design.bmp1);
    EXPECT_EQ(core.preX, -1);

    // Button8 undoes to bmp1bak, and Button50 is expected to give the same raster again, so only
    // one step is kept.
    core.Button8Click();
    EXPECT_EQ(core.design.bmp1, composed);
    EXPECT_EQ(ink(70, 100), 0);
    core.Button50Click(); // a second undo gives the same raster again
    EXPECT_EQ(core.design.bmp1, composed);
}

// The click takes fresh snapshots, so bmp1bak becomes the stroked raster and undo can no longer
// reach the composed one.
TEST_F(Paint, ClickWithoutMoveIsAPenEndThatMovesTheUndoPoint)
{
    const QImage composed = core.design.bmp1.copy();
    stroke({{60, 100}, {80, 100}});
    const QImage afterStroke = core.design.bmp1.copy();
    click({120, 120});
    EXPECT_EQ(core.design.bmp1, afterStroke);
    core.Button8Click();
    EXPECT_EQ(core.design.bmp1, afterStroke) << "the raster before the stroke is no longer reachable";
    EXPECT_NE(core.design.bmp1, composed);
}

TEST_F(Paint, WidthFromThePenWidthList)
{
    // Index 2 means width 3; centred on the pixel row, it covers rows 99 to 101.
    core.setPenWidthIndex(2); // width 3: pixel centres, rows 99 to 101
    stroke({{60, 100}, {60, 100}, {90, 100}});
    EXPECT_EQ(ink(75, 98), 0);
    EXPECT_EQ(ink(75, 99), 1);
    EXPECT_EQ(ink(75, 101), 1);
    EXPECT_EQ(ink(75, 102), 0);
}

// Four ways to erase are tried: right button, Ctrl, the CheckBox1 toggle, and both buttons. Each
// case draws with width 10 and then erases with width 2, so rows 99 and 100 clear while row 101
// keeps ink.
TEST_F(Paint, ErasingWithRightButtonCtrlTheToggleAndBothButtons)
{
    struct Case { const char *name; ShiftState state; bool toggle; };
    ShiftState both = leftButton();
    both.right = true;
    const Case cases[] = {
        {"right", rightButton(), false},
        {"ctrl", leftButton(false, true), false},
        {"CtrolキーON", leftButton(), true},
        {"left and right", both, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        core.setPenWidthIndex(9);
        stroke({{60, 100}, {60, 100}, {90, 100}});
        ASSERT_EQ(ink(75, 100), 1);
        core.setPenWidthIndex(1);
        core.CheckBox1 = c.toggle;
        stroke({{60, 100}, {60, 100}, {90, 100}}, c.state);
        EXPECT_EQ(ink(75, 99), 0);
        EXPECT_EQ(ink(75, 100), 0);
        EXPECT_EQ(ink(75, 101), 1) << "only the pen's width is erased";
        // The toggle is cleared so the next case's drawing stroke draws rather than erases.
        core.CheckBox1 = false;
    }
}

// Shift with the pen pans: a 10-pixel move gives px = llrint(scale * 10), and the anchor stays 50.
// The release still ends the stroke but leaves both the raster and its snapshot unchanged.
TEST_F(Paint, ShiftDragWithThePenPansAndStillEndsAsAPenEnd)
{
    const QImage composed = core.design.bmp1.copy();
    const double s = core.view.scale;
    press({50, 100}, leftButton(true));
    EXPECT_EQ(core.preX, 50) << "Shift stores the pan anchor";
    move({60, 100}, leftButton(true));
    EXPECT_EQ(core.view.px, std::llrint(s * 10));
    EXPECT_EQ(core.preX, 50) << "the pan keeps its anchor";
    release({60, 100}, leftButton(true));
    EXPECT_EQ(core.design.bmp1, composed);
    EXPECT_EQ(core.design.bmp1bak, composed);
}

TEST_F(Paint, ScrollToolPansDrawsWithShiftAndErasesWithShiftCtrl)
{
    core.checkRadio(Radio::RadioButton1);
    // At scale 2, a move of (10, 5) from the anchor (50, 100) pans by (20, 10).
    core.view = ViewState{2, 0, 0};
    press({50, 100});
    move({60, 105});
    EXPECT_EQ(core.view.px, 20);
    EXPECT_EQ(core.view.py, 10);
    // The anchor is still 50, so the release adds 2 x (61 - 50) = 22 to the 20 already panned,
    // giving 42.
    release({61, 105}); // the release pans once more from the anchor
    EXPECT_EQ(core.view.px, 42);
    // Compared with a freshly constructed core's plane, to show the pan drew nothing.
    EXPECT_EQ(core.design.BmpAry1, EditorCore().design.BmpAry1);

    // A press at x <= 0 stores no anchor: the old one stays.
    press({0.4, 100});
    EXPECT_EQ(core.preX, 50);

    // With Shift the press position starts the stroke.
    press({50, 120}, leftButton(true));
    move({70, 120}, leftButton(true));
    release({70, 120}, leftButton(true));
    EXPECT_EQ(ink(50, 120), 1);
    EXPECT_EQ(ink(65, 120), 1);
    EXPECT_EQ(core.design.bmp1prebak, core.design.bmp1);

    // Shift and Ctrl together draw and then erase: the stroke erases.
    ShiftState both = leftButton(true, true);
    press({50, 120}, both);
    move({70, 120}, both);
    release({70, 120}, both);
    EXPECT_EQ(ink(55, 120), 0);
}

// With no tool checked, only the middle button acts: a 5-pixel move at scale 1 pans by 5, and a
// left stroke leaves no ink.
TEST_F(Paint, NoToolCheckedOnlyTheMiddleButtonPans)
{
    core.checkedRadio.reset();
    core.view = ViewState{1, 0, 0};
    ShiftState middle;
    middle.middle = true;
    press({50, 100}, middle);
    move({55, 100}, middle);
    EXPECT_EQ(core.view.px, 5);
    stroke({{60, 100}, {60, 100}, {90, 100}});
    EXPECT_EQ(ink(75, 100), 0);
}

// The first click stores preX and draws full-length guides through column 40 and row 50 on the 250
// overlay, without drawing ink or taking snapshots. The second click draws the line, clears the
// guides, takes snapshots and resets preX, and the line tool stays checked.
TEST_F(Paint, LineToolGuidesSnapAxisLockAndErase)
{
    core.checkRadio(Radio::RadioButton7);
    const QImage before = core.design.bmp1.copy();
    const QImage prebak = core.design.bmp1prebak.copy();
    click({40, 50});
    EXPECT_EQ(core.preX, 40);
    const QImage &ov = core.design.bmp3;
    EXPECT_EQ(wordAt(ov, 40, 0), 0xFFFFFFFFu);
    EXPECT_EQ(wordAt(ov, 40, 249), 0xFFFFFFFFu);
    EXPECT_EQ(wordAt(ov, 0, 50), 0xFFFFFFFFu);
    EXPECT_EQ(wordAt(ov, 249, 50), 0xFFFFFFFFu);
    EXPECT_EQ(wordAt(ov, 41, 10), kTransparent);
    EXPECT_EQ(wordAt(ov, 10, 51), kTransparent);
    EXPECT_EQ(core.design.bmp1, before) << "the first click takes no snapshot and draws nothing";

    // 48 - 40 = 8 is within 9, so x1 snaps to 40. Width 2 covers columns 39 and 40, and the line
    // stops before row 150.
    click({48, 150}); // within 9 in x: vertical
    EXPECT_EQ(core.x1, 40);
    EXPECT_EQ(ink(39, 100), 1);
    EXPECT_EQ(ink(40, 100), 1);
    EXPECT_EQ(ink(41, 100), 0);
    EXPECT_EQ(ink(40, 150), 0) << "flat end at the corner of (40, 150)";
    EXPECT_EQ(wordAt(core.design.bmp3, 40, 0), kTransparent);
    EXPECT_EQ(core.design.bmp1bak, prebak);
    EXPECT_EQ(core.design.bmp1prebak, core.design.bmp1);
    EXPECT_EQ(core.preX, -1);
    EXPECT_TRUE(core.isChecked(Radio::RadioButton7));

    // Shift: the nearer axis, a tie vertical; a right click erases.
    click({60, 60});
    click({100, 80}, leftButton(true));
    EXPECT_EQ(ink(80, 60), 1);
    EXPECT_EQ(ink(80, 70), 0);
    // A right-click pair erases that row segment; the vertical line at column 39 must survive.
    click({60, 60}, rightButton());
    click({100, 60}, rightButton());
    EXPECT_EQ(ink(80, 60), 0);
    EXPECT_EQ(ink(39, 100), 1);
}

// Switching to the pen clears the guides and keeps the overlay sized like bmp1; switching back
// starts with no stored point.
TEST_F(Paint, ChangingThePenOrLineToolClearsTheGuides)
{
    core.checkRadio(Radio::RadioButton7);
    click({40, 50});
    core.checkRadio(Radio::RadioButton2);
    EXPECT_EQ(wordAt(core.design.bmp3, 40, 0), kTransparent);
    EXPECT_EQ(core.design.bmp3.size(), core.design.bmp1.size());
    core.checkRadio(Radio::RadioButton7);
    EXPECT_EQ(core.preX, -1);
}

// Each radio's change handler is checked in turn: fill keeps preX, polygon empties both points and
// unticks CheckBox1, corner tools empty only preX, and transform kinds share the same group.
TEST_F(Paint, ToolChangeHandlersOfTheTable)
{
    core.checkRadio(Radio::RadioButton3); // fill: no handler, the stored point stays
    core.preX = 20;
    core.checkRadio(Radio::RadioButton1);
    EXPECT_EQ(core.preX, 20);

    core.CheckBox1 = true;
    core.x00 = 30;
    core.checkRadio(Radio::RadioButton9); // polygon: points emptied, toggle unticked
    EXPECT_EQ(core.preX, -1);
    EXPECT_EQ(core.x00, -1);
    EXPECT_FALSE(core.CheckBox1);

    core.preX = 20;
    core.x00 = 30;
    core.CheckBox1 = true;
    core.checkRadio(Radio::RadioButton13); // unchecking polygon runs its handler too
    EXPECT_EQ(core.preX, -1);
    EXPECT_EQ(core.x00, -1);
    EXPECT_FALSE(core.CheckBox1);

    core.preX = 20;
    core.x00 = 30;
    core.checkRadio(Radio::RadioButton14); // corner tools: only the stored point
    EXPECT_EQ(core.preX, -1);
    EXPECT_EQ(core.x00, 30);

    // One group: a transform kind unchecks the drawing tool.
    core.checkRadio(Radio::RadioButton5);
    EXPECT_TRUE(core.isChecked(Radio::RadioButton5));
    EXPECT_FALSE(core.isChecked(Radio::RadioButton14));
}

// Alt with any tool fills at the pointer. It then checks the pen, stores no line point, takes both
// snapshots and empties the overlay.
TEST_F(Paint, FillWithAltFromAnyToolThenThePen)
{
    core.checkRadio(Radio::RadioButton7);
    setWordAt(core.design.bmp3, 5, 5, 0xFFFFFFFFu);
    const QImage before = core.design.bmp1.copy();
    ShiftState alt;
    alt.alt = true;
    alt.left = true;
    click({125, 125}, alt);
    EXPECT_TRUE(core.isChecked(Radio::RadioButton2));
    EXPECT_EQ(core.preX, -1) << "no line click after the fill";
    EXPECT_EQ(core.design.bmp1bak, before);
    EXPECT_EQ(core.design.bmp1prebak, core.design.bmp1);
    EXPECT_EQ(wordAt(core.design.bmp3, 5, 5), kTransparent);
}

// x = 250 and y = 260 lie past the last index 249, as do -3 and 700. None of these clicks may
// fill, snapshot or change the tool.
TEST_F(Paint, FillOutsideTheRasterChangesNothing)
{
    core.checkRadio(Radio::RadioButton3);
    const QImage bak = core.design.bmp1bak.copy();
    const QImage prebak = core.design.bmp1prebak.copy();
    const Plane ink = core.design.BmpAry1;
    for (QPointF p : {QPointF(-3, 10), QPointF(250, 10), QPointF(10, 260), QPointF(700, 700)}) {
        click(p);
        EXPECT_TRUE(core.isChecked(Radio::RadioButton3));
        EXPECT_EQ(core.design.bmp1bak, bak);
        EXPECT_EQ(core.design.bmp1prebak, prebak);
        EXPECT_EQ(core.design.BmpAry1, ink);
    }
    // With Alt outside the raster the line tool takes no first click either.
    core.checkRadio(Radio::RadioButton7);
    ShiftState alt;
    alt.alt = true;
    click({-3, 10}, alt);
    EXPECT_TRUE(core.isChecked(Radio::RadioButton7));
    EXPECT_EQ(core.preX, -1);
}

// The first move only stores its pixel. The second adds (20 - 15, 20 - 12) = (5, 8) to the offset,
// and a move with Ctrl is ignored.
TEST_F(Paint, MoveDragChangesTheOffsetOnly)
{
    core.checkRadio(Radio::RadioButton5);
    core.preX = -1;
    press({10, 10});
    move({15, 12});
    EXPECT_EQ(core.design.transform.offx, 0) << "the first move only stores its pixel";
    move({20, 20});
    EXPECT_EQ(core.design.transform.offx, 5);
    EXPECT_EQ(core.design.transform.offy, 8);
    move({30, 30}, leftButton(false, true)); // Ctrl: no move
    EXPECT_EQ(core.design.transform.offx, 5);
}

// Undo must also empty the overlay and both selection planes, end the transform phase, check the
// pen and sync bmp1prebak.
TEST_F(Paint, UndoEmptiesTheOverlayAndTheSelectionPlanes)
{
    stroke({{60, 100}, {60, 100}, {90, 100}});
    setWordAt(core.design.bmp3, 10, 10, 0xFF00FF00u);
    core.design.BmpAry3(10, 10) = 1;
    core.design.BmpAry4(10, 10) = 1;
    core.Panel4Visible = true;
    core.Button8Click();
    EXPECT_EQ(wordAt(core.design.bmp3, 10, 10), kTransparent);
    EXPECT_EQ(core.design.BmpAry3(10, 10), 0);
    EXPECT_EQ(core.design.BmpAry4(10, 10), 0);
    EXPECT_FALSE(core.Panel4Visible) << "nothing is left floating: the transform phase ends";
    EXPECT_TRUE(core.isChecked(Radio::RadioButton2));
    EXPECT_EQ(core.design.bmp1prebak, core.design.bmp1);
}

// At painter scale 2, design pixel (100, 100) fills target pixels 200 to 201 in both directions.
// The overlay pixel at 101 is drawn at half opacity, expected within 2 of 128 on red and blue.
// Target pixels past 500 (250 x 2) keep magenta.
TEST_F(Paint, PaintingIsNearestNeighbourWithTheOverlayAtHalf)
{
    setWordAt(core.design.bmp1, 100, 100, kInk);
    setWordAt(core.design.bmp3, 101, 100, 0xFFFFFFFFu);
    QImage target(600, 600, QImage::Format_RGBA8888);
    target.fill(Qt::magenta);
    {
        QPainter p(&target);
        p.scale(2, 2);
        core.PaintBox1Paint(p);
    }
    for (int dx = 0; dx < 2; ++dx)
        for (int dy = 0; dy < 2; ++dy)
            EXPECT_EQ(wordAt(target, 200 + dx, 200 + dy), kInk);
    EXPECT_EQ(wordAt(target, 199, 200), kEmpty);
    const Word half = wordAt(target, 203, 201);
    EXPECT_NEAR(red(half), 128, 2);
    EXPECT_NEAR(blue(half), 128, 2);
    // Beyond the raster's 250 x 250 at scale 2 nothing is drawn.
    EXPECT_EQ(QColor::fromRgba(target.pixel(599, 599)), QColor(Qt::magenta));
}

TEST_F(Paint, PreviewModePaintsThePreviewWithTheOverlayUnlessTransforming)
{
    // bmp5 is emptied so the paint must recompute it; the overlay must appear only outside a
    // transform phase.
    core.design.previewmode = 1;
    core.design.bmp5 = QImage();
    setWordAt(core.design.bmp3, 10, 10, kOverlayLifted);
    for (bool transforming : {false, true}) {
        core.Panel4Visible = transforming;
        QImage target(250, 250, QImage::Format_RGBA8888);
        target.fill(Qt::magenta);
        {
            QPainter p(&target);
            core.PaintBox1Paint(p);
        }
        EXPECT_EQ(core.design.bmp5.size(), core.design.bmp1.size()) << "computed at the painting";
        EXPECT_EQ(wordAt(target, 10, 10) == kOverlayLifted, !transforming);
    }
}

// A fill on the stroke clears its connected ink, takes a snapshot of the stroked raster, checks
// the pen, and can be undone.
TEST_F(Paint, FillTogglesTheStrokeUnderThePointer)
{
    stroke({{60, 100}, {60, 100}, {90, 100}});
    const QImage withStroke = core.design.bmp1.copy();
    core.checkRadio(Radio::RadioButton3);
    click({70, 100});
    EXPECT_EQ(ink(70, 100), 0);
    EXPECT_EQ(ink(85, 99), 0);
    EXPECT_EQ(core.design.bmp1bak, withStroke);
    EXPECT_TRUE(core.isChecked(Radio::RadioButton2));
    core.Button8Click();
    EXPECT_EQ(ink(70, 100), 1);
}
