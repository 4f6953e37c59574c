/*
 * Tests the editor's view arithmetic as table rows: stepping through the zoom list by button and
 * by wheel, the fit factor for a panel, zooming about a centre point, pan steps, and the pinch
 * accumulator that turns finger distance into a zoom index. Each free function gets a small value
 * (a ZoomList from listAt, a ViewState or a PinchState), and its result or the changed state is
 * compared with the row. The pinch tests depend on call order: one first event per gesture, then
 * the later events.
 */
#include "editor/ViewState.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace velisto;

namespace {
// Builds a list with the fit factor as entry 0 and the current position set to index.
ZoomList listAt(int index, double fit)
{
    ZoomList l;
    l.setFitText(fit);
    l.index = index;
    return l;
}
} // namespace

TEST(ZoomList, FitEntryReadsBackInACommaLocale)
{
    // The default locale is process-wide, so it is restored at the end; a failing EXPECT does not
    // return early, so the restore still runs.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ZoomList l;
    l.setFitText(434.0 / 250);
    // The fit entry is written with the locale's decimal comma, and value(0) must parse it back
    // under the same locale; entry 9 is the fixed top value 10.
    EXPECT_EQ(l.items[0], "1,736");
    EXPECT_DOUBLE_EQ(l.value(0), 434.0 / 250);
    EXPECT_DOUBLE_EQ(l.value(9), 10);
    QLocale::setDefault(saved);
}

TEST(ZoomIndexRules, ZoomIn)
{
    struct Row { int index; double fit; int expected; };
    // From the fit entry the step depends on the factor: 1.5, 1.736 and 2.5 all land on 2, 3.2
    // lands on 3, anything from 9.4 up lands on 9, and factors below 1 stay on 0. From any other
    // index the step is one up, capped at 9.
    const Row rows[] = {
        {0, 0.5, 0},   {0, 0.4, 0},  {0, 1.5, 2},  {0, 2.5, 2}, {0, 1.736, 2}, {0, 3.2, 3},
        {0, 9.4, 9},   {0, 10.0, 9}, {0, 14.6, 9}, // past the list: its last entry
        {1, 1.7, 2},   {8, 1.7, 9},  {9, 1.7, 9},
    };
    for (const Row &r : rows)
        EXPECT_EQ(zoomInIndex(listAt(r.index, r.fit)), r.expected) << r.index << " fit " << r.fit;
}

TEST(ZoomIndexRules, ZoomOut)
{
    struct Row { int index; double fit; int expected; };
    // From 3 the step is one down to 2 with fit 1.7, but straight to 0 with fit 3.2; from 1 both
    // fits give 0; 0 stays at 0 and 9 steps to 8.
    const Row rows[] = {
        {3, 3.2, 0}, // zoom 3 lies below the fit factor: back to the fit entry
        {3, 1.7, 2}, {1, 1.736, 0}, {1, 0.8, 0}, {2, 0.8, 1}, {0, 1.7, 0}, {9, 1.7, 8},
    };
    for (const Row &r : rows)
        EXPECT_EQ(zoomOutIndex(listAt(r.index, r.fit)), r.expected) << r.index << " fit " << r.fit;
}

TEST(ZoomIndexRules, Wheel)
{
    struct Row { int index; int delta; int expected; };
    // A positive delta moves one up, capped at 9; a negative delta moves one down, floored at 0; a
    // zero delta keeps the index.
    const Row rows[] = {{0, 120, 1}, {8, 120, 9}, {9, 120, 9}, {0, -120, 0}, {5, -120, 4}, {5, 0, 5}};
    for (const Row &r : rows)
        EXPECT_EQ(wheelIndex(listAt(r.index, 1.7), r.delta), r.expected) << r.index << " " << r.delta;
}

TEST(FitFactor, ByHeightByWidthAndNoneForAnEmptyPanel)
{
    // Each expected value is the smaller of the two ratios: 981/250 is about 3.92 and 434/250 is
    // 1.736, so 1.736 wins; a zero in either pair gives no factor.
    EXPECT_DOUBLE_EQ(*fitFactor(981, 434, 250, 250), 434.0 / 250);
    EXPECT_DOUBLE_EQ(*fitFactor(400, 500, 250, 250), 400.0 / 250); // tall window: by the window's width
    EXPECT_DOUBLE_EQ(*fitFactor(500, 500, 520, 520), 500.0 / 520);
    EXPECT_FALSE(fitFactor(981, 0, 250, 250).has_value());
    EXPECT_FALSE(fitFactor(0, 0, 250, 250).has_value());
    EXPECT_FALSE(fitFactor(981, 434, 0, 0).has_value());
}

TEST(ViewState, ZoomAboutTheCentreKeepsThePointUnderIt)
{
    ViewState v{2, -30, 12};
    const QPointF centre(490.5, 217);
    // The paint-box point under the centre is taken before the zoom and compared after it, so
    // zoomAboutCentre must shift the offsets to suit the new scale.
    const QPointF before = v.toPaintBox(centre);
    zoomAboutCentre(v, 5, centre);
    EXPECT_DOUBLE_EQ(v.scale, 5);
    const QPointF after = v.toPaintBox(centre);
    EXPECT_NEAR(after.x(), before.x(), 1e-9);
    EXPECT_NEAR(after.y(), before.y(), 1e-9);

    // A factor that is no zoom leaves the view alone.
    const ViewState kept = v;
    zoomAboutCentre(v, 0, centre);
    EXPECT_EQ(v.scale, kept.scale);
    EXPECT_EQ(v.px, kept.px);
}

TEST(ViewState, PanStepRoundsHalfToEven)
{
    struct Row { double scale; int dx; double expected; };
    // The move dx is multiplied by the scale and rounded half to even: 1.5 gives 2, 2.5 gives 2,
    // 0.5 and -0.5 give 0, -1.5 gives -2, and 3 times 4 gives 12. The unmoved y stays 0.
    const Row rows[] = {{1.5, 1, 2}, {2.5, 1, 2}, {0.5, 1, 0}, {0.5, -1, 0}, {1.5, -1, -2}, {3, 4, 12}};
    for (const Row &r : rows) {
        ViewState v{r.scale, 0, 0};
        panStep(v, 10 + r.dx, 20, 10, 20);
        EXPECT_EQ(v.px, r.expected) << r.scale << " " << r.dx;
        EXPECT_EQ(v.py, 0);
    }
}

TEST(HandleZoom, AccumulatorTable)
{
    // One event after the first, taking the accumulator from 50 to `sum`.
    struct Row { int sum; int index; };
    // The accumulator starts at 50 on a gesture's first event, and each later event adds the
    // change in distance. Index boundaries sit at 75, then at 126, 175, 226 and so on up to 475.
    // The sum is held at 500 at most, so 700 still reads 9.
    const Row rows[] = {
        {50, 0},  {74, 0},  {75, 1},  {125, 1}, {126, 2}, {174, 2}, {175, 3}, {225, 3}, {226, 4}, {274, 4},
        {275, 5}, {325, 5}, {326, 6}, {374, 6}, {375, 7}, {425, 7}, {426, 8}, {474, 8}, {475, 9}, {500, 9},
        {700, 9},
    };
    for (const Row &r : rows) {
        PinchState p;
        EXPECT_FALSE(handleZoom(p, 100, true).has_value());
        EXPECT_EQ(p.FLastDistance0, 50);
        // A distance of 100 + (sum - 50) adds exactly sum - 50 to the accumulator; the raw
        // distance is kept for the next difference.
        EXPECT_EQ(handleZoom(p, 100 + (r.sum - 50), false), r.index) << r.sum;
        EXPECT_EQ(p.FLastDistance, 100 + (r.sum - 50));
        EXPECT_LE(p.FLastDistance0, 500);
    }
}

TEST(HandleZoom, ShrinkOfFiftyIsIgnoredAndTheFloorHolds)
{
    PinchState p;
    handleZoom(p, 300, true);
    // Going from 300 to 500 adds 200 to the starting 50, which gives 250 and index 4.
    EXPECT_EQ(handleZoom(p, 500, false), 4); // 250
    EXPECT_EQ(handleZoom(p, 450, false), 4); // a shrink of 50 in one event: ignored
    EXPECT_EQ(p.FLastDistance0, 250);
    EXPECT_EQ(handleZoom(p, 401, false), 3); // 49 less: 201
    EXPECT_EQ(p.FLastDistance0, 201);
    handleZoom(p, 360, false);               // 160
    handleZoom(p, 320, false);               // 120
    handleZoom(p, 280, false);               // 80
    EXPECT_EQ(handleZoom(p, 240, false), 0); // 40 -> floor 50
    EXPECT_EQ(p.FLastDistance0, 50);
    // A new gesture's first event only takes its distance.
    EXPECT_FALSE(handleZoom(p, 10, true).has_value());
    EXPECT_EQ(p.FLastDistance0, 50);
    EXPECT_EQ(handleZoom(p, 110, false), 2); // 150
}
