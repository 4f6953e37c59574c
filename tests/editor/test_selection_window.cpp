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
