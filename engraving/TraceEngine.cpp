#include "TraceEngine.h"

#include <cmath>
#include <cstring>

namespace velisto::engraving {

TraceMaps::TraceMaps(int W, int H)
    : W_(W > 0 ? W : 0), H_(H > 0 ? H : 0), remaining_(std::size_t(W_) * H_, 0), target_(std::size_t(W_) * H_, 0)
{
}

TileSpan tileSpan(int side, int k)
{
    const long double step = static_cast<long double>(side) / 5;
    const int first = int(std::llrint(step * k)) + 1;
    const int last = std::min(int(std::llrint(step * (k + 1))), side - 2);
    return {first, last};
}

namespace {

enum class Dir : std::uint8_t { None, XF, XR, YF, YR };

constexpr bool isXAxis(Dir d) { return d == Dir::XF || d == Dir::XR; }
constexpr bool isYAxis(Dir d) { return d == Dir::YF || d == Dir::YR; }

class Engine {
public:
    Engine(TraceMaps &maps, const Geometry &g, const PassStyle &style, const RoundTrip &roundTrip, NcMemos &memos)
        : maps_(maps), g_(g), style_(style), roundTrip_(roundTrip), memos_(memos), W_(maps.width()),
          H_(maps.height())
    {
        colX_.resize(std::size_t(W_));
        rowY_.resize(std::size_t(H_));
        for (int x = 0; x < W_; ++x)
            colX_[x] = unturnedX(g_, x);
        for (int y = 0; y < H_; ++y)
            rowY_[y] = unturnedY(g_, y);
        plunge_ = QStringLiteral("G01 Z-") + style_.depth + QStringLiteral(" F") + style_.feed;
        retract_ = QStringLiteral("G00 Z1.0 F1000");
        returnFeedSuffix_ = QStringLiteral(" F") + roundTrip_.feed;
    }

    void scan()
    {
        if (W_ < 3 || H_ < 3)
            return;
        for (int r = 0; r < 5; ++r) {
            const TileSpan rows = tileSpan(H_, r);
            for (int i = 0; i < 5; ++i) {
                const int c = (r % 2 == 0) ? i : 4 - i;
                const TileSpan cols = tileSpan(W_, c);
                for (int y = rows.first; y <= rows.last; ++y) {
                    const std::uint8_t *rrow = maps_.remainingRow(y);
                    for (int x = cols.first; x <= cols.last; ++x)
                        if (rrow[x] == 1)
                            trace(x, y);
                }
            }
        }
    }

private:
    std::uint8_t R(int x, int y) { return maps_.remainingRow(y)[x]; }
    std::uint8_t T(int x, int y) const { return maps_.targetRow(y)[x]; }

    // "<prefix>" + X' text + " Y" + Y' text for the unturned point (X, Y).
    QString pointLine(const char (&prefix)[6], double X, double Y) const
    {
        const MachinePoint p = turn(g_, X, Y);
        char buf[96];
        std::memcpy(buf, prefix, 5);
        int n = 5;
        n += writeCoordinate(p.X, buf + n);
        buf[n++] = ' ';
        buf[n++] = 'Y';
        n += writeCoordinate(p.Y, buf + n);
        return QString::fromLatin1(buf, n);
    }

    // Walks along the row over cut target pixels (target 1, remaining 0) from
    // x + dir; returns the first offset n >= 1 where that no longer holds.
    int walkCut(const std::uint8_t *rrow, const std::uint8_t *trow, int x, int dir) const
    {
        int n = 1;
        for (int xx = x + dir; xx >= 0 && xx < W_ && trow[xx] == 1 && rrow[xx] == 0; xx += dir)
            ++n;
        return n;
    }

    bool jump(int &x, int y, int dir)
    {
        const std::uint8_t *rrow = maps_.remainingRow(y);
        const int n = walkCut(rrow, maps_.targetRow(y), x, dir);
        const int xx = x + dir * n;
        if (n > 1 && xx >= 0 && xx < W_ && rrow[xx] == 1) {
            x = xx;
            return true;
        }
        return false;
    }

    bool slide(int &x, int y, int dir)
    {
        if (y + 1 >= H_)
            return false;
        const std::uint8_t *rrow = maps_.remainingRow(y);
        const std::uint8_t *trow = maps_.targetRow(y);
        const std::uint8_t *below = maps_.remainingRow(y + 1);
        for (int xx = x + dir; xx >= 0 && xx < W_ && trow[xx] == 1 && rrow[xx] == 0; xx += dir)
            if (below[xx] == 1) {
                x = xx;
                return true;
            }
        return false;
    }

    // Right run 1 + uncut to the right against left run 1 + uncut to the left;
    // compared in lockstep so the cost is the shorter side.
    bool rightRunLonger(const std::uint8_t *rrow, int x) const
    {
        for (int i = 1;; ++i) {
            const bool r = x + i < W_ && rrow[x + i] == 1;
            if (!r)
                return false;
            const bool l = x - i >= 0 && rrow[x - i] == 1;
            if (!l)
                return true;
        }
    }

    Dir step(int &x, int &y)
    {
        for (StepTest t : style_.order) {
            switch (t) {
            case StepTest::ForwardX:
                if (x + 1 < W_ && R(x + 1, y) == 1) {
                    ++x;
                    return Dir::XF;
                }
                break;
            case StepTest::BackwardX:
                if (x - 1 >= 0 && R(x - 1, y) == 1) {
                    --x;
                    return Dir::XR;
                }
                break;
            case StepTest::ForwardY:
                if (y + 1 < H_ && R(x, y + 1) == 1) {
                    ++y;
                    return Dir::YF;
                }
                break;
            case StepTest::BackwardY:
                if (y - 1 >= 0 && R(x, y - 1) == 1) {
                    --y;
                    return Dir::YR;
                }
                break;
            case StepTest::JumpRight:
                if (jump(x, y, +1))
                    return Dir::XF;
                break;
            case StepTest::JumpLeft:
                if (jump(x, y, -1))
                    return Dir::XR;
                break;
            case StepTest::SlideRight:
                if (slide(x, y, +1))
                    return Dir::XF;
                break;
            case StepTest::SlideLeft:
                if (slide(x, y, -1))
                    return Dir::XR;
                break;
            case StepTest::ShorterSideBack: {
                const std::uint8_t *rrow = maps_.remainingRow(y);
                if (x - 1 >= 0 && rrow[x - 1] == 1 && rightRunLonger(rrow, x)) {
                    --x;
                    return Dir::XR;
                }
                break;
            }
            }
        }
        return Dir::None;
    }

    // A new run begins (or the last one closes): the corner where the previous
    // run ended is written, and the previously written point goes to the return path.
    void writeCorner(Dir last)
    {
        if (isXAxis(last))
            cx_ = pending_;
        else if (isYAxis(last))
            cy_ = pending_;
        QString line = pointLine("G01 X", cx_, cy_);
        memos_.Nccode.append(line);
        memos_.nccode3.append(previous_);
        previous_ = std::move(line);
    }

    void trace(int x0, int y0)
    {
        QStringList &out = memos_.Nccode;
        out.append(style_.traceComment);
        cx_ = colX_[x0];
        cy_ = rowY_[y0];
        out.append(pointLine("G00 X", cx_, cy_));
        memos_.nccode3.clear();
        out.append(plunge_);
        previous_ = pointLine("G01 X", cx_, cy_);

        Dir last = Dir::None;
        int x = x0, y = y0;
        for (;;) {
            const Dir d = step(x, y);
            if (d == Dir::None)
                break;
            maps_.remainingRow(y)[x] = 0;
            const double u = isXAxis(d) ? colX_[x] : rowY_[y];
            if (d != last) {
                writeCorner(last);
                last = d;
            }
            pending_ = u;
        }
        if (pending_ != 0) {
            writeCorner(last);
            last = Dir::None;
        }
        const QStringList &back = memos_.nccode3;
        if (roundTrip_.on && !back.isEmpty()) {
            out.append(style_.returnComment);
            out.append(back.last() + returnFeedSuffix_);
            for (qsizetype i = back.size() - 2; i >= 0; --i)
                out.append(back.at(i));
        }
        out.append(retract_);
    }

    TraceMaps &maps_;
    const Geometry &g_;
    const PassStyle &style_;
    const RoundTrip &roundTrip_;
    NcMemos &memos_;
    const int W_, H_;
    std::vector<double> colX_, rowY_;
    QString plunge_, retract_, returnFeedSuffix_;

    // Per pass.
    double pending_ = 0; // the pending run end
    // Per trace.
    double cx_ = 0, cy_ = 0;
    QString previous_;
};

} // namespace

void runTraces(TraceMaps &maps, const Geometry &g, const PassStyle &style, const RoundTrip &roundTrip,
               NcMemos &memos)
{
    Engine engine(maps, g, style, roundTrip, memos);
    engine.scan();
}

} // namespace velisto::engraving
