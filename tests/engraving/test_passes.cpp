#include "tests/engraving/CarveFixture.h"
#include "engraving/TraceEngine.h"

using namespace velisto;
using namespace velisto::engraving;
using namespace velisto::engraving::test;

using OutlinePass = CarveFixture;
using MainPass = CarveFixture;
using TraceEngineTest = CarveFixture;

TEST_F(OutlinePass, SixByThreeBlockStartsInTheLaterTileAndClosesOnItsStart)
{
    block(100, 105, 100, 102);
    const QStringList cut = linesOf({"(3rinkaku-1)", "G00 X1.119 Y1.167", "G01 Z-0.25 F200", "G01 X1.119 Y1.167",
                                     "G01 X0.929 Y1.167", "G01 X0.929 Y1.071", "G01 X1.167 Y1.071",
                                     "G01 X1.167 Y1.167", "G01 X1.119 Y1.167"});
    EXPECT_EQ(outline(), cut + linesOf({"G00 Z1.0 F1000"}));

    settings.roundTrip = true;
    EXPECT_EQ(outline(), cut + linesOf({"(4rinkaku-2)", "G01 X1.167 Y1.167 F500", "G01 X1.167 Y1.071",
                                        "G01 X0.929 Y1.071", "G01 X0.929 Y1.167", "G01 X1.119 Y1.167",
                                        "G01 X1.119 Y1.167", "G00 Z1.0 F1000"}));
    // The return path of the last trace stays in nccode3.
    EXPECT_EQ(memos.nccode3.size(), 6);
    EXPECT_EQ(memos.nccode3.first(), "G01 X1.119 Y1.167");
}

TEST_F(OutlinePass, JumpBackToTheStartThenAnIsolatedPixelAfterTheFirstStep)
{
    block(101, 103, 100, 100);
    carve(120, 120);
    settings.roundTrip = true;
    EXPECT_EQ(outline(),
              linesOf({"(3rinkaku-1)", "G00 X1.119 Y1.167", "G01 Z-0.25 F200", "G01 X1.119 Y1.167",
                       "G01 X1.024 Y1.167", "G01 X1.119 Y1.167", "(4rinkaku-2)", "G01 X1.024 Y1.167 F500",
                       "G01 X1.119 Y1.167", "G01 X1.119 Y1.167", "G00 Z1.0 F1000",
                       // the isolated pixel: one cut line at S, and its return
                       "(3rinkaku-1)", "G00 X0.214 Y0.214", "G01 Z-0.25 F200", "G01 X0.214 Y0.214",
                       "(4rinkaku-2)", "G01 X0.214 Y0.214 F500", "G00 Z1.0 F1000"}));
}

TEST_F(OutlinePass, IsolatedPixelsBeforeAnyStepGetNoCutLine)
{
    carve(100, 100);
    carve(120, 120);
    const QStringList expected = linesOf({"(3rinkaku-1)", "G00 X1.167 Y1.167", "G01 Z-0.25 F200", "G00 Z1.0 F1000",
                                          "(3rinkaku-1)", "G00 X0.214 Y0.214", "G01 Z-0.25 F200",
                                          "G00 Z1.0 F1000"});
    EXPECT_EQ(outline(), expected);
    settings.roundTrip = true;
    EXPECT_EQ(outline(), expected);
}

TEST_F(OutlinePass, EmptyCarveMapWritesNothing)
{
    EXPECT_TRUE(outline().isEmpty());
    EXPECT_TRUE(main().isEmpty());
}

TEST_F(MainPass, DefaultDepthsCutTheInnerPixelsShorterSideFirst)
{
    block(100, 105, 100, 102);
    EXPECT_EQ(main(), linesOf({"(1honbori-1)", "G00 X1.119 Y1.119", "G01 Z-0.65 F300", "G01 X1.119 Y1.119",
                               "G01 X1.071 Y1.119", "G01 X1.119 Y1.119", "G01 X0.976 Y1.119", "G00 Z1.0 F1000"}));
}

TEST_F(MainPass, EqualDepthsCutTheWholeBlockInAZigzag)
{
    block(100, 105, 100, 102);
    settings.outlineDepth = QStringLiteral("0.4");
    settings.mainDepth = QStringLiteral("0.4");
    EXPECT_EQ(main(), linesOf({"(1honbori-1)", "G00 X1.119 Y1.167", "G01 Z-0.4 F300", "G01 X1.119 Y1.167",
                               "G01 X1.167 Y1.167", "G01 X0.929 Y1.167", "G01 X0.929 Y1.119",
                               "G01 X1.167 Y1.119", "G01 X1.167 Y1.071", "G01 X0.929 Y1.071", "G00 Z1.0 F1000"}));
    // The outline pass then cuts the rim once more at the same depth.
    EXPECT_EQ(outline().at(2), "G01 Z-0.4 F200");
}

TEST_F(MainPass, NarrowStrokesAreLeftToTheOutlinePass)
{
    block(60, 180, 100, 101); // two pixels wide: boundary only
    block(100, 101, 60, 180);
    EXPECT_TRUE(main().isEmpty());
    EXPECT_FALSE(outline().isEmpty());
    settings.outlineDepth = QStringLiteral("0.4");
    settings.mainDepth = QStringLiteral("0.4");
    EXPECT_FALSE(main().isEmpty());
}

TEST_F(MainPass, RoundTripReturnsOverEveryRunToTheStart)
{
    block(100, 105, 100, 102);
    settings.roundTrip = true;
    settings.programFeed = QStringLiteral("250");
    EXPECT_EQ(main(), linesOf({"(1honbori-1)", "G00 X1.119 Y1.119", "G01 Z-0.65 F300", "G01 X1.119 Y1.119",
                               "G01 X1.071 Y1.119", "G01 X1.119 Y1.119", "G01 X0.976 Y1.119", "(2honbori-2)",
                               "G01 X1.119 Y1.119 F250", "G01 X1.071 Y1.119", "G01 X1.119 Y1.119",
                               "G01 X1.119 Y1.119", "G00 Z1.0 F1000"}));
}

TEST(Tiles, CoverTheInnerRowsExactlyOnce)
{
    for (int side : {220, 240, 250, 251, 253, 280, 310, 340, 370, 400, 460, 520, 601, 7}) {
        int next = 1;
        for (int k = 0; k < 5; ++k) {
            const TileSpan span = tileSpan(side, k);
            if (span.last < span.first)
                continue;
            EXPECT_EQ(span.first, next) << side << " tile " << k;
            next = span.last + 1;
        }
        EXPECT_EQ(next, side - 1) << side;
    }
    EXPECT_EQ(tileSpan(250, 1).first, 51);
    EXPECT_EQ(tileSpan(250, 1).last, 100);
    EXPECT_EQ(tileSpan(250, 4).last, 248);
}

TEST_F(TraceEngineTest, StraightRunIsOneLineAndTheJumpBackWritesTheTurningPoint)
{
    block(60, 90, 100, 100);
    // 30 steps right are one run: the turning point at column 90 is written when
    // the jump left over the cut row lands back on the still uncut start pixel.
    EXPECT_EQ(outline(), linesOf({"(3rinkaku-1)", "G00 X3.071 Y1.167", "G01 Z-0.25 F200", "G01 X3.071 Y1.167",
                                  "G01 X1.643 Y1.167", "G01 X3.071 Y1.167", "G00 Z1.0 F1000"}));
}

TEST_F(TraceEngineTest, ClosedContourEndsOnItsStart)
{
    // A one-pixel ring: the trace goes round and steps back onto S.
    for (int x = 100; x <= 110; ++x) {
        carve(x, 100);
        carve(x, 110);
    }
    for (int y = 100; y <= 110; ++y) {
        carve(100, y);
        carve(110, y);
    }
    const QStringList lines = outline();
    ASSERT_GE(lines.size(), 5);
    QString start = lines.at(1);
    EXPECT_EQ(lines.at(3), start.replace(QStringLiteral("G00"), QStringLiteral("G01")));
    EXPECT_EQ(lines.at(lines.size() - 2), lines.at(3));
    EXPECT_EQ(lines.count(QStringLiteral("(3rinkaku-1)")), 1);
}

TEST_F(TraceEngineTest, DiameterZeroWritesOnlyZeros)
{
    settings.diameterText = QStringLiteral("0");
    block(100, 105, 100, 102);
    const QStringList lines = outline();
    for (const QString &l : lines) {
        if (l.startsWith(QLatin1String("G0")) && l.contains(QLatin1Char('X'))) {
            EXPECT_EQ(l.mid(4), QStringLiteral("X0.0 Y0.0")) << l.toStdString();
        }
    }
    // The cut lines of the block's rim as at any diameter: S, a line at each
    // change of code, the closing line back at S.
    EXPECT_EQ(lines.count(QStringLiteral("G01 X0.0 Y0.0")), 6);
}

// A run that ends on the centre column or row of an odd side ends at the
// coordinate 0, and it is still closed; the pass's later traces still get
// their cut line at S. The same shapes one pixel up and left on an even side,
// whose pixel centres are never 0, for comparison. Default settings: the
// diameter 10 over H - 40 pixels, the angle 0 (X' = -X, Y' = -Y as texts).
TEST_F(TraceEngineTest, RunsEndingOnTheCentreLineAreClosedOnOddAndEvenSides)
{
    struct Case {
        int side;
        std::vector<std::pair<int, int>> pixels;
        std::vector<const char *> lines;
    };
    const Case cases[] = {
        // Down the column x = 100 to the centre row 125 (Y 0): the run's end
        // is the closing line. s = 10 / 211; X = -25 s, Y from -2 s to 0.
        {251, {{100, 123}, {100, 124}, {100, 125}},
         {"(3rinkaku-1)", "G00 X1.185 Y0.095", "G01 Z-0.25 F200", "G01 X1.185 Y0.095", "G01 X1.185 Y0.0",
          "G00 Z1.0 F1000"}},
        // s = 10 / 210; X = -24.5 s, Y from -2.5 s to -0.5 s.
        {250, {{100, 122}, {100, 123}, {100, 124}},
         {"(3rinkaku-1)", "G00 X1.167 Y0.119", "G01 Z-0.25 F200", "G01 X1.167 Y0.119", "G01 X1.167 Y0.024",
          "G00 Z1.0 F1000"}},
        // Right from the centre column to x = 127 and back by a jump onto S
        // (X 0): the closing line at S; then a lone pixel (150, 150) after
        // the pass's first step gets its cut line at S.
        {251, {{125, 100}, {126, 100}, {127, 100}, {150, 150}},
         {"(3rinkaku-1)", "G00 X0.0 Y1.185", "G01 Z-0.25 F200", "G01 X0.0 Y1.185", "G01 X-0.095 Y1.185",
          "G01 X0.0 Y1.185", "G00 Z1.0 F1000", "(3rinkaku-1)", "G00 X-1.185 Y-1.185", "G01 Z-0.25 F200",
          "G01 X-1.185 Y-1.185", "G00 Z1.0 F1000"}},
        // X from -0.5 s to 1.5 s; the lone pixel at X = Y = 25.5 s.
        {250, {{124, 100}, {125, 100}, {126, 100}, {150, 150}},
         {"(3rinkaku-1)", "G00 X0.024 Y1.167", "G01 Z-0.25 F200", "G01 X0.024 Y1.167", "G01 X-0.071 Y1.167",
          "G01 X0.024 Y1.167", "G00 Z1.0 F1000", "(3rinkaku-1)", "G00 X-1.214 Y-1.214", "G01 Z-0.25 F200",
          "G01 X-1.214 Y-1.214", "G00 Z1.0 F1000"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " from (" << c.pixels.front().first << ", "
                                        << c.pixels.front().second << ")");
        side(c.side);
        s.BmpAryHori.fill(0);
        for (const auto &[x, y] : c.pixels)
            carve(x, y);
        QStringList expected;
        for (const char *l : c.lines)
            expected << QString::fromLatin1(l);
        EXPECT_EQ(outline(), expected);
    }
}

TEST_F(TraceEngineTest, TraceLeavesItsTileAndIsNotStartedTwice)
{
    block(40, 200, 120, 120); // crosses four tiles
    const QStringList lines = outline();
    EXPECT_EQ(lines.count(QStringLiteral("(3rinkaku-1)")), 1);
}

TEST_F(TraceEngineTest, LookAheadsStayInsideTheRaster)
{
    // Targets up to the second row and column from every edge.
    side(30);
    block(1, 28, 1, 28);
    settings.outlineDepth = settings.mainDepth = QStringLiteral("0.4");
    EXPECT_FALSE(main().isEmpty());
    EXPECT_FALSE(outline().isEmpty());
    // A raster wider than the planes is engraved as far as the planes reach.
    side(700);
    s.BmpAryHori.fill(1);
    EXPECT_TRUE(outline().isEmpty()); // rows and columns 1..599 are all inner pixels
    settings.outlineDepth = settings.mainDepth = QStringLiteral("0.4");
    EXPECT_FALSE(main().isEmpty());
    s.BmpAryHori.fill(0);
    side(3);
    block(0, 2, 0, 2);
    EXPECT_TRUE(outline().isEmpty()); // the single inner pixel is not a boundary
    EXPECT_EQ(main().size(), 4);      // one isolated trace
}
