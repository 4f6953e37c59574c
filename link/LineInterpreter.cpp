/*
 * Turns G-code lines into the numbers the stream and the preview share. readLine reads the X, Y, Z
 * and F words into a running MachinePosition through wordNumber and times the move with
 * segmentTime, while lineEffect scans the G and M words for the mode, spindle, dwell and origin
 * they set. ProgramReader keeps the position and the motion mode between calls, so lines must be
 * given to it in program order. previewPixel and drawSegment put millimetres onto the preview
 * bitmap, and the text helpers format times from rounded whole seconds.
 */
#include "link/LineInterpreter.h"

#include "platform/Platform.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace velisto::link {

namespace {

[[noreturn]] void notANumber(QStringView text)
{
    // The message quotes the word as it was passed, blanks included.
    throw VelistoError(QStringLiteral("'%1' は浮動小数点数ではありません").arg(text.toString()));
}

// 1-based position of the first capital letter, 0 when absent.
qsizetype wordPos(const QString &line, QChar c) { return line.indexOf(c) + 1; }

// Far beyond any preview bitmap, yet small enough that the line drawing's
// differences stay well within int.
constexpr int kFarPixel = 1 << 28;

// A pixel coordinate for any number a program's words give: points too far
// out (or no number at all) sit at the far edge on their side.
int pixelCoordinate(double v)
{
    // NaN has no side, so it goes to the positive far edge; clamping before rounding keeps the
    // conversion to int in range.
    if (std::isnan(v))
        return kFarPixel;
    // Example: 1e12 becomes 268435456; 12.5 rounds to 12 under the default round-to-nearest-even
    // mode.
    return int(std::nearbyint(std::clamp(v, -double(kFarPixel), double(kFarPixel))));
}

} // namespace

double wordNumber(QStringView text)
{
    // Only spaces are trimmed; a tab inside the word is refused by the character check below.
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == QLatin1Char(' '))
        ++b;
    while (e > b && text[e - 1] == QLatin1Char(' '))
        --e;
    char buf[64];
    const qsizetype n = e - b;
    // The 64-byte buffer needs no terminator because from_chars is given its end pointer.
    if (n == 0 || n >= qsizetype(sizeof buf))
        notANumber(text);
    qsizetype k = 0;
    bool digit = false;
    for (qsizetype i = b; i < e; ++i) {
        const char16_t u = text[i].unicode();
        if (u >= '0' && u <= '9')
            digit = true;
        else if (!(u == '.' || u == '+' || u == '-' || u == 'e' || u == 'E'))
            notANumber(text);
        buf[k++] = char(u);
    }
    // from_chars takes no '+' and reads "inf"/"nan", which the check above keeps out.
    const char *p = buf;
    const char *end = buf + k;
    // A doubled sign must be refused here: without the check, "+-3" would be read as -3 once the
    // '+' is skipped.
    if (*p == '+') {
        ++p;
        if (p < end && (*p == '-' || *p == '+'))
            notANumber(text);
    }
    // Text such as "." or "e-" passes the character check but holds no digit.
    if (!digit)
        notANumber(text);
    double v = 0;
    const auto [stop, ec] = std::from_chars(p, end, v);
    // Leftover text ("1.2.3", "3-") or a value out of double's range fails here, so nothing is
    // silently truncated.
    if (ec != std::errc() || stop != end)
        notANumber(text);
    return v;
}

LineReading readLine(const QString &line, MachinePosition &pos, bool negateX)
{
    LineReading r;
    // previous is copied before any word changes pos; words absent from the line keep their values
    // in pos across calls.
    r.previous = pos;
    const qsizetype pX = wordPos(line, QLatin1Char('X'));
    const qsizetype pY = wordPos(line, QLatin1Char('Y'));
    const qsizetype pZ = wordPos(line, QLatin1Char('Z'));
    const qsizetype pF = wordPos(line, QLatin1Char('F'));
    const qsizetype len = line.size();
    // The word's text: from behind its letter up to just before `stop` (1-based).
    const auto word = [&](qsizetype p, qsizetype stop) {
        return QStringView(line).mid(p, stop - 1 - p);
    };
    if (pX > 0) {
        // A word ends at the first of the letters that may follow it, and only when that letter
        // lies further on; otherwise it runs to the end of the line.
        const qsizetype stop = pY > pX ? pY : pF > pX ? pF : len + 1;
        pos.X = wordNumber(word(pX, stop));
        // The mirrored value is what is stored, so the segment time and later lines both use it.
        if (negateX)
            pos.X = -pos.X;
    }
    if (pY > 0)
        pos.Y = wordNumber(word(pY, pZ > pY ? pZ : pF > pY ? pF : len + 1));
    if (pZ > 0)
        pos.Z = wordNumber(word(pZ, pF > pZ ? pF : len + 1));
    if (pF > 0)
        pos.F = wordNumber(word(pF, pZ > pF ? pZ : len + 1));
    r.current = pos;
    // Only the exact prefix "G00" gets the fixed 1000 mm/min; "G0 X1" is timed at the current F.
    r.feed = line.startsWith(QLatin1String("G00")) ? 1000.0 : pos.F;
    const double dx = pos.X - r.previous.X, dy = pos.Y - r.previous.Y, dz = pos.Z - r.previous.Z;
    // Straight-line distance in three axes: from (0,0,0) to (3,4,0) is 5 mm.
    r.seconds = segmentTime(std::sqrt(dx * dx + dy * dy + dz * dz), r.feed);
    return r;
}

namespace {

// The number after a word letter: digits with an optional decimal part
// (G00 is G0; G92.1 is not G92); -1 when none follows.
int wordCode(QStringView line, qsizetype at, bool &fraction)
{
    // n starts at -1 so a letter with no digits gives -1; digits stop being taken once n reaches
    // 10000, keeping it within int. Example: "G92.1" gives 92 with fraction true.
    int n = -1;
    qsizetype i = at;
    while (i < line.size() && line[i].isDigit() && n < 10000) {
        n = (n < 0 ? 0 : n * 10) + line[i].digitValue();
        ++i;
    }
    fraction = i < line.size() && line[i] == QLatin1Char('.');
    return n;
}

// The P word of a dwell, in seconds (0 when it is none the machine takes).
double dwellSeconds(QStringView line)
{
    // The first 'P' on the line is taken; the scan accepts spaces, digits, '.' and '+', so a '-'
    // or an exponent ends the word.
    const qsizetype p = line.indexOf(QLatin1Char('P'));
    if (p < 0)
        return 0;
    qsizetype end = p + 1;
    while (end < line.size() && (line[end] == QLatin1Char(' ') || line[end] == QLatin1Char('.') || line[end] == QLatin1Char('+')
                                 || (line[end] >= QLatin1Char('0') && line[end] <= QLatin1Char('9'))))
        ++end;
    try {
        const double s = wordNumber(line.mid(p + 1, end - p - 1));
        // Zero, non-finite or unreadable values all count as no dwell.
        return std::isfinite(s) && s > 0 ? s : 0;
    } catch (const VelistoError &) {
        return 0;
    }
}

} // namespace

LineEffect lineEffect(QStringView line)
{
    LineEffect e;
    const QStringView t = line.trimmed();
    // A "$" line is answered after motion ends and is never planned as a move; only the exact
    // texts "$H" and "$X" mark homing or unlocking.
    if (t.startsWith(QLatin1Char('$'))) {
        e.settles = true;
        e.moves = false;
        e.homing = t == QLatin1String("$H");
        e.unlock = t == QLatin1String("$X");
        return e;
    }
    if (t.startsWith(QLatin1Char('(')))
        e.moves = false;
    // Every G and M word on the line is checked and later ones win: "G1 G0 X5" sets rapid to true.
    // Decimal codes such as G92.1 are skipped.
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c != QLatin1Char('G') && c != QLatin1Char('M'))
            continue;
        bool fraction = false;
        const int n = wordCode(t, i + 1, fraction);
        if (n < 0 || fraction)
            continue;
        if (c == QLatin1Char('G')) {
            // Lines without G0 or G1 leave rapid empty, so ProgramReader keeps the mode already in
            // effect.
            if (n == 0 || n == 1)
                e.rapid = n == 0;
            else if (n == 4) {
                e.settles = true;
                e.dwell = dwellSeconds(t);
            }
            else if (n == 92) {
                e.settles = true;
                e.moves = false;
                e.origin = true;
            }
        } else if (n == 3 || n == 4 || n == 5) {
            e.spindle = n != 5;
            e.settles = true;
        }
    }
    return e;
}

ProgramReader::Step ProgramReader::read(const QString &line)
{
    Step s;
    s.reading = readLine(line, position_, negateX_);
    s.effect = lineEffect(line);
    // The mode carries forward from line to line and starts as rapid before any G0 or G1 is seen.
    if (s.effect.rapid)
        rapid_ = *s.effect.rapid;
    s.rapid = rapid_;
    return s;
}

ProgramReader::Step ProgramReader::command(const QString &line) const
{
    Step s;
    // No words are read, so the segment is zero length and its seconds stay 0.
    s.reading.previous = s.reading.current = position_;
    s.reading.feed = position_.F;
    s.effect = lineEffect(line);
    s.rapid = rapid_;
    return s;
}

std::optional<QRgb> colourMarker(const QString &line)
{
    if (!line.startsWith(QLatin1Char('(')))
        return std::nullopt;
    QRgb c = 0xFF00FF00;
    // Any line starting with "(" gives a colour; only the character right after it chooses among
    // the three.
    if (line.size() >= 2) {
        switch (line[1].unicode()) {
        case '2': c = 0xFFFFFF00; break;
        case '3': case '6': c = 0xFF0000FF; break;
        default: break; // "(1", "(4", "(5" and others: green
        }
    }
    return c;
}

double segmentTime(double d, double feed)
{
    if (d == 0)
        return 0;
    const double a = 500.0;
    // Trapezoidal profile: tA is the time to reach the feed, dA the distance spent speeding up and
    // braking. Example: 600 mm/min is 10 mm/s, tA = 0.02 s, dA = 0.2 mm, so 10 mm takes 9.8/600*60
    // + 0.04 = 1.02 s.
    const double tA = (feed / 60.0) / a;
    const double dA = 2.0 * (0.5 * a * tA * tA);
    if (d > dA)
        return (d - dA) / feed * 60.0 + 2.0 * tA;
    // Too short to reach the feed, the move accelerates to its midpoint and brakes: 0.1 mm takes
    // 2*sqrt(0.1/500) ≈ 0.028 s.
    return 2.0 * std::sqrt((2.0 * (d / 2.0)) / a);
}

QPoint previewPixel(double x, double y, int h, double sizeMm, double angleDegrees)
{
    // The angle is negated before turning.
    const double phi = angleDegrees * 3.1415928 / (-180.0);
    const double c = std::cos(phi), s = std::sin(phi);
    const double xr = c * x - s * y;
    const double yr = s * x + c * y;
    // Machine origin sits at the bitmap's centre and positive values go toward smaller pixel
    // coordinates, both axes scaled by h. Example: h = 400, sizeMm = 100, x = 10, angle 0 gives
    // pixel x 200 - 40 = 160.
    return QPoint(pixelCoordinate(h / 2.0 - h * xr / sizeMm), pixelCoordinate(h / 2.0 - h * yr / sizeMm));
}

void drawSegment(QImage &image, QPoint a, QPoint b, QRgb argb)
{
    // Bytes R, G, B, A in memory.
    const uchar px[4] = {uchar(qRed(argb)), uchar(qGreen(argb)), uchar(qBlue(argb)), uchar(qAlpha(argb))};
    const int w = image.width(), h = image.height();
    if (w == 0 || h == 0)
        return;
    int x0 = a.x(), y0 = a.y();
    int x1 = b.x(), y1 = b.y();
    // The part of the line within a pixel of the bitmap (Liang-Barsky), so
    // that a line from far outside costs no more than its visible pixels; a
    // line with both ends on the bitmap is drawn exactly as given.
    const bool inside0 = x0 >= 0 && y0 >= 0 && x0 < w && y0 < h;
    const bool inside1 = x1 >= 0 && y1 >= 0 && x1 < w && y1 < h;
    if (!inside0 || !inside1) {
        // The differences are taken in double so the clipping arithmetic cannot overflow.
        const double ddx = double(x1) - x0, ddy = double(y1) - y0;
        double t0 = 0, t1 = 1;
        const auto clip = [&](double p, double q) {
            // A line parallel to an edge is kept only if it lies on the inner side of it.
            if (p == 0)
                return q >= 0;
            const double r = q / p;
            if (p < 0) {
                if (r > t1)
                    return false;
                t0 = std::max(t0, r);
            } else {
                if (r < t0)
                    return false;
                t1 = std::min(t1, r);
            }
            return true;
        };
        // The window is one pixel wider on each side (-1 to w, -1 to h); a false from any edge
        // means the line misses it entirely.
        if (!clip(-ddx, x0 + 1.0) || !clip(ddx, double(w) - x0) || !clip(-ddy, y0 + 1.0)
            || !clip(ddy, double(h) - y0))
            return;
        const int cx0 = int(std::lround(x0 + t0 * ddx)), cy0 = int(std::lround(y0 + t0 * ddy));
        const int cx1 = int(std::lround(x0 + t1 * ddx)), cy1 = int(std::lround(y0 + t1 * ddy));
        x0 = cx0;
        y0 = cy0;
        x1 = cx1;
        y1 = cy1;
    }
    // Bresenham with dy kept negative: err balances both axes, and e2 decides whether to step in
    // x, in y or both for a diagonal.
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    uchar *bits = image.bits();
    const qsizetype bpl = image.bytesPerLine();
    for (;;) {
        // Still checked because the rounded clipped ends may sit in the one-pixel margin outside
        // the image.
        if (x0 >= 0 && y0 >= 0 && x0 < w && y0 < h)
            std::memcpy(bits + y0 * bpl + x0 * 4, px, 4);
        if (x0 == x1 && y0 == y1)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

QString minutesSeconds(double seconds)
{
    // llrint rounds to nearest: 125.4 becomes 125, giving "2分5秒".
    const long long r = std::llrint(seconds);
    return QString::number(r / 60) + QStringLiteral("分") + QString::number(r % 60) + QStringLiteral("秒");
}

QString progressText(double elapsed, double total, double estimate)
{
    double r, remaining;
    // While the lines sent are timed ahead of the clock, progress is elapsed over the estimate.
    if (total > elapsed) {
        r = elapsed / estimate;
        remaining = (1 - r) * estimate;
    } else {
        r = total / estimate;
        // Otherwise the remainder is scaled by elapsed/total, the observed ratio of real to
        // modelled time. Example: estimate 100, total 40, elapsed 50 gives 40% and 0.6*100*50/40 =
        // 75 s left.
        remaining = total > 0 ? (1 - r) * estimate * elapsed / total : (1 - r) * estimate;
    }
    return QString::number(std::llrint(100 * r)) + QStringLiteral("%完了\u3000彫刻時間\uFF1A") + minutesSeconds(elapsed)
        + QStringLiteral(" 残り時間\uFF1A") + minutesSeconds(remaining);
}

QString previewTimeText(double total) { return QStringLiteral("彫刻時間\uFF1A") + minutesSeconds(total) + QLatin1Char(' '); }

} // namespace velisto::link
