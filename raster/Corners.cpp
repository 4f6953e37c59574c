#include "raster/Corners.h"

#include "raster/Bitmap.h"
#include "raster/Rounding.h"

#include <algorithm>
#include <vector>

namespace velisto {

namespace {

struct CornerRect {
    int xL, xR, yT, yB;
};

// Where the ink crosses the rectangle's edges: on each edge the first ink
// position and the first position after it without ink; -1 is none. The
// second is looked for only when the first is above 0.
struct EdgeScans {
    int L1, L2, R1, R2, T1, T2, B1, B2;
};

template <typename Ink>
void scanEdge(int from, int to, Ink ink, int &first, int &second)
{
    first = second = -1;
    for (int p = from; p <= to; ++p)
        if (ink(p)) {
            first = p;
            break;
        }
    if (first > 0)
        for (int p = first + 1; p <= to; ++p)
            if (!ink(p)) {
                second = p;
                break;
            }
}

EdgeScans scanEdges(const Plane &ink, const CornerRect &r)
{
    EdgeScans e{};
    scanEdge(r.yT, r.yB, [&](int y) { return ink(r.xL, y) == 1; }, e.L1, e.L2);
    scanEdge(r.yT, r.yB, [&](int y) { return ink(r.xR, y) == 1; }, e.R1, e.R2);
    scanEdge(r.xL, r.xR, [&](int x) { return ink(x, r.yT) == 1; }, e.T1, e.T2);
    scanEdge(r.xL, r.xR, [&](int x) { return ink(x, r.yB) == 1; }, e.B1, e.B2);
    return e;
}

// The rectangle of two clicked pixels; nothing when either lies outside the raster.
bool cornerRect(const DesignState &s, int x1, int y1, int x2, int y2, CornerRect &r)
{
    const int w = std::min(s.bmp1.width(), kPlaneSide), h = std::min(s.bmp1.height(), kPlaneSide);
    for (const auto &[x, y] : {std::pair{x1, y1}, std::pair{x2, y2}})
        if (x < 0 || y < 0 || x >= w || y >= h)
            return false;
    r = {std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2)};
    return true;
}

// The result map over the rectangle: 1 = ink.
class ResultMap {
public:
    explicit ResultMap(const CornerRect &r)
        : r_(r), cols_(r.xR - r.xL + 1), cells_(std::size_t(cols_) * (r.yB - r.yT + 1), 0)
    {
    }
    // Rows r0..r1 x columns c0..c1, both ends included, within the rectangle.
    void fill(int r0, int r1, int c0, int c1)
    {
        for (int y = std::max(r0, r_.yT); y <= std::min(r1, r_.yB); ++y)
            for (int x = std::max(c0, r_.xL); x <= std::min(c1, r_.xR); ++x)
                set(x, y);
    }
    void set(int x, int y) { cells_[std::size_t(y - r_.yT) * cols_ + (x - r_.xL)] = 1; }
    bool at(int x, int y) const { return cells_[std::size_t(y - r_.yT) * cols_ + (x - r_.xL)] != 0; }

private:
    CornerRect r_;
    int cols_;
    std::vector<std::uint8_t> cells_;
};

// Every pixel of the rectangle repainted: ink where the map holds 1, empty
// elsewhere, with the frame and blank marks. Nothing outside it changes.
void writeResult(DesignState &s, const CornerRect &r, const ResultMap &m)
{
    for (int y = r.yT; y <= r.yB; ++y) {
        colour::Word *row = rowWords(s.bmp1, y);
        for (int x = r.xL; x <= r.xR; ++x)
            row[x] = colour::encodeCells(m.at(x, y) ? 1 : 0, s.BmpAryWaku(x, y), s.BmpAryInzai(x, y));
    }
}

} // namespace

bool kadomaru(DesignState &s, int x1, int y1, int x2, int y2, const CornerNotice &notice)
{
    CornerRect r{};
    if (!cornerRect(s, x1, y1, x2, y2, r))
        return false;
    const auto [xL, xR, yT, yB] = r;
    EdgeScans e = scanEdges(s.BmpAry1, r);
    auto &[L1, L2, R1, R2, T1, T2, B1, B2] = e;

    // An edge whose ink begins at its left or top end counts from where that
    // ink ends; an edge that is ink from end to end counts as 0 and 0.
    const auto moveStart = [](int &first, int &second, int start) {
        if (first == start && second > 0) {
            first = second;
            second = 0;
        }
    };
    const auto wholeEdge = [](int &first, int &second, int start) {
        if (first == start && second < 0) {
            first = 0;
            second = 0;
        }
    };
    moveStart(T1, T2, xL);
    moveStart(B1, B2, xL);
    moveStart(L1, L2, yT);
    moveStart(R1, R2, yT);
    wholeEdge(T1, T2, xL);
    wholeEdge(B1, B2, xL);
    wholeEdge(L1, L2, yT);
    wholeEdge(R1, R2, yT);

    // Centre, outer and inner radii; the last matching rule decides.
    int cX = xL, cY = yT, Ox = 0, Oy = 0, Ix = 0, Iy = 0;
    const auto take = [&](int x, int y, int ox, int oy, int ix, int iy) {
        cX = x;
        cY = y;
        Ox = ox;
        Oy = oy;
        Ix = ix;
        Iy = iy;
    };
    // Stroke ends through one edge: half-ellipses.
    if (T2 > 0 && B1 < 0 && L1 < 0 && R1 < 0) {
        const int c = roundInt((T1 + T2) / 2.0);
        take(c, yT, T1 - c, yB - yT, 0, 0);
    }
    if (B2 > 0 && T1 < 0 && L1 < 0 && R1 < 0) {
        const int c = roundInt((B1 + B2) / 2.0);
        take(c, yB, B1 - c, yT - yB, 0, 0);
    }
    if (L2 > 0 && B1 < 0 && T1 < 0 && R1 < 0) {
        const int c = roundInt((L1 + L2) / 2.0);
        take(xL, c, xR - xL, L1 - c, 0, 0);
    }
    if (R2 > 0 && B1 < 0 && T1 < 0 && L1 < 0) {
        const int c = roundInt((R1 + R2) / 2.0);
        take(xR, c, xL - xR, R1 - c, 0, 0);
    }
    // Inner corners: quarter-elliptic hollows.
    if (T1 > 0 && L1 > 0 && B1 == 0 && R1 == 0) {
        take(xL, yT, 0, 0, T1 - xL, L1 - yT);
        if (notice) {
            notice(QStringLiteral("ra2:") + QString::number(Ix));
            notice(QStringLiteral("rb2:") + QString::number(Iy));
        }
    }
    if (T1 > 0 && R1 > 0 && B1 == 0 && L1 == 0)
        take(xR, yT, 0, 0, T1 - xR, R1 - yT);
    if (B1 > 0 && L1 > 0 && T1 == 0 && R1 == 0)
        take(xL, yB, 0, 0, B1 - xL, L1 - yB);
    if (B1 > 0 && R1 > 0 && T1 == 0 && L1 == 0)
        take(xR, yB, 0, 0, B1 - xR, R1 - yB);
    // Outer corners: quarter ellipses.
    if (T1 > 0 && L1 > 0 && B1 < 0 && R1 < 0)
        take(xL, yT, T1 - xL, L1 - yT, 0, 0);
    if (T1 > 0 && R1 > 0 && B1 < 0 && L1 < 0)
        take(xR, yT, T1 - xR, R1 - yT, 0, 0);
    if (B1 > 0 && L1 > 0 && T1 < 0 && R1 < 0)
        take(xL, yB, B1 - xL, L1 - yB, 0, 0);
    if (B1 > 0 && R1 > 0 && T1 < 0 && L1 < 0)
        take(xR, yB, B1 - xR, R1 - yB, 0, 0);
    // Bent strokes: quarter-elliptic rings.
    if (T2 > 0 && B2 < 0 && L2 > 0 && R2 < 0)
        take(xL, yT, T2 - xL, L2 - yT, T1 - xL, L1 - yT);
    if (T2 > 0 && B2 < 0 && L2 < 0 && R2 > 0)
        take(xR, yT, T1 - xR, R2 - yT, T2 - xR, R1 - yT);
    if (T2 < 0 && B2 > 0 && L2 > 0 && R2 < 0)
        take(xL, yB, B2 - xL, L1 - yB, B1 - xL, L2 - yB);
    if (T2 < 0 && B2 > 0 && L2 < 0 && R2 > 0)
        take(xR, yB, B1 - xR, R1 - yB, B2 - xR, R2 - yB);

    ResultMap m(r);
    const bool innerOnly = Ox == 0 && Ix != 0 && Iy != 0;
    const bool outerOnly = Ix == 0 && Ox != 0 && Oy != 0;
    const bool ring = Ox != 0 && Oy != 0 && Ix != 0 && Iy != 0;
    const auto ellipse = [](double dx, double dy, int rx, int ry) {
        const double v = dy * dy / double(ry * ry) + dx * dx / double(rx * rx);
        return v;
    };
    if (innerOnly || outerOnly || ring)
        for (int y = yT; y <= yB; ++y)
            for (int x = xL; x <= xR; ++x) {
                const double dx = x - cX + 0.5, dy = y - cY + 0.5;
                const bool inOuter = (innerOnly) || ellipse(dx, dy, Ox, Oy) <= 1;
                const bool outInner = (outerOnly) || ellipse(dx, dy, Ix, Iy) > 1;
                if (inOuter && outInner)
                    m.set(x, y);
            }
    writeResult(s, r, m);
    return true;
}

bool tyokkaku(DesignState &s, int x1, int y1, int x2, int y2)
{
    CornerRect r{};
    if (!cornerRect(s, x1, y1, x2, y2, r))
        return false;
    const auto [xL, xR, yT, yB] = r;
    const auto [L1, L2, R1, R2, T1, T2, B1, B2] = scanEdges(s.BmpAry1, r);

    // The first and the last ink pixel of the rectangle in reading order.
    int Y0 = -1, Y1 = -1, X0 = -1, X1 = -1;
    for (int y = yT; y <= yB; ++y)
        for (int x = xL; x <= xR; ++x)
            if (s.BmpAry1(x, y) == 1) {
                if (Y0 < 0) {
                    Y0 = y;
                    X0 = x;
                }
                Y1 = y;
                X1 = x;
            }

    // Every matching rule adds its bands (rows r0..r1 x columns c0..c1).
    ResultMap m(r);
    if (T2 > 0 && B2 > 0) { // through top and bottom: a vertical band
        m.fill(yT, yB, T1, T2 - 1);
        if (L2 > 0 && R2 < 0)
            m.fill(L1, L2 - 1, xL, T1);
        if (L2 < 0 && R2 > 0)
            m.fill(R1, R2 - 1, B1, xR);
    }
    if (L2 > 0 && R2 > 0) { // through left and right: a horizontal band
        m.fill(L1, L2 - 1, xL, xR);
        if (T2 > 0 && B2 < 0)
            m.fill(yT, L1, T1, T2 - 1);
        if (T2 < 0 && B2 > 0)
            m.fill(L2, yB, B1, B2 - 1);
    }
    // Through two neighbouring edges: two bands at a right angle.
    if (T2 > 0 && L2 > 0) {
        m.fill(yT, L1 - 1, T1, T2 - 1);
        m.fill(L1, L2 - 1, xL, T2 - 1);
    }
    if (T2 > 0 && R2 > 0 && L2 < 0) {
        m.fill(yT, R1 - 1, T1, T2 - 1);
        m.fill(R1, R2 - 1, T1, xR);
    }
    if (B2 > 0 && L2 > 0 && T2 < 0) {
        m.fill(L1, L2 - 1, xL, B2 - 1);
        m.fill(L2, yB, B1, B2 - 1);
    }
    if (B2 > 0 && R2 > 0 && T2 < 0 && L2 < 0) {
        m.fill(R1, R2 - 1, B1, xR);
        m.fill(R2, yB, B1, B2 - 1);
    }
    // Stroke ends through a single edge: a band of the crossing's width.
    if (B2 > 0 && T2 < 0 && L2 < 0 && R2 < 0)
        m.fill(Y0, yB, B1, B2 - 1);
    if (T2 > 0 && B2 < 0 && L2 < 0 && R2 < 0)
        m.fill(yT, Y1, T1, T2 - 1);
    if (R2 > 0 && T2 < 0 && B2 < 0 && L2 < 0)
        m.fill(R1, R2 - 1, X0, xR);
    if (L2 > 0 && T2 < 0 && R2 < 0 && B2 < 0 && L1 > yT)
        m.fill(L1, L2 - 1, xL, X1);
    if (L2 > 0 && T2 < 0 && R2 < 0 && B2 < 0 && L1 == yT)
        m.fill(yT, L2 - 1, xL, xR);
    // Strokes along a whole edge.
    if (B1 == xL && B2 < 0 && L1 > 0) {
        m.fill(L1, yB, xL, xR);
        if (T2 > 0)
            m.fill(yT, L1, T1, T2 - 1);
    }
    if (T1 == xL && T2 < 0 && L1 > 0)
        m.fill(yT, L2 - 1, xL, xR);
    if (R1 == yT && R2 < 0 && T1 > 0) {
        m.fill(yT, yB, T1, xR);
        if (L2 > 0)
            m.fill(L1, L2 - 1, xL, xR);
    }
    if (L1 == yT && L2 < 0 && T1 > 0) {
        m.fill(yT, yB, xL, T1);
        if (R2 > 0)
            m.fill(R1, R2 - 1, xL, xR);
    }
    if (B1 > 0 && B2 < 0 && R1 > 0 && R2 < 0 && T1 < 0 && L1 < 0)
        m.fill(R1, yB, B1, xR);
    writeResult(s, r, m);
    return true;
}

} // namespace velisto
