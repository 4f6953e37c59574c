// The selection tools, corner tools and the transform panel through the
// editor window's own controls and mouse events (offscreen).
#include "app/Application.h"
#include "app/Tform_assist.h"
#include "editor/core/DesignFiles.h"
#include "editor/ui/PaintBox.h"
#include "editor/ui/TForm2.h"
#include "platform/Forms.h"
#include "raster/Bitmap.h"
#include "raster/Normalisers.h"
#include "tests/support/EditorWindowFixture.h"
#include "tests/support/RecordingPlatform.h"
#include "ui_TForm2.h"
#include "ui_Tform_assist.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <set>
#include <gtest/gtest.h>

using namespace velisto;

namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels block(int x0, int y0, int x1, int y1)
{
    Pixels p;
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            p.insert({x, y});
    return p;
}
Pixels shifted(const Pixels &p, int dx, int dy)
{
    Pixels out;
    for (const auto &[x, y] : p)
        out.insert({x + dx, y + dy});
    return out;
}
Pixels unite(Pixels a, const Pixels &b)
{
    a.insert(b.begin(), b.end());
    return a;
}

struct SelectionWindow : test::EditorWindowFixture {
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(core->design.width(), 250);
        ASSERT_GT(core->view.scale, 1.0);
    }
    // The design's ink: exactly these pixels (the frame ring stays).
    void setInk(const Pixels &ink)
    {
        DesignState &d = core->design;
        for (int y = 0; y < d.height(); ++y)
            for (int x = 0; x < d.width(); ++x)
                setWordAt(d.bmp1, x, y, ink.count({x, y}) ? colour::kInk : colour::kEmpty);
        MyClearner(d);
        d.bmp1bak = d.bmp1.copy();
        d.bmp1prebak = d.bmp1.copy();
    }
    Pixels cells(const Plane &p) const
    {
        Pixels out;
        for (int x = 0; x < core->design.width(); ++x)
            for (int y = 0; y < core->design.height(); ++y)
                if (p(x, y) == 1)
                    out.insert({x, y});
        return out;
    }
    Pixels ink() const { return cells(core->design.BmpAry1); }
    Pixels floating() const { return cells(core->design.BmpAry4); }
    QPoint at(int x, int y) const
    {
        const ViewState &v = core->view;
        return QPoint(int(std::lround(v.px + v.scale * x)), int(std::lround(v.py + v.scale * y)));
    }
    void click(int x, int y, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {})
    {
        QTest::mouseClick(box, b, m, at(x, y));
    }
    void press(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    void drawer(std::initializer_list<const char *> buttons)
    {
        if (!Form2->ui->Panel14->isVisible())
            press(Form2->ui->SpeedButton1);
        for (const char *name : buttons) {
            ASSERT_TRUE(Form2->drawerButton(name)->isVisible()) << name;
            ASSERT_TRUE(Form2->drawerButton(name)->isEnabled()) << name;
            press(Form2->drawerButton(name));
        }
    }
    bool transformPhase() const
    {
        return Form2->ui->Panel4->isVisible() && !Form2->ui->Panel3->isVisible()
            && !Form2->ui->Panel11->isVisible() && core->Panel4Visible;
    }
    // Lifts everything with the drawer's "全てを選択".
    void selectAll() { drawer({"Button22", "Button30"}); }
};

const Pixels kStrokeA = block(110, 120, 129, 123);
const Pixels kStrokeB = block(110, 140, 129, 143);

} // namespace

TEST_F(SelectionWindow, DiagonalPolygonLiftsOnlyTheInkInside)
{
    // A diamond around (120, 120); one blob inside, one inside its bounding
    // box but outside the diagonal edge.
    const Pixels inside = block(115, 115, 125, 125);
    const Pixels outside = block(93, 93, 99, 99);
    setInk(unite(inside, outside));
    const QImage before = core->design.bmp1.copy();
    drawer({"Button22", "Button32"}); // 選択 / 直線で選択
    ASSERT_TRUE(Form2->radio(Radio::RadioButton9)->isChecked());
    EXPECT_FALSE(Form2->ui->Panel14->isVisible());

    click(120, 80);
    click(160, 120);
    click(120, 160);
    click(80, 120);
    EXPECT_FALSE(transformPhase());
    click(122, 83); // within 9 pixels of the first point: closes
    ASSERT_TRUE(transformPhase());
    EXPECT_TRUE(Form2->radio(Radio::RadioButton5)->isChecked());
    EXPECT_EQ(cells(core->design.BmpAry3), inside);
    EXPECT_EQ(floating(), inside);
    EXPECT_EQ(ink(), outside);
    EXPECT_EQ(wordAt(core->design.bmp1, 120, 120), colour::kEmpty);
    EXPECT_EQ(wordAt(core->design.bmp3, 120, 120), colour::kOverlayLifted);
    EXPECT_EQ(wordAt(core->design.bmp3, 95, 95), colour::kTransparent);
    EXPECT_EQ(core->design.bmp1bak, before) << "the last edge took the raster before the lift";
}

TEST_F(SelectionWindow, RectangleAndPointSelections)
{
    // A stroke across the rectangle's outline and a second one apart.
    const Pixels across = block(90, 120, 150, 121);
    setInk(unite(across, kStrokeB));
    drawer({"Button22", "Button31"}); // 選択 / 四角で選択
    click(140, 140 - 5);
    EXPECT_EQ(wordAt(core->design.bmp3, 140, 135 - 4), 0xFFFFFFFFu) << "the first corner's marker";
    click(100, 100); // corners in either order
    ASSERT_TRUE(transformPhase());
    const Pixels lifted = block(100, 120, 140, 121);
    EXPECT_EQ(floating(), lifted) << "the inside and the outline's own pixels";
    EXPECT_EQ(ink(), unite(unite(block(90, 120, 99, 121), block(141, 120, 150, 121)), kStrokeB));

    press(Form2->ui->Button7); // ＯＫ
    EXPECT_FALSE(transformPhase());
    EXPECT_TRUE(Form2->radio(Radio::RadioButton2)->isChecked());
    EXPECT_EQ(ink(), unite(across, kStrokeB));

    // Ctrl clicks with the polygon tool: empty space and the outside of the
    // raster do nothing; a stroke is lifted alone.
    press(Form2->radio(Radio::RadioButton9));
    click(60, 60, Qt::LeftButton, Qt::ControlModifier);
    click(300, 130, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_FALSE(transformPhase());
    EXPECT_TRUE(Form2->radio(Radio::RadioButton9)->isChecked());
    click(115, 141, Qt::LeftButton, Qt::ControlModifier);
    ASSERT_TRUE(transformPhase());
    EXPECT_EQ(floating(), kStrokeB);
    EXPECT_EQ(ink(), across);
}

TEST_F(SelectionWindow, TransformPanelArrowsKindsAndAnchors)
{
    setInk(kStrokeA);
    selectAll();
    ASSERT_TRUE(transformPhase());
    EXPECT_EQ(floating(), kStrokeA);
    EXPECT_TRUE(ink().empty());

    drawer({"Button62", "Button70"}); // the edit page's 移動量 / 5
    EXPECT_EQ(core->moveStep(), 5);
    press(Form2->ui->Button6); // →
    EXPECT_EQ(floating(), shifted(kStrokeA, 5, 0));
    press(Form2->ui->Button3); // ↑
    EXPECT_EQ(floating(), shifted(kStrokeA, 5, -5));

    const TransformState &t = core->design.transform;
    press(Form2->radio(Radio::RadioButton6)); // 拡大
    press(Form2->ui->Button3);
    EXPECT_EQ(t.zmY, 5);
    press(Form2->radio(Radio::RadioButton12)); // 線太: by 1 whatever the step
    press(Form2->ui->Button6);
    EXPECT_EQ(t.futoX, 1);
    press(Form2->radio(Radio::RadioButton16)); // bend anchor "right": ← and → change nothing
    press(Form2->ui->Button6);
    EXPECT_EQ(t.wanpos, "right");
    EXPECT_EQ(t.wanX, 0);
    press(Form2->ui->Button4);
    EXPECT_EQ(t.wanY, 5);
    press(Form2->radio(Radio::RadioButton11));
    EXPECT_EQ(t.wanpos, "center");
    EXPECT_EQ(core->checkedRadio, Radio::RadioButton11);

    // ＯＫ merges what floats; reselect lifts exactly that again.
    const Pixels shown = floating();
    press(Form2->ui->Button7);
    EXPECT_FALSE(transformPhase());
    EXPECT_EQ(ink(), shown);
    EXPECT_EQ(core->design.bmp1prebak, core->design.bmp1);
    EXPECT_EQ(t.zmY, 0);
    EXPECT_EQ(t.offx, 0);
    drawer({"Button22", "Button34"}); // 選択 / 再選択
    ASSERT_TRUE(transformPhase());
    EXPECT_EQ(floating(), shown);
    EXPECT_TRUE(ink().empty());
    EXPECT_EQ(t.futoX, 0);

    // Delete from the edit page, which the drawer opens during the phase.
    drawer({"Button46"}); // 削除
    EXPECT_FALSE(transformPhase());
    EXPECT_TRUE(ink().empty());
    EXPECT_EQ(wordAt(core->design.bmp3, 115, 121), colour::kTransparent);
}

TEST_F(SelectionWindow, InvertAndDuplicateFromTheEditPage)
{
    setInk(unite(kStrokeA, kStrokeB));
    drawer({"Button22", "Button31"});
    click(105, 115);
    click(135, 126); // around stroke A
    ASSERT_EQ(floating(), kStrokeA);
    drawer({"Button35"}); // 選択を反転
    EXPECT_EQ(ink(), kStrokeA);
    EXPECT_EQ(floating(), kStrokeB);
    drawer({"Button44"}); // 複製-正像
    EXPECT_EQ(ink(), unite(kStrokeA, kStrokeB));
    EXPECT_EQ(floating(), shifted(kStrokeB, 10, 0));
    drawer({"Button45"}); // 複製-鏡像: the copy is symmetric, so it floats in place
    EXPECT_EQ(ink(), unite(unite(kStrokeA, kStrokeB), shifted(kStrokeB, 10, 0)));
    EXPECT_EQ(floating(), shifted(kStrokeB, 10, 0));
    EXPECT_TRUE(transformPhase());
}

TEST_F(SelectionWindow, CornerRoundingFromTheCornerPage)
{
    // Ink except a 10 x 10 square at the rectangle's top-left corner.
    Pixels hollow;
    for (const auto &p : block(90, 90, 149, 149))
        if (p.first >= 110 || p.second >= 110)
            hollow.insert(p);
    setInk(hollow);
    const QImage before = core->design.bmp1.copy();
    drawer({"Button23", "Button48"}); // 編集 (the corner page) / 角丸
    ASSERT_TRUE(Form2->radio(Radio::RadioButton13)->isChecked());
    click(300, 120); // outside the raster: no corner
    EXPECT_EQ(core->preX, -1);
    click(100, 100);
    EXPECT_EQ(core->preX, 100);
    click(139, 139);
    EXPECT_EQ(platform.messages, (QStringList{"ra2:10", "rb2:10"}));
    EXPECT_EQ(core->design.BmpAry1(100, 100), 0);
    EXPECT_EQ(core->design.BmpAry1(106, 106), 0); // (6.5^2 + 6.5^2) / 100 <= 1
    EXPECT_EQ(core->design.BmpAry1(107, 107), 1); // (7.5^2 + 7.5^2) / 100 > 1
    EXPECT_EQ(core->design.BmpAry1(109, 100), 0);
    EXPECT_EQ(core->design.BmpAry1(110, 100), 1);
    EXPECT_EQ(core->design.BmpAry1(95, 120), 1) << "outside the rectangle nothing changes";
    EXPECT_EQ(core->design.BmpAry1(95, 95), 0);
    EXPECT_EQ(core->design.bmp1bak, before);
    EXPECT_EQ(core->preX, -1);
    EXPECT_TRUE(Form2->radio(Radio::RadioButton13)->isChecked()) << "the tool stays for the next corner";

    press(Form2->ui->Button50); // 取消し
    EXPECT_EQ(core->design.bmp1, before);
}

// ---- the mended faults: what happens while a selection floats, and clicks
// outside the raster ----

struct MendedFaults : SelectionWindow {};

TEST_F(MendedFaults, ANewSelectionMergesTheFloatingInkFirst)
{
    for (const bool selectAllNext : {false, true}) {
        SCOPED_TRACE(selectAllNext ? "select all" : "rectangle");
        setInk(unite(kStrokeA, kStrokeB));
        // The drawer stays open on the selection page over a point selection.
        drawer({"Button22"});
        press(Form2->radio(Radio::RadioButton9));
        click(115, 121, Qt::LeftButton, Qt::ControlModifier);
        ASSERT_TRUE(transformPhase());
        ASSERT_TRUE(Form2->drawerButton("Button31")->isVisible());
        press(Form2->radio(Radio::RadioButton6)); // zoom by one, then move by one
        press(Form2->ui->Button3);
        press(Form2->radio(Radio::RadioButton5));
        press(Form2->ui->Button6);
        const Pixels moved = floating();
        ASSERT_NE(moved, kStrokeA);

        if (selectAllNext) {
            press(Form2->drawerButton("Button30")); // 全てを選択
            EXPECT_EQ(floating(), unite(moved, kStrokeB));
            EXPECT_TRUE(ink().empty());
        } else {
            press(Form2->drawerButton("Button31")); // 四角で選択: a new lift around B
            click(105, 135);
            click(135, 148);
            EXPECT_EQ(ink(), moved) << "the floating ink went into the design where it was shown";
            EXPECT_EQ(floating(), kStrokeB);
        }
        ASSERT_TRUE(transformPhase());
        EXPECT_EQ(core->design.transform.zmY, 1) << "the new lift keeps the zoom growth";
        EXPECT_EQ(core->design.transform.offx, 0);
        press(Form2->ui->Button19); // leave the phase for the next round
        ASSERT_FALSE(transformPhase());
    }
}

TEST_F(MendedFaults, SaveAndAutosaveWriteTheFloatingInk)
{
    setInk(kStrokeA);
    selectAll();
    press(Form2->ui->Button6); // → by 1
    const Pixels shown = floating();
    ASSERT_EQ(shown, shifted(kStrokeA, 1, 0));

    // Through the close box to the main window's "4.データを保存する".
    const QString chosen = QDir(platform.downloadsDir()).filePath("floating.png");
    platform.saveAnswers.push_back(chosen);
    Form2->close();
    ASSERT_TRUE(form_assist->isVisible());
    press(form_assist->ui->Button8);
    Form2->Button56Click(); // the autosave of "7.アプリを終了する"
    for (const QString &path : {chosen, files::autosavePath()}) {
        SCOPED_TRACE(path.toStdString());
        QImage saved(path);
        ASSERT_FALSE(saved.isNull());
        saved = toBitmapFormat(saved);
        for (int x = 105; x <= 135; ++x)
            ASSERT_EQ(colour::isInk(wordAt(saved, x, 121)), shown.count({x, 121}) == 1) << x;
    }
    EXPECT_TRUE(core->Panel4Visible) << "the transform phase goes on";
    EXPECT_TRUE(ink().empty());
    EXPECT_EQ(floating(), shown);
}

TEST_F(MendedFaults, ASizeChangeMergesAndEndsThePhase)
{
    setInk(kStrokeA);
    selectAll();
    press(Form2->ui->Button6);
    core->Panel7.ComboBox2 = 4; // "15": 340, as the material window sets it
    Form2->Button15Click();
    ASSERT_EQ(core->design.width(), 340);
    EXPECT_FALSE(transformPhase());
    EXPECT_FALSE(Form2->ui->Panel4->isVisible());
    EXPECT_TRUE(Form2->radio(Radio::RadioButton2)->isChecked());
    EXPECT_FALSE(ink().empty()) << "the floating ink was merged before the stretch";
    EXPECT_TRUE(cells(core->design.BmpAry3).empty());
}

TEST_F(MendedFaults, OpeningADesignEndsThePhase)
{
    // A design file with stroke B only.
    setInk(kStrokeB);
    const QString design = QDir(platform.downloadsDir()).filePath("b.png");
    ASSERT_TRUE(core->design.bmp1.save(design, "PNG"));
    const QString refused = QDir(platform.downloadsDir()).filePath("small.png");
    ASSERT_TRUE(makeBitmap(300, 300).save(refused, "PNG"));

    setInk(kStrokeA);
    selectAll();
    press(Form2->ui->Button6);
    const Pixels shown = floating();
    // A refused file keeps the design: the floating ink is merged.
    platform.openAnswers.push_back(refused);
    Form2->MenuItem6Click();
    EXPECT_EQ(platform.messages.back(), files::refusalText());
    EXPECT_FALSE(transformPhase());
    EXPECT_EQ(ink(), shown);

    selectAll();
    platform.openAnswers.push_back(design);
    Form2->close();
    press(form_assist->ui->Button6); // "1a.ファイルを開く"
    EXPECT_FALSE(core->Panel4Visible);
    EXPECT_TRUE(Form2->ui->Panel4->isHidden());
    EXPECT_EQ(ink(), kStrokeB);
    EXPECT_TRUE(floating().empty());
}

TEST_F(MendedFaults, ADuplicateAfterAMoveLeavesNothingFloatingBehind)
{
    setInk(kStrokeA);
    selectAll();
    drawer({"Button62", "Button71"}); // 移動量 / 20
    press(Form2->ui->Button4);        // ↓ by 20
    ASSERT_EQ(floating(), shifted(kStrokeA, 0, 20));
    drawer({"Button44"}); // 複製-正像
    EXPECT_EQ(floating(), shifted(kStrokeA, 10, 0));
    EXPECT_EQ(wordAt(core->design.bmp3, 115, 141), colour::kTransparent);
    press(Form2->ui->Button7); // ＯＫ merges the stamp and the copy, nothing else
    EXPECT_EQ(ink(), unite(kStrokeA, shifted(kStrokeA, 10, 0)));
}

TEST_F(MendedFaults, BendingAOnePixelWideSelectionLeavesIt)
{
    const Pixels column = block(120, 100, 120, 130);
    setInk(column);
    selectAll();
    press(Form2->radio(Radio::RadioButton11)); // "center"
    press(Form2->ui->Button4);                 // ↓: wanY, over a box 0 columns wide
    press(Form2->ui->Button6);                 // →: wanX bends the rows
    EXPECT_EQ(core->design.transform.wanY, 1);
    EXPECT_EQ(floating().size(), column.size());
    EXPECT_EQ(floating().count({120, 100}), 1u) << "the end rows stay, the middle moves right";
    EXPECT_EQ(floating().count({121, 115}), 1u);
}

TEST_F(MendedFaults, CornerAndPointClicksOutsideTheRasterAreIgnored)
{
    setInk(kStrokeA);
    for (const char *corner : {"Button48", "Button49"}) {
        drawer({"Button23", corner}); // 編集 / 角丸 or 直角
        click(100, 100);
        click(251, 260); // outside: no corner, no edit
        EXPECT_EQ(core->preX, 100) << corner;
        EXPECT_EQ(ink(), kStrokeA) << corner;
        press(Form2->radio(Radio::RadioButton2));
    }
    press(Form2->radio(Radio::RadioButton9));
    click(-3, 121, Qt::LeftButton, Qt::ControlModifier);
    click(250, 121, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_FALSE(transformPhase());
    EXPECT_EQ(ink(), kStrokeA);
}

// Stroke A, stroke B, a lift, "取消し": the design as it was just before the
// lift, and no transform panel left over nothing. After a move and "ＯＫ"
// the undo takes back the move the same way.
TEST_F(MendedFaults, UndoRightAfterALiftGoesBackToTheDesignBeforeIt)
{
    struct Lift {
        const char *name;
        std::function<void(SelectionWindow &)> run;
    };
    const Lift lifts[] = {
        {"select all", [](SelectionWindow &w) { w.selectAll(); }},
        {"rectangle",
         [](SelectionWindow &w) {
             w.drawer({"Button22", "Button31"}); // 四角で選択, around stroke B
             w.click(50, 130);
             w.click(110, 150);
         }},
        {"point",
         [](SelectionWindow &w) {
             w.press(Form2->radio(Radio::RadioButton9));
             w.click(80, 140, Qt::LeftButton, Qt::ControlModifier); // on stroke B
         }},
        {"polygon",
         [](SelectionWindow &w) {
             w.drawer({"Button22", "Button32"}); // 直線で選択, around stroke B
             w.click(50, 130);
             w.click(110, 130);
             w.click(110, 150);
             w.click(50, 150);
             w.click(52, 132);
         }},
    };
    const auto stroke = [this](int y) {
        QTest::mousePress(box, Qt::LeftButton, {}, at(60, y));
        for (int x = 70; x <= 100; x += 10)
            QTest::mouseMove(box, at(x, y));
        QTest::mouseRelease(box, Qt::LeftButton, {}, at(100, y));
    };
    for (const Lift &lift : lifts) {
        SCOPED_TRACE(lift.name);
        setInk({});
        press(Form2->radio(Radio::RadioButton2));
        stroke(120); // A
        stroke(140); // B
        const QImage afterB = core->design.bmp1.copy();
        const Pixels drawn = ink();
        ASSERT_EQ(drawn.count({80, 140}), 1u);
        ASSERT_EQ(drawn.count({80, 120}), 1u);

        lift.run(*this);
        ASSERT_TRUE(transformPhase());
        ASSERT_FALSE(floating().empty());
        press(Form2->ui->Button50); // 取消し
        EXPECT_EQ(ink(), drawn) << "stroke B is back";
        EXPECT_EQ(core->design.bmp1, afterB);
        EXPECT_FALSE(transformPhase());
        EXPECT_TRUE(Form2->ui->Panel3->isVisible());
        EXPECT_TRUE(Form2->radio(Radio::RadioButton2)->isChecked());
        EXPECT_TRUE(cells(core->design.BmpAry3).empty());

        lift.run(*this);
        ASSERT_TRUE(transformPhase());
        press(Form2->ui->Button4); // ↓ by 1
        press(Form2->ui->Button7); // ＯＫ
        ASSERT_NE(ink(), drawn);
        press(Form2->ui->Button50);
        EXPECT_EQ(ink(), drawn) << "the move is taken back, stroke B stays";
        EXPECT_FALSE(transformPhase());
    }
}

// A rectangle or polygon merges what floats at its first click. Left open,
// the phase has ended as "ＯＫ" ends it; closed, the new lift starts with
// the old zoom growth.
TEST_F(MendedFaults, AnOutlineLeftOpenEndsThePhaseAsOkDoes)
{
    setInk(kStrokeA);
    // The drawer stays open on the selection page over a point selection.
    drawer({"Button22"});
    press(Form2->radio(Radio::RadioButton9));
    click(115, 121, Qt::LeftButton, Qt::ControlModifier);
    ASSERT_TRUE(transformPhase());
    press(Form2->radio(Radio::RadioButton6)); // 拡大, step 1
    for (int i = 0; i < 5; ++i)
        press(Form2->ui->Button3); // ↑: zmY 5
    ASSERT_EQ(core->design.transform.zmY, 5);
    press(Form2->ui->CheckBox1); // CtrolキーON
    ASSERT_TRUE(Form2->ui->CheckBox1->isChecked());
    // 261/250 about the centre: rows 120..123 map onto themselves.
    ASSERT_EQ(floating(), kStrokeA);

    press(Form2->drawerButton("Button31")); // 四角で選択
    click(60, 60);                          // the first corner only
    EXPECT_FALSE(transformPhase());
    EXPECT_EQ(ink(), kStrokeA) << "merged where it was shown";
    EXPECT_EQ(core->design.transform.zmX, 0);
    EXPECT_EQ(core->design.transform.zmY, 0);
    EXPECT_FALSE(Form2->ui->CheckBox1->isChecked());

    // The user leaves the rectangle for the pen: a stroke draws.
    press(Form2->radio(Radio::RadioButton2));
    QTest::mousePress(box, Qt::LeftButton, {}, at(60, 200));
    QTest::mouseMove(box, at(80, 200));
    QTest::mouseMove(box, at(100, 200));
    QTest::mouseRelease(box, Qt::LeftButton, {}, at(100, 200));
    const Pixels drawn = ink();
    EXPECT_EQ(drawn.count({80, 200}), 1u) << "the pen draws, the stretch mode is off";
    EXPECT_TRUE(std::includes(drawn.begin(), drawn.end(), kStrokeA.begin(), kStrokeA.end()));

    // A new block far from the centre, where a growth of 5 would show, and a
    // later selection: it moves by the step alone, without the old growth.
    const Pixels design = unite(drawn, block(40, 30, 59, 39));
    setInk(design);
    selectAll();
    ASSERT_TRUE(transformPhase());
    press(Form2->ui->Button6); // →
    EXPECT_EQ(floating(), shifted(design, 1, 0));
}

TEST_F(MendedFaults, AnOutlineClosedAfterTheMergeKeepsTheOldZoom)
{
    setInk(unite(kStrokeA, kStrokeB));
    drawer({"Button22"});
    press(Form2->radio(Radio::RadioButton9));
    click(115, 141, Qt::LeftButton, Qt::ControlModifier); // stroke B
    ASSERT_TRUE(transformPhase());
    press(Form2->radio(Radio::RadioButton6));
    for (int i = 0; i < 5; ++i)
        press(Form2->ui->Button3); // zmY 5: rows y take their source at Round((y + 5.5) * 250 / 261)
    // Stroke B (rows 140..143) is shown on rows 141..144.
    const Pixels zoomedB = block(110, 141, 129, 144);
    ASSERT_EQ(floating(), zoomedB);

    press(Form2->drawerButton("Button31"));
    click(105, 135);
    click(135, 150); // around the zoomed B: lifted
    ASSERT_TRUE(transformPhase());
    EXPECT_EQ(ink(), kStrokeA);
    EXPECT_EQ(floating(), zoomedB);
    EXPECT_EQ(core->design.transform.zmY, 5);

    // The first arrow applies the old growth: rows 141..144 on 142..145, moved by one.
    press(Form2->ui->Button6); // → in the move kind
    EXPECT_EQ(floating(), block(111, 142, 130, 145));
}

// ---- the corner tools' rules, one row a rule, through the corner page ----

namespace {

// Ink of a fixture, as a test over raster pixels.
using InkAt = std::function<bool(int x, int y)>;

bool in(int v, int from, int to) { return v >= from && v <= to; }
int sq(int v) { return v * v; }

struct CornerRules : SelectionWindow {
    // The design's ink from a test, clipped to the raster.
    void setInkFrom(const InkAt &ink)
    {
        Pixels p;
        for (int x = 0; x < core->design.width(); ++x)
            for (int y = 0; y < core->design.height(); ++y)
                if (ink(x, y))
                    p.insert({x, y});
        setInk(p);
    }
    // Runs the tool on the rectangle from both click orders; each time the
    // rectangle holds `expected`, the rest of the design its own ink. A first
    // click on column 0 or row 0 leaves no pending point in the paint box, so
    // such a corner can only be the second click.
    void check(const char *tool, QRect r, const InkAt &ink, const InkAt &expected, const QStringList &notices)
    {
        drawer({"Button23", tool}); // 編集 / 角丸 or 直角
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(reversed ? "clicks reversed" : "clicks in order");
            setInkFrom(ink);
            platform.messages.clear();
            const QPoint first = reversed ? r.bottomRight() : r.topLeft();
            const QPoint second = reversed ? r.topLeft() : r.bottomRight();
            if (first.x() == 0 || first.y() == 0)
                continue;
            click(first.x(), first.y());
            click(second.x(), second.y());
            EXPECT_EQ(platform.messages, notices) << platform.messages.join('|').toStdString();
            int wrong = 0;
            for (int y = 0; y < core->design.height(); ++y)
                for (int x = 0; x < core->design.width(); ++x) {
                    const bool want = r.contains(x, y) ? expected(x, y) : ink(x, y);
                    if ((core->design.BmpAry1(x, y) == 1) != want && ++wrong <= 5)
                        ADD_FAILURE() << "pixel " << x << "," << y << " should be " << (want ? "ink" : "empty");
                }
            EXPECT_EQ(wrong, 0);
        }
    }
};

// The rounding's fill for a centre and radii worked out from the edge
// crossings: outer only, inner only or a ring, with the half-pixel terms.
struct Ellipses {
    int cX, cY, Ox, Oy, Ix, Iy;
    bool operator()(int x, int y) const
    {
        const double dx = x - cX + 0.5, dy = y - cY + 0.5;
        const auto v = [&](int rx, int ry) { return dy * dy / double(ry * ry) + dx * dx / double(rx * rx); };
        if (Ox == 0 && Ix != 0 && Iy != 0)
            return v(Ix, Iy) > 1;
        if (Ix == 0 && Ox != 0 && Oy != 0)
            return v(Ox, Oy) <= 1;
        if (Ox != 0 && Oy != 0 && Ix != 0 && Iy != 0)
            return v(Ox, Oy) <= 1 && v(Ix, Iy) > 1;
        return false;
    }
};

} // namespace

// Rectangle 100..140 both ways. Each fixture is ink where the stroke lies;
// the crossings (T1, T2 along row 100, B1, B2 along row 140, L1, L2 down
// column 100, R1, R2 down column 140) after the normalisation give the
// centre and radii of the last rule that matches.
TEST_F(CornerRules, RoundingTakesTheLastRuleThatMatches)
{
    struct Row {
        const char *rule;
        InkAt ink;
        Ellipses shape;
        QStringList notices;
    };
    const Row rows[] = {
        // A stroke end through one edge, columns or rows 115..124 (centre 120): a half-ellipse.
        {"1: top only, T 115/125", [](int x, int y) { return in(x, 115, 124) && in(y, 90, 120); },
         {120, 100, -5, 40, 0, 0}, {}},
        {"2: bottom only, B 115/125", [](int x, int y) { return in(x, 115, 124) && in(y, 120, 150); },
         {120, 140, -5, -40, 0, 0}, {}},
        {"3: left only, L 115/125", [](int x, int y) { return in(y, 115, 124) && in(x, 90, 120); },
         {100, 120, 40, -5, 0, 0}, {}},
        {"4: right only, R 115/125", [](int x, int y) { return in(y, 115, 124) && in(x, 120, 150); },
         {140, 120, -40, -5, 0, 0}, {}},
        // Ink but for a corner: the edges ink from their start are moved to
        // where that ink ends, the whole ones become 0.
        {"5: hollow top left, T 112, L 108",
         [](int x, int y) { return in(x, 90, 150) && in(y, 90, 150) && !(x < 112 && y < 108); },
         {100, 100, 0, 0, 12, 8}, {"ra2:12", "rb2:8"}},
        {"6: hollow top right, T 100/131 -> 131, R 108",
         [](int x, int y) { return in(x, 90, 150) && in(y, 90, 150) && !(x > 130 && y < 108); },
         {140, 100, 0, 0, -9, 8}, {}},
        {"7: hollow bottom left, L 100/133 -> 133, B 108",
         [](int x, int y) { return in(x, 90, 150) && in(y, 90, 150) && !(x < 108 && y > 132); },
         {100, 140, 0, 0, 8, -7}, {}},
        {"8: hollow bottom right, R 100/131 -> 131, B 100/132 -> 132",
         [](int x, int y) { return in(x, 90, 150) && in(y, 90, 150) && !(x > 131 && y > 130); },
         {140, 140, 0, 0, -8, -9}, {}},
        // A block whose corner lies inside: a quarter-ellipse.
        {"9: block top left, T 100/120 -> 120, L 100/120 -> 120",
         [](int x, int y) { return in(x, 90, 119) && in(y, 90, 119); }, {100, 100, 20, 20, 0, 0}, {}},
        {"10: block top right, T 121, R 100/120 -> 120",
         [](int x, int y) { return in(x, 121, 150) && in(y, 90, 119); }, {140, 100, -19, 20, 0, 0}, {}},
        {"11: block bottom left, L 122, B 100/120 -> 120",
         [](int x, int y) { return in(x, 90, 119) && in(y, 122, 150); }, {100, 140, 20, -18, 0, 0}, {}},
        {"12: block bottom right, R 125, B 124",
         [](int x, int y) { return in(x, 124, 150) && in(y, 125, 150); }, {140, 140, -16, -15, 0, 0}, {}},
        // A bent stroke through two edges: a quarter ring (the outer-corner
        // rules 9 to 12 match too and lose).
        {"13: bend top left, T 118/128, L 123/135",
         [](int x, int y) { return (in(x, 118, 127) && in(y, 90, 134)) || (in(y, 123, 134) && in(x, 90, 127)); },
         {100, 100, 28, 35, 18, 23}, {}},
        {"14: bend top right, T 113/123, R 117/127",
         [](int x, int y) { return (in(x, 113, 122) && in(y, 90, 126)) || (in(y, 117, 126) && in(x, 113, 150)); },
         {140, 100, -27, 27, -17, 17}, {}},
        {"15: bend bottom left, L 114/124, B 116/126",
         [](int x, int y) { return (in(x, 116, 125) && in(y, 114, 150)) || (in(y, 114, 123) && in(x, 90, 125)); },
         {100, 140, 26, -26, 16, -16}, {}},
        {"16: bend bottom right, B 112/122, R 108/120",
         [](int x, int y) { return (in(x, 112, 121) && in(y, 108, 150)) || (in(y, 108, 119) && in(x, 112, 150)); },
         {140, 140, -28, -32, -18, -20}, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.rule);
        check("Button48", QRect(QPoint(100, 100), QPoint(140, 140)), r.ink, r.shape, r.notices);
    }
}

// Every rule that matches adds its bands (rows x columns, both ends
// included); the rest of the rectangle is cleared. Y0, Y1 are the rows of
// the first and last ink pixel in reading order, X0, X1 their columns.
TEST_F(CornerRules, SquaringAddsTheBandsOfEveryRuleThatMatches)
{
    struct Band {
        int top, bottom, left, right;
    };
    struct Row {
        const char *rule;
        QRect rect;
        InkAt ink;
        std::vector<Band> bands;
    };
    const QRect r(QPoint(100, 100), QPoint(140, 140));
    const Row rows[] = {
        {"A: slanted stroke top to bottom, T 110/120, B 115/125", r,
         [](int x, int y) { return in(y, 90, 150) && in(x, 110 + (y - 100) / 8, 119 + (y - 100) / 8); },
         {{100, 140, 110, 119}}},
        {"B and C: slanted stroke left to right, L 110/120, R 115/125, a branch up through T 125/131", r,
         [](int x, int y) {
             return (in(x, 90, 150) && in(y, 110 + (x - 100) / 8, 119 + (x - 100) / 8))
                 || (in(x, 125, 130) && in(y, 90, 115));
         },
         {{110, 119, 100, 140}, {100, 110, 125, 130}, {100, 109, 125, 130}, {110, 119, 100, 130}}},
        {"C: arc top to left, T 120/129, L 120/129", r,
         [](int x, int y) {
             const int d = sq(x - 100) + sq(y - 100);
             return d >= 400 && d < 841;
         },
         {{100, 119, 120, 128}, {120, 128, 100, 128}}},
        {"D: arc top to right, T 111/121, R 120/130", r,
         [](int x, int y) {
             const int d = sq(x - 140) + sq(y - 100);
             return d >= 400 && d < 900;
         },
         {{100, 119, 111, 120}, {120, 129, 111, 140}}},
        {"E: arc left to bottom, L 111/119, B 122/130", r,
         [](int x, int y) {
             const int d = sq(x - 100) + sq(y - 140);
             return d >= 484 && d < 900;
         },
         {{111, 118, 100, 129}, {119, 140, 122, 129}}},
        {"F: arc right to bottom, R 112/122, B 112/122", r,
         [](int x, int y) {
             const int d = sq(x - 140) + sq(y - 140);
             return d >= 361 && d < 841;
         },
         {{112, 121, 112, 140}, {122, 140, 112, 121}}},
        {"G: end through the bottom, B 116/125, Y0 116", r,
         [](int x, int y) { return (in(x, 116, 124) && in(y, 118, 150)) || (in(x, 118, 122) && in(y, 116, 117)); },
         {{116, 140, 116, 124}}},
        {"H: end through the top, T 113/122, Y1 127", r,
         [](int x, int y) { return (in(x, 113, 121) && in(y, 90, 124)) || (in(x, 115, 119) && in(y, 125, 127)); },
         {{100, 127, 113, 121}}},
        {"I: end through the right, R 114/124, X0 118 (row 114's first ink)", r,
         [](int x, int y) { return (in(y, 114, 123) && in(x, 118, 150)) || (in(y, 116, 121) && in(x, 115, 117)); },
         {{114, 123, 118, 140}}},
        {"J: end through the left, L 112/122, X1 124 (row 121's last ink)", r,
         [](int x, int y) { return (in(y, 112, 121) && in(x, 90, 124)) || (in(y, 114, 119) && in(x, 125, 127)); },
         {{112, 121, 100, 124}}},
        // Column 0 as the left edge: T1 = 0 gets no T2, and M's band is K's.
        {"K and M: end through the left from the top row, L 100/110, T1 0", QRect(QPoint(0, 100), QPoint(40, 140)),
         [](int x, int y) { return in(x, 0, 9) && in(y, 95, 109); }, {{100, 109, 0, 40}}},
        {"L and H: along the bottom and up the left, B1 100, L 120, R 132, a branch T 120/126", r,
         [](int x, int y) {
             return (in(y, 132, 150) && in(x, 90, 150)) || (in(x, 90, 108) && in(y, 120, 150))
                 || (in(x, 120, 125) && in(y, 90, 110));
         },
         {{120, 140, 100, 140}, {100, 120, 120, 125}, {100, 140, 120, 125}}},
        {"M and B: along the top and down the left, T1 100, L 100/126, R 100/107", r,
         [](int x, int y) { return (in(y, 90, 106) && in(x, 90, 150)) || (in(x, 90, 107) && in(y, 90, 125)); },
         {{100, 125, 100, 140}}},
        {"N and J: down the whole right edge, T1 132, R1 100, a branch L 115/121", r,
         [](int x, int y) { return in(x, 132, 150) || (in(y, 115, 120) && in(x, 90, 135)); },
         {{100, 140, 132, 140}, {115, 120, 100, 140}}},
        {"O with A and D: down the whole left edge, T 100/108, B 100/108, a branch R 120/126", r,
         [](int x, int y) { return in(x, 90, 107) || (in(y, 120, 125) && in(x, 100, 150)); },
         {{100, 140, 100, 100}, {120, 125, 100, 140}, {100, 140, 100, 107}, {100, 119, 100, 107}}},
        {"P: a rounded corner on the bottom and right edges, B1 122, R1 126", r,
         [](int x, int y) {
             return x >= 122 && y >= 126 && !(x < 126 && y < 130 && sq(x - 126) + sq(y - 130) > 16);
         },
         {{126, 140, 122, 140}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.rule);
        const std::vector<Band> bands = row.bands;
        check("Button49", row.rect, row.ink,
              [bands](int x, int y) {
                  for (const Band &b : bands)
                      if (in(y, b.top, b.bottom) && in(x, b.left, b.right))
                          return true;
                  return false;
              },
              {});
    }
}

// The horizontal bend's end anchors through their buttons and "←"; "ＯＫ"
// and delete untick the stretch mode.
TEST_F(CornerRules, EndAnchorsBendTheFarEndAndOkOrDeleteUntickTheStretch)
{
    // One column, rows 100..130: the span r is 30, and with wanX = A each
    // row moves by -Round(-A - sqrt((1 - dy^2 / 900) * A^2)).
    const Pixels column = block(120, 100, 120, 130);
    setInk(column);
    selectAll();
    const TransformState &t = core->design.transform;
    press(Form2->radio(Radio::RadioButton18)); // "buttom": the top row stays
    EXPECT_EQ(t.wanpos, "buttom");
    press(Form2->ui->Button5); // ←: wanX -1; rows 26 and more below the top move
    EXPECT_EQ(t.wanX, -1);
    EXPECT_EQ(floating(), unite(block(120, 100, 120, 125), block(119, 126, 119, 130)));

    press(Form2->radio(Radio::RadioButton17)); // "top": the bottom row stays
    EXPECT_EQ(t.wanpos, "top");
    press(Form2->ui->Button5); // wanX -2: 20..29 rows above the bottom by 1, 30 by 2
    EXPECT_EQ(t.wanX, -2);
    EXPECT_EQ(floating(), unite(unite(block(120, 111, 120, 130), block(119, 101, 119, 110)), {{118, 100}}));

    // "←" in the move kind moves the bent column one to the left.
    press(Form2->radio(Radio::RadioButton5));
    press(Form2->ui->Button5);
    EXPECT_EQ(t.offx, -1);
    EXPECT_EQ(floating(), unite(unite(block(119, 111, 119, 130), block(118, 101, 118, 110)), {{117, 100}}));

    press(Form2->ui->CheckBox1);
    ASSERT_TRUE(Form2->ui->CheckBox1->isChecked());
    press(Form2->ui->Button7); // ＯＫ
    EXPECT_FALSE(transformPhase());
    EXPECT_FALSE(Form2->ui->CheckBox1->isChecked());
    EXPECT_FALSE(core->CheckBox1);

    selectAll();
    press(Form2->ui->CheckBox1);
    ASSERT_TRUE(Form2->ui->CheckBox1->isChecked());
    drawer({"Button46"}); // 削除
    EXPECT_FALSE(transformPhase());
    EXPECT_FALSE(Form2->ui->CheckBox1->isChecked());
    EXPECT_FALSE(core->CheckBox1);
}
