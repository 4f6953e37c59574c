// The trace passes against a plain, literal transcription of the trace rules
// (every look-ahead counted afresh, the return path kept line by line, every
// pixel of every tile scanned) on random carve maps.
#include "tests/engraving/CarveFixture.h"
#include "engraving/NcGeometry.h"
#include "engraving/TraceEngine.h"
#include "tests/engraving/WrittenText.h"

#include <random>

using namespace velisto;
using namespace velisto::engraving;
using namespace velisto::engraving::test;

namespace {

// A literal model of both trace passes. R_ holds the pixels still to be cut, and T_ the pass's
// targets. run scans tiles and traces from each remaining pixel. Each trace appends its program
// lines to Nccode and keeps the points it passed in nccode3 for the optional return path.
class ReferenceTracer {
public:
    ReferenceTracer(const Plane &carve, int W, int H, bool mainPass, const NcSettings &settings)
        : W_(W), H_(H), main_(mainPass), settings_(settings),
          g_(readGeometry(settings, W, H)), R_(std::size_t(W) * H, 0), T_(std::size_t(W) * H, 0)
    {
        // With equal depths, the main pass takes every interior carve pixel, boundary or not. The
        // outline pass takes boundary pixels whatever the depths.
        const bool equalDepths = settings.outlineDepth == settings.mainDepth;
        // The first and last rows and columns are never targets, so every look-ahead from a target
        // stays within one pixel of the raster.
        for (int y = 1; y <= H - 2; ++y)
            for (int x = 1; x <= W - 2; ++x) {
                if (carve(x, y) != 1)
                    continue;
                // A pixel is on the boundary when any of its eight neighbours is 0, for example a
                // carve pixel with an empty pixel diagonally above it.
                bool boundary = false;
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy)
                        if ((dx || dy) && carve(x + dx, y + dy) == 0)
                            boundary = true;
                const bool target = main_ ? (!boundary || equalDepths) : boundary;
                if (target)
                    R_[idx(x, y)] = T_[idx(x, y)] = 1;
            }
    }

    // memos is taken by value: memos_ points at this copy only while run executes, and the filled
    // copy is returned.
    NcMemos run(NcMemos memos)
    {
        memos_ = &memos;
        const int order[5] = {0, 1, 2, 3, 4};
        for (int r = 0; r < 5; ++r)
            for (int i = 0; i < 5; ++i) {
                // Tile rows go top to bottom, and tile columns snake. Even rows go 0..4 and odd
                // rows go 4..0, so r = 1 visits c = 4, 3, 2, 1, 0.
                const int c = r % 2 ? order[4 - i] : order[i];
                const TileSpan rows = tileSpan(H_, r), cols = tileSpan(W_, c);
                // R is read at scan time, so pixels already cut by an earlier trace in this pass
                // are skipped.
                for (int y = rows.first; y <= rows.last; ++y)
                    for (int x = cols.first; x <= cols.last; ++x)
                        if (R(x, y) == 1)
                            trace(x, y);
            }
        return memos;
    }

private:
    std::size_t idx(int x, int y) const { return std::size_t(y) * W_ + x; }
    // Reads outside the raster give 0, so no step test can move off it.
    int R(int x, int y) const { return x < 0 || y < 0 || x >= W_ || y >= H_ ? 0 : R_[idx(x, y)]; }
    int T(int x, int y) const { return x < 0 || y < 0 || x >= W_ || y >= H_ ? 0 : T_[idx(x, y)]; }

    // The turned texts: X' = cs X - sn Y, Y' = sn X + cs Y, in extended precision.
    QString texts(double X, double Y) const
    {
        // The products are formed in long double and only the results are narrowed to double
        // before writing.
        const long double x = X, y = Y;
        return QStringLiteral("X") + writtenText(static_cast<double>(g_.cs * x - g_.sn * y)) + QStringLiteral(" Y") +
               writtenText(static_cast<double>(g_.sn * x + g_.cs * y));
    }

    // The step tests; each returns the direction code or "" and moves (x, y).
    QString forwardX(int &x, int y) { return R(x + 1, y) == 1 ? (++x, QStringLiteral("XF")) : QString(); }
    QString backwardX(int &x, int y) { return R(x - 1, y) == 1 ? (--x, QStringLiteral("XR")) : QString(); }
    QString forwardY(int x, int &y) { return R(x, y + 1) == 1 ? (++y, QStringLiteral("YF")) : QString(); }
    QString backwardY(int x, int &y) { return R(x, y - 1) == 1 ? (--y, QStringLiteral("YR")) : QString(); }
    // Crosses a gap of target pixels already cut (T 1, R 0). The gap must be at least one pixel
    // wide and the pixel after it must remain. For example, x+1 cut and x+2 remaining gives n = 2,
    // and x moves by 2.
    QString jump(int &x, int y, int dir)
    {
        int n = 1;
        while (T(x + dir * n, y) == 1 && R(x + dir * n, y) == 0)
            ++n;
        // n > 1 rules out a plain neighbour; forwardX and backwardX handle that case.
        if (n > 1 && R(x + dir * n, y) == 1) {
            x += dir * n;
            return dir > 0 ? QStringLiteral("XF") : QStringLiteral("XR");
        }
        return {};
    }
    // Walks along cut target pixels in the row and stops at the first one whose pixel below
    // remains. Only x moves; the next step can then go down with forwardY.
    QString slide(int &x, int y, int dir)
    {
        for (int n = 1; T(x + dir * n, y) == 1 && R(x + dir * n, y) == 0; ++n)
            if (R(x + dir * n, y + 1) == 1) {
                x += dir * n;
                return dir > 0 ? QStringLiteral("XF") : QStringLiteral("XR");
            }
        return {};
    }
    // nR and nL are one more than the remaining run on each side. For 3 remaining to the right and
    // 1 to the left, nR = 4 and nL = 2, so the trace steps left and the shorter side is taken
    // first.
    QString shorterSide(int &x, int y)
    {
        int nR = 1, nL = 1;
        while (R(x + nR, y) == 1)
            ++nR;
        while (R(x - nL, y) == 1)
            ++nL;
        if (nR > nL && R(x - 1, y) == 1) {
            --x;
            return QStringLiteral("XR");
        }
        return {};
    }

    // The first test that succeeds gives the step, and a test moves (x, y) only when it succeeds.
    // The main pass prefers the shorter side and runs along X before going down. The outline pass
    // tries both forward steps before either backward one.
    QString step(int &x, int &y)
    {
        QString d;
        if (main_) {
            if (!(d = shorterSide(x, y)).isEmpty() || !(d = forwardX(x, y)).isEmpty() ||
                !(d = backwardX(x, y)).isEmpty() || !(d = jump(x, y, 1)).isEmpty() ||
                !(d = jump(x, y, -1)).isEmpty() || !(d = forwardY(x, y)).isEmpty() ||
                !(d = slide(x, y, 1)).isEmpty() || !(d = slide(x, y, -1)).isEmpty() ||
                !(d = backwardY(x, y)).isEmpty())
                return d;
            return {};
        }
        if (!(d = forwardX(x, y)).isEmpty() || !(d = forwardY(x, y)).isEmpty() || !(d = backwardX(x, y)).isEmpty() ||
            !(d = backwardY(x, y)).isEmpty() || !(d = jump(x, y, 1)).isEmpty() || !(d = jump(x, y, -1)).isEmpty() ||
            !(d = slide(x, y, 1)).isEmpty() || !(d = slide(x, y, -1)).isEmpty())
            return d;
        return {};
    }

    // Writes the point reached by the run just ended. Its axis takes pending_, and the other
    // coordinate keeps its value. An empty last changes neither, so the current point is written
    // again.
    void newRun(const QString &last)
    {
        if (last.startsWith(QLatin1Char('X')))
            cx_ = pending_;
        else if (last.startsWith(QLatin1Char('Y')))
            cy_ = pending_;
        const QString t = texts(cx_, cy_);
        memos_->Nccode << QStringLiteral("G01 ") + t;
        // nccode3 gets the previous point, not the one just written, so it trails Nccode by one
        // point.
        memos_->nccode3 << QStringLiteral("G01 ") + written_;
        written_ = t;
    }

    // Emits the pass header, a rapid move to the start, and the plunge. It then follows step until
    // no test succeeds.
    void trace(int x0, int y0)
    {
        LineText &out = memos_->Nccode;
        out << (main_ ? QStringLiteral("(1honbori-1)") : QStringLiteral("(3rinkaku-1)"));
        cx_ = unturnedX(g_, x0);
        cy_ = unturnedY(g_, y0);
        written_ = texts(cx_, cy_);
        out << QStringLiteral("G00 ") + written_;
        // Clearing nccode3 makes each trace's return path hold only its own points.
        memos_->nccode3.clear();
        out << QStringLiteral("G01 Z-") + (main_ ? settings_.mainDepth : settings_.outlineDepth) + QStringLiteral(" F") +
                   (main_ ? settings_.mainFeed : settings_.outlineFeed);
        QString last;
        int x = x0, y = y0;
        for (;;) {
            const QString d = step(x, y);
            if (d.isEmpty())
                break;
            // Each pixel reached is cleared, so later steps and the tile scan do not visit it
            // again.
            R_[idx(x, y)] = 0;
            // u is the unturned coordinate along the step's axis: X for XF/XR, Y for YF/YR.
            const double u = d.startsWith(QLatin1Char('X')) ? unturnedX(g_, x) : unturnedY(g_, y);
            runPending_ = true;
            // A step in the same direction only moves the run's end, and no line is written until
            // the direction changes.
            if (d == last) {
                pending_ = u;
                continue;
            }
            // On a trace's first step, last is empty, so the start point is written as a G01 and
            // becomes nccode3's first entry.
            newRun(last);
            pending_ = u;
            last = d;
        }
        // runPending_ stays true once any trace in this pass has stepped. A later trace that takes
        // no step therefore still writes its start point here.
        if (runPending_) {
            newRun(last);
            last.clear();
        }
        const LineText &back = memos_->nccode3;
        // The return path starts from the last point kept, at programFeed, then replays the
        // earlier points newest first.
        if (settings_.roundTrip && !back.isEmpty()) {
            out << (main_ ? QStringLiteral("(2honbori-2)") : QStringLiteral("(4rinkaku-2)"));
            out << back.last() + QStringLiteral(" F") + settings_.programFeed;
            for (qsizetype i = back.size() - 2; i >= 0; --i)
                out << back[i];
        }
        // Every trace ends with the same retract, round trip or not.
        out << QStringLiteral("G00 Z1.0 F1000");
    }

    int W_, H_;
    bool main_;
    NcSettings settings_;
    Geometry g_;
    // T_ is fixed after construction, while R_ loses pixels as they are cut.
    std::vector<std::uint8_t> R_, T_;
    NcMemos *memos_ = nullptr;
    // pending_ is the unwritten end of the current run. cx_ and cy_ are the last written point in
    // unturned coordinates.
    double pending_ = 0, cx_ = 0, cy_ = 0;
    bool runPending_ = false; // from the pass's first step on
    // written_ is the text of the last written point; newRun appends it to nccode3 before
    // replacing it.
    QString written_;
};

using TraceReference = CarveFixture;

} // namespace

namespace {
// Both passes of the carve map against the reference; the lines compared.
int compareBothPasses(DesignState &s, int side, const NcSettings &settings)
{
    NcMemos start;
    // The seeded "kept" entry shows whether a pass with no trace leaves nccode3 untouched, as the
    // reference does.
    start.nccode3 = QStringList{QStringLiteral("kept")};
    int compared = 0;
    for (bool mainPass : {true, false}) {
        SCOPED_TRACE(testing::Message() << "side " << side << (mainPass ? " main" : " outline"));
        const NcMemos expected = ReferenceTracer(s.BmpAryHori, side, side, mainPass, settings).run(start);
        NcMemos memos = start;
        if (mainPass)
            HonBori2(s, settings, memos);
        else
            rinkakuHori(s, settings, memos);
        // After a size mismatch, the common prefix is still compared line by line.
        EXPECT_EQ(memos.Nccode.size(), expected.Nccode.size());
        for (qsizetype i = 0; i < std::min(expected.Nccode.size(), memos.Nccode.size()); ++i)
            EXPECT_EQ(memos.Nccode[i], expected.Nccode[i]) << "line " << i + 1;
        EXPECT_EQ(memos.nccode3, expected.nccode3);
        compared += int(expected.Nccode.size());
    }
    return compared;
}
} // namespace

// Sides below and around 16 pixels: runs and walks that reach the first and
// last columns, a row shorter than one 16-pixel block.
TEST_F(TraceReference, SmallRastersMatchTheLiteralRules)
{
    // A fixed seed makes every failing map reproducible.
    std::mt19937 random(5);
    int compared = 0;
    for (int side_ = 3; side_ <= 34; ++side_) {
        side(side_);
        s.BmpAryHori.fill(0);
        std::bernoulli_distribution dense(0.7);
        for (int x = 0; x < side_; ++x)
            for (int y = 0; y < side_; ++y)
                if (dense(random))
                    carve(x, y);
        // A full row and a full column, edge to edge.
        block(0, side_ - 1, side_ / 2, side_ / 2);
        block(side_ - 2, side_ - 2, 0, side_ - 1);
        settings = NcSettings{};
        // Round trips alternate with the side, and the angle cycles through the first eight items.
        settings.roundTrip = side_ % 2 == 0;
        settings.angle = angleItems().items.at(side_ % 8);
        compared += compareBothPasses(s, side_, settings);
    }
    // The floor checks that the random maps produced programs, not just empty passes.
    EXPECT_GT(compared, 500);
}

// A column whose X' text changes along it: at a diameter of 1.05 on the 250
// raster the centre column's X is 0.0025 mm, a tie, and the turn's tiny
// -sn Y term decides it, one way above the centre row and the other below.
TEST_F(TraceReference, AColumnWhoseTextChangesFromRowToRow)
{
    side(250);
    s.BmpAryHori.fill(0);
    block(125, 125, 20, 230); // the centre column, across the centre row
    block(60, 190, 124, 126);
    settings.diameterText = QStringLiteral("1.05");
    // The two angles turn the tie with opposite signs, so each expects the other pair of
    // roundings.
    for (const char *angle : {"0", "180"}) {
        settings.angle = QString::fromLatin1(angle);
        compareBothPasses(s, 250, settings);
        NcMemos memos;
        rinkakuHori(s, settings, memos);
        const QString lines = memos.Nccode.lines().join(QLatin1Char('\n'));
        const bool zeroDegrees = settings.angle == QStringLiteral("0");
        // Both roundings of the tie appear in the program.
        EXPECT_TRUE(lines.contains(zeroDegrees ? QStringLiteral("X-0.002 Y") : QStringLiteral("X0.002 Y"))) << angle;
        EXPECT_TRUE(lines.contains(zeroDegrees ? QStringLiteral("X-0.003 Y") : QStringLiteral("X0.003 Y"))) << angle;
    }
}

TEST_F(TraceReference, BothPassesMatchTheLiteralRulesOnRandomMaps)
{
    std::mt19937 random(20261216);
    const int sides[] = {48, 96, 250}; // the scale needs H > 40
    int compared = 0;
    for (int round = 0; round < 24; ++round) {
        const int side_ = sides[round % 3];
        side(side_);
        s.BmpAryHori.fill(0);
        // Blobs of random rectangles and single pixels, some touching the edges.
        std::uniform_int_distribution<int> pos(0, side_ - 1), len(1, std::max(2, side_ / 6));
        // Between 4 and 12 blobs, and as many holes below.
        const int blobs = 4 + round % 9;
        for (int b = 0; b < blobs; ++b) {
            const int x0 = pos(random), y0 = pos(random), w = len(random), h = len(random);
            for (int x = x0; x < std::min(side_, x0 + w); ++x)
                for (int y = y0; y < std::min(side_, y0 + h); ++y)
                    carve(x, y);
        }
        // side_ stray pixels are set; some may land in blobs or be undone by the holes.
        for (int p = 0; p < side_; ++p)
            s.BmpAryHori.set(pos(random), pos(random), 1);
        for (int b = 0; b < blobs; ++b) // holes
            s.BmpAryHori.set(pos(random), pos(random), 0);

        settings = NcSettings{};
        settings.roundTrip = round % 2 == 1;
        settings.mirror = round % 4 >= 2;
        settings.angle = angleItems().items.at(round % 8);
        // Every fifth round uses equal depths, so the main pass also cuts boundary pixels.
        if (round % 5 == 0)
            settings.outlineDepth = settings.mainDepth = QStringLiteral("0.4");
        // Rounds 3, 10 and 17 use a diameter of 0.
        if (round % 7 == 3)
            settings.diameterText = QStringLiteral("0");

        NcMemos start;
        start.nccode3 = QStringList{QStringLiteral("kept")};
        for (bool mainPass : {true, false}) {
            SCOPED_TRACE(testing::Message() << "round " << round << (mainPass ? " main" : " outline"));
            const NcMemos expected = ReferenceTracer(s.BmpAryHori, side_, side_, mainPass, settings).run(start);
            memos = start;
            if (mainPass)
                HonBori2(s, settings, memos);
            else
                rinkakuHori(s, settings, memos);
            // ASSERT ends the test at the first differing line, keeping the report to one round.
            ASSERT_EQ(memos.Nccode.size(), expected.Nccode.size());
            for (qsizetype i = 0; i < expected.Nccode.size(); ++i)
                ASSERT_EQ(memos.Nccode[i], expected.Nccode[i]) << "line " << i + 1;
            EXPECT_EQ(memos.nccode3, expected.nccode3);
            compared += int(expected.Nccode.size());
        }
    }
    EXPECT_GT(compared, 2000);
}
