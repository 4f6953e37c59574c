#include "engraving/TraceEngine.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velisto::engraving {

TraceMaps::TraceMaps(int W, int H)
    : W_(W > 0 ? W : 0), H_(H > 0 ? H : 0), cells_(std::size_t(W_) * H_ + 2 * kPad, 0)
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

// The step tests and the order in which each pass tries them (the first that
// applies is taken).
enum class StepTest : std::uint8_t {
    ShorterSide, ForwardX, BackwardX, ForwardY, BackwardY, JumpRight, JumpLeft, SlideRight, SlideLeft
};
constexpr std::array kOutlineTests{StepTest::ForwardX,  StepTest::ForwardY, StepTest::BackwardX,
                                   StepTest::BackwardY, StepTest::JumpRight, StepTest::JumpLeft,
                                   StepTest::SlideRight, StepTest::SlideLeft};
constexpr std::array kMainTests{StepTest::ShorterSide, StepTest::ForwardX,  StepTest::BackwardX,
                                StepTest::JumpRight,   StepTest::JumpLeft,  StepTest::ForwardY,
                                StepTest::SlideRight,  StepTest::SlideLeft, StepTest::BackwardY};

// Engine::runOn takes the steps that would follow a step along X at once;
// that holds only while the tests keep these places.
static_assert(kOutlineTests[0] == StepTest::ForwardX,
              "the outline pass's run along X is taken at once only while forward X is its first test");
static_assert(kMainTests[0] == StepTest::ShorterSide && kMainTests[1] == StepTest::ForwardX &&
                  kMainTests[2] == StepTest::BackwardX,
              "the main pass's runs along X are taken at once only while its first tests are the shorter side, "
              "forward X and backward X");

// The text of one turned coordinate of the point of column x and row y:
// a[x] + b[y] in extended precision, rounded to a double (X' = cs X - sn Y
// with a = cs X and b = -sn Y; Y' = sn X + cs Y with a = sn X and b = cs Y).
// Rounding the sum, the double and the thousandths is monotone, so where the
// text is the same at the least and the greatest b it is the text of every
// row: one text then serves the whole column. Likewise a row's text may be
// the same over all columns; the side whose values spread less is tried
// first (columns for X' and rows for Y' near 0 and 180 degrees), and where
// neither holds the text is formed for the point. Each column's and row's
// text is settled the first time it is asked for.
class TurnedTexts {
public:
    // The room write() may use: whole 16-byte copies of the settled texts,
    // writeCoordinate's 32 chars for the others.
    static constexpr int kRoom = 32;

    TurnedTexts(std::vector<long double> a, std::vector<long double> b)
        : a_(std::move(a)), b_(std::move(b)), columns_(a_.size()), rows_(b_.size())
    {
        const auto range = [this](const std::vector<long double> &v, long double &least, long double &greatest) {
            least = greatest = v.empty() ? 0 : v.front();
            for (const long double e : v) {
                finite_ = finite_ && std::isfinite(e);
                least = std::min(least, e);
                greatest = std::max(greatest, e);
            }
        };
        range(a_, aLeast_, aGreatest_);
        range(b_, bLeast_, bGreatest_);
        columnsFirst_ = !(bGreatest_ - bLeast_ > aGreatest_ - aLeast_);
    }

    char *write(int x, int y, char *out)
    {
        if (columnsFirst_) {
            if (Slot &column = columnSlot(x); column.state == Slot::Same) [[likely]]
                return column.copyTo(out);
            if (Slot &row = rowSlot(y); row.state == Slot::Same)
                return row.copyTo(out);
        } else {
            if (Slot &row = rowSlot(y); row.state == Slot::Same) [[likely]]
                return row.copyTo(out);
            if (Slot &column = columnSlot(x); column.state == Slot::Same)
                return column.copyTo(out);
        }
        return out + writeCoordinate(static_cast<double>(a_[std::size_t(x)] + b_[std::size_t(y)]), out);
    }

private:
    struct Slot {
        enum State : std::uint8_t { Unsettled, Same, Varies };
        char text[16];
        std::uint8_t length = 0;
        State state = Unsettled;
        char *copyTo(char *out) const
        {
            std::memcpy(out, text, sizeof text);
            return out + length;
        }
    };

    Slot &columnSlot(int x)
    {
        Slot &slot = columns_[std::size_t(x)];
        if (slot.state == Slot::Unsettled) [[unlikely]]
            settle(slot, a_[std::size_t(x)], bLeast_, bGreatest_);
        return slot;
    }
    Slot &rowSlot(int y)
    {
        Slot &slot = rows_[std::size_t(y)];
        if (slot.state == Slot::Unsettled) [[unlikely]]
            settle(slot, b_[std::size_t(y)], aLeast_, aGreatest_);
        return slot;
    }

    // The text of `fixed` + any value from least to greatest, when it is one.
    void settle(Slot &slot, long double fixed, long double least, long double greatest) const
    {
        slot.state = Slot::Varies;
        const long double low = fixed + least, high = fixed + greatest;
        long long qLow, qHigh;
        if (!finite_ || !coordinateThousandths(static_cast<double>(low), qLow) ||
            !coordinateThousandths(static_cast<double>(high), qHigh) || qLow != qHigh)
            return;
        char text[32];
        const int n = writeThousandths(qLow, text);
        if (n > int(sizeof slot.text))
            return;
        std::memcpy(slot.text, text, std::size_t(n));
        slot.length = std::uint8_t(n);
        slot.state = Slot::Same;
    }

    std::vector<long double> a_, b_;
    std::vector<Slot> columns_, rows_;
    bool finite_ = true, columnsFirst_ = true;
    long double aLeast_ = 0, aGreatest_ = 0, bLeast_ = 0, bGreatest_ = 0;
};

// factor x v[i] for every i, in extended precision as the turn forms the
// products, negated when asked (exactly).
std::vector<long double> products(double factor, const std::vector<double> &v, bool negated = false)
{
    std::vector<long double> out(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        const long double p = factor * static_cast<long double>(v[i]);
        out[i] = negated ? -p : p;
    }
    return out;
}

constexpr bool isXAxis(Dir d) { return d == Dir::XF || d == Dir::XR; }
constexpr bool isYAxis(Dir d) { return d == Dir::YF || d == Dir::YR; }

constexpr std::uint8_t kUncut = TraceMaps::kUncut, kCut = TraceMaps::kCut;

#if defined(__SSE2__)
// Lanes of the 16 columns from c on where a walk along cut target pixels
// stops: a pixel not cut or, with `below`, one with an uncut pixel below.
inline int stopLanes(const std::uint8_t *row, const std::uint8_t *below, int c)
{
    const auto load = [c](const std::uint8_t *r) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(r + c)); };
    int stop = ~_mm_movemask_epi8(_mm_cmpeq_epi8(load(row), _mm_set1_epi8(char(kCut)))) & 0xFFFF;
    if (below)
        stop |= _mm_movemask_epi8(_mm_cmpeq_epi8(load(below), _mm_set1_epi8(char(kUncut))));
    return stop;
}

// Lanes of the 16 columns from c on that are not uncut.
inline int notUncutLanes(const std::uint8_t *row, int c)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + c));
    return ~_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(kUncut)))) & 0xFFFF;
}
#endif

// The first column from x + dir on, along dir (+1 or -1), where such a walk
// stops. The map's border columns hold no target pixel, so every walk stops
// inside the row; the 16-byte reads beside it stay inside the map's room.
int walkStop(const std::uint8_t *row, const std::uint8_t *below, int x, int dir)
{
#if defined(__SSE2__)
    if (dir > 0) {
        for (int c = x + 1;; c += 16)
            if (const int m = stopLanes(row, below, c))
                return c + std::countr_zero(unsigned(m));
    }
    for (int c = x - 16;; c -= 16)
        if (const int m = stopLanes(row, below, c))
            return c + std::bit_width(unsigned(m)) - 1;
#else
    int xx = x + dir;
    while (row[xx] == kCut && !(below && below[xx] == kUncut))
        xx += dir;
    return xx;
#endif
}

// The first column from x + dir on, along dir, that is not uncut (the
// border columns are not).
int uncutEnd(const std::uint8_t *row, int x, int dir)
{
#if defined(__SSE2__)
    if (dir > 0) {
        for (int c = x + 1;; c += 16)
            if (const int m = notUncutLanes(row, c))
                return c + std::countr_zero(unsigned(m));
    }
    for (int c = x - 16;; c -= 16)
        if (const int m = notUncutLanes(row, c))
            return c + std::bit_width(unsigned(m)) - 1;
#else
    int xx = x + dir;
    while (row[xx] == kUncut)
        xx += dir;
    return xx;
#endif
}

class Engine {
public:
    Engine(TraceMaps &maps, const Geometry &g, const PassStyle &style, const RoundTrip &roundTrip, NcMemos &memos)
        : maps_(maps), style_(style), roundTrip_(roundTrip), memos_(memos), out_(memos.Nccode), W_(maps.width()),
          H_(maps.height()), colX_(positions(W_, [&g](int x) { return unturnedX(g, x); })),
          rowY_(positions(H_, [&g](int y) { return unturnedY(g, y); })),
          X_(products(g.cs, colX_), products(g.sn, rowY_, true)), Y_(products(g.sn, colX_), products(g.cs, rowY_))
    {
        plunge_ = (QStringLiteral("G01 Z-") + style_.depth + QStringLiteral(" F") + style_.feed).toUtf8();
        retract_ = QByteArrayLiteral("G00 Z1.0 F1000");
        returnFeedSuffix_ = (QStringLiteral(" F") + roundTrip_.feed).toUtf8();
        traceComment_ = style_.traceComment.toUtf8();
        returnComment_ = style_.returnComment.toUtf8();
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
                    const std::uint8_t *rrow = maps_.row(y);
                    for (int x = cols.first; x <= cols.last; ++x) {
                        const void *hit = std::memchr(rrow + x, kUncut, std::size_t(cols.last - x + 1));
                        if (!hit)
                            break;
                        x = int(static_cast<const std::uint8_t *>(hit) - rrow);
                        trace(x, y);
                    }
                }
            }
        }
    }

private:
    // 1 where (x, y) is uncut.
    std::uint8_t R(int x, int y) { return maps_.row(y)[x] == kUncut; }

    template <typename F>
    static std::vector<double> positions(int n, F position)
    {
        std::vector<double> v(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            v[std::size_t(i)] = position(i);
        return v;
    }

    // "<prefix>" + X' text + " Y" + Y' text for the point of column x and
    // row y, turned (turn()), appended to the program.
    void appendPoint(const char (&prefix)[6], int x, int y)
    {
        char *out = out_.open(5 + 2 * TurnedTexts::kRoom + 2);
        std::memcpy(out, prefix, 5);
        char *p = X_.write(x, y, out + 5);
        p[0] = ' ';
        p[1] = 'Y';
        out_.close(Y_.write(x, y, p + 2));
    }

    bool jump(int &x, int y, int dir)
    {
        const std::uint8_t *row = maps_.row(y);
        // Over cut target pixels onto the first pixel that is not one, behind
        // at least one of them.
        const int xx = walkStop(row, nullptr, x, dir);
        if (xx != x + dir && row[xx] == kUncut) {
            x = xx;
            return true;
        }
        return false;
    }

    bool slide(int &x, int y, int dir)
    {
        if (y + 1 >= H_)
            return false;
        const std::uint8_t *row = maps_.row(y);
        // Along cut target pixels to the first with an uncut pixel below.
        const int xx = walkStop(row, maps_.row(y + 1), x, dir);
        if (row[xx] == kCut) {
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
            const bool r = x + i < W_ && rrow[x + i] == kUncut;
            if (!r)
                return false;
            const bool l = x - i >= 0 && rrow[x - i] == kUncut;
            if (!l)
                return true;
        }
    }

    bool forwardX(int &x, int y)
    {
        if (R(x + 1, y) == 1) {
            ++x;
            return true;
        }
        return false;
    }
    bool backwardX(int &x, int y)
    {
        if (R(x - 1, y) == 1) {
            --x;
            return true;
        }
        return false;
    }
    bool forwardY(int x, int &y)
    {
        if (R(x, y + 1) == 1) {
            ++y;
            return true;
        }
        return false;
    }
    bool backwardY(int x, int &y)
    {
        if (R(x, y - 1) == 1) {
            --y;
            return true;
        }
        return false;
    }
    bool shorterSideBack(int &x, int y)
    {
        const std::uint8_t *rrow = maps_.row(y);
        if (rrow[x - 1] == kUncut && rightRunLonger(rrow, x)) {
            --x;
            return true;
        }
        return false;
    }

    // After a step along X, the steps that would follow in the same direction,
    // taken at once: they write no corner and only the last one's position
    // stays pending. Forward X is the outline pass's first test; in the main
    // pass the shorter-side test before it fails where the pixel behind is not
    // uncut, and every pixel passed is cut. Backward X follows in the main
    // pass where the pixel ahead is not uncut (the shorter-side test and
    // forward X fail) until the row's uncut run ends (the places of the
    // tests are checked where the orders are set). Returns the last column.
    int runOn(int x, int y, Dir d)
    {
        std::uint8_t *row = maps_.row(y);
        if (d == Dir::XF) {
            if (style_.order == StepOrder::Main && row[x - 1] == kUncut)
                return x;
            const int end = uncutEnd(row, x, +1);
            std::memset(row + x + 1, kCut, std::size_t(end - x - 1));
            return end - 1;
        }
        if (style_.order == StepOrder::Outline || row[x + 1] == kUncut)
            return x;
        const int end = uncutEnd(row, x, -1);
        std::memset(row + end + 1, kCut, std::size_t(x - end - 1));
        return end + 1;
    }

    template <StepTest T>
    Dir take(int &x, int &y)
    {
        if constexpr (T == StepTest::ShorterSide)
            return shorterSideBack(x, y) ? Dir::XR : Dir::None;
        else if constexpr (T == StepTest::ForwardX)
            return forwardX(x, y) ? Dir::XF : Dir::None;
        else if constexpr (T == StepTest::BackwardX)
            return backwardX(x, y) ? Dir::XR : Dir::None;
        else if constexpr (T == StepTest::ForwardY)
            return forwardY(x, y) ? Dir::YF : Dir::None;
        else if constexpr (T == StepTest::BackwardY)
            return backwardY(x, y) ? Dir::YR : Dir::None;
        else if constexpr (T == StepTest::JumpRight)
            return jump(x, y, +1) ? Dir::XF : Dir::None;
        else if constexpr (T == StepTest::JumpLeft)
            return jump(x, y, -1) ? Dir::XR : Dir::None;
        else if constexpr (T == StepTest::SlideRight)
            return slide(x, y, +1) ? Dir::XF : Dir::None;
        else
            return slide(x, y, -1) ? Dir::XR : Dir::None;
    }

    // The first test of `Tests` that applies.
    template <const auto &Tests, std::size_t... I>
    Dir firstStep(int &x, int &y, std::index_sequence<I...>)
    {
        Dir d = Dir::None;
        (void)(((d = take<Tests[I]>(x, y)) != Dir::None) || ...);
        return d;
    }

    // The current pixel lies in rows 1..H-2 and columns 1..W-2, so its four
    // neighbours are inside the maps; the walks stop at the maps' zero border.
    Dir step(int &x, int &y)
    {
        if (style_.order == StepOrder::Outline)
            return firstStep<kOutlineTests>(x, y, std::make_index_sequence<kOutlineTests.size()>{});
        return firstStep<kMainTests>(x, y, std::make_index_sequence<kMainTests.size()>{});
    }

    // A new run begins (or the last one closes): the corner where the previous
    // run ended is written. The return path of a trace is its first cut line
    // (the start point) followed by every cut line but the last, so it is kept
    // as the position of the trace's first cut line and the number of cut lines.
    void writeCorner(Dir last)
    {
        if (isXAxis(last))
            cx_ = pendingAt_;
        else if (isYAxis(last))
            cy_ = pendingAt_;
        if (cutCount_ == 0)
            firstCut_ = out_.size();
        appendPoint("G01 X", cx_, cy_);
        ++cutCount_;
    }

    // The return path of the trace just written, as the memo nccode3 keeps it.
    void fillReturnPath()
    {
        LineText &back = memos_.nccode3;
        back.clear();
        if (cutCount_ == 0)
            return;
        const LineText &out = memos_.Nccode;
        back.appendCopy(out, firstCut_);
        for (qsizetype i = 0; i + 1 < cutCount_; ++i)
            back.appendCopy(out, firstCut_ + i);
    }

    void trace(int x0, int y0)
    {
        out_.append(traceComment_);
        cx_ = x0;
        cy_ = y0;
        appendPoint("G00 X", cx_, cy_);
        cutCount_ = 0;
        traced_ = true;
        out_.append(plunge_);

        Dir last = Dir::None;
        int x = x0, y = y0;
        for (;;) {
            const Dir d = step(x, y);
            if (d == Dir::None)
                break;
            maps_.row(y)[x] = kCut;
            if (d != last) {
                writeCorner(last);
                last = d;
            }
            if (isXAxis(d))
                x = runOn(x, y, d);
            pendingAt_ = isXAxis(d) ? x : y;
            runPending_ = true;
        }
        if (runPending_) {
            writeCorner(last);
            last = Dir::None;
        }
        if (roundTrip_.on && cutCount_ > 0) {
            // Return lines n down to 1: cut lines n - 2 down to 0, then the start again.
            out_.append(returnComment_);
            const qsizetype n = cutCount_;
            const qsizetype lastReturn = n >= 2 ? firstCut_ + n - 2 : firstCut_;
            out_.appendCopy(lastReturn, returnFeedSuffix_);
            for (qsizetype i = n - 3; i >= 0; --i)
                out_.appendCopy(firstCut_ + i);
            if (n >= 2)
                out_.appendCopy(firstCut_);
        }
        out_.append(retract_);
    }

public:
    // Leaves the last trace's return path in nccode3 (untouched when the pass wrote no trace).
    void finish()
    {
        out_.finish();
        if (traced_)
            fillReturnPath();
    }

private:
    TraceMaps &maps_;
    const PassStyle &style_;
    const RoundTrip &roundTrip_;
    NcMemos &memos_;
    LineText::Appender out_; // memos_.Nccode while the pass writes it
    const int W_, H_;
    std::vector<double> colX_, rowY_;
    TurnedTexts X_, Y_;
    QByteArray plunge_, retract_, returnFeedSuffix_, traceComment_, returnComment_;

    // Per pass: from the pass's first step on a run end is pending (a trace
    // that finds no step closes at its start then). Its coordinate may be 0
    // (the centre column or row of an odd side), so the flag says it.
    bool runPending_ = false;
    int pendingAt_ = 0; // the pending run end's column or row
    bool traced_ = false;
    // Per trace.
    int cx_ = 0, cy_ = 0; // the column and row of the corner
    qsizetype firstCut_ = 0, cutCount_ = 0;
};

} // namespace

void runTraces(TraceMaps &maps, const Geometry &g, const PassStyle &style, const RoundTrip &roundTrip,
               NcMemos &memos)
{
    Engine engine(maps, g, style, roundTrip, memos);
    engine.scan();
    engine.finish();
}

} // namespace velisto::engraving
