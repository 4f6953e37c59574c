#include "engraving/NcGeometry.h"

#include "platform/Platform.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace velisto::engraving {

namespace {
using ext = long double;
static_assert(std::numeric_limits<long double>::digits == 64, "extended precision needs the x87 80-bit long double");
constexpr ext kPi = 3.1415928L; // the program's own constant, not the full value of pi
} // namespace

Geometry makeGeometry(double diameter, double angleDeg, bool mirror, int W, int H)
{
    Geometry g;
    g.W = W;
    g.H = H;
    g.s = static_cast<double>(static_cast<ext>(diameter) / (static_cast<ext>(H) - 2 * 20));
    g.sx = mirror ? -g.s : g.s;
    g.sy = g.s;
    g.phi = static_cast<double>((static_cast<ext>(angleDeg) + 180) * kPi / 180);
    g.sn = static_cast<double>(std::sin(static_cast<ext>(g.phi)));
    g.cs = static_cast<double>(std::cos(static_cast<ext>(g.phi)));
    return g;
}

Geometry readGeometry(const NcSettings &settings, int W, int H)
{
    const double d = readDiameter(settings.diameterText);
    const double angle = readAngle(settings.angle);
    return makeGeometry(d, angle, settings.mirror, W, H);
}

double unturnedX(const Geometry &g, int x)
{
    return static_cast<double>((static_cast<ext>(g.W) / -2 + x + 0.5L) * g.sx);
}

double unturnedY(const Geometry &g, int y)
{
    return static_cast<double>((static_cast<ext>(g.H) / -2 + y + 0.5L) * g.sy);
}

namespace {

// The fraction part of every q mod 1000: "." and one to three digits, trailing
// zeros removed, ".0" for none.
struct FractionTexts {
    char text[1000][4];
    unsigned char length[1000];
    constexpr FractionTexts() : text{}, length{}
    {
        for (int f = 0; f < 1000; ++f) {
            const int d1 = f / 100, d2 = f / 10 % 10, d3 = f % 10;
            text[f][0] = '.';
            text[f][1] = char('0' + d1);
            text[f][2] = char('0' + d2);
            text[f][3] = char('0' + d3);
            length[f] = static_cast<unsigned char>(d3 ? 4 : d2 ? 3 : 2);
        }
    }
};
constexpr FractionTexts kFractions;

// q = Round(v x 1000), ties to even, of the exact product, in doubles:
// the product rounded; only where it lies halfway between two integers can
// its rounding error decide, and fma gives that error exactly.
// Below 2^52 in magnitude its whole part and fraction are exact, and a
// half is representable, so the exact product lies on the same side of it.
// Branch-free but for the halves and the limit, which are rare.
inline bool thousandths(double v, long long &q)
{
    const double product = v * 1000.0;
    // On the magnitude, so that the truncating conversion is the floor.
    const double magnitude = std::fabs(product);
    if (!(magnitude < 0x1p52)) [[unlikely]] {
        // At 2^52 the exact product is below it when the error points to 0.
        if (!(magnitude == 0x1p52))
            return false;
        const double err = std::fma(v, 1000.0, -product);
        if (!(err != 0 && (err < 0) == (product > 0)))
            return false;
    }
    const auto whole = static_cast<unsigned long long>(static_cast<long long>(magnitude));
    const double part = magnitude - static_cast<double>(whole);
    unsigned long long a = whole + unsigned(part > 0.5);
    if (part == 0.5) [[unlikely]] {
        const double err = std::fma(v, 1000.0, -product); // the exact product is product + err
        const double away = product < 0 ? -err : err;
        a += unsigned(away > 0 || (away == 0 && (whole & 1)));
    }
    const auto magnitudeQ = static_cast<long long>(a);
    q = product < 0 ? -magnitudeQ : magnitudeQ;
    return true;
}

[[noreturn]] void refuseCoordinate(double v)
{
    throw VelistoError(QStringLiteral("座標 %1 mm は彫刻プログラムに書けません。").arg(QString::number(v, 'g', 17)));
}

int writeThousandthsTo(long long q, char *buf)
{
    const unsigned long long a = q < 0 ? 0ull - static_cast<unsigned long long>(q) : static_cast<unsigned long long>(q);
    char *p = buf;
    // The sign written always and kept only for q < 0: the signs of a
    // program's coordinates follow no pattern a branch could learn.
    *p = '-';
    p += q < 0;
    unsigned long long ip = a / 1000;
    const unsigned frac = static_cast<unsigned>(a - ip * 1000);
    if (ip < 100) {
        // One or two digits; the units overwrite the tens when there are none.
        const unsigned units = static_cast<unsigned>(ip) % 10, tens = static_cast<unsigned>(ip) / 10;
        p[0] = char('0' + tens);
        p[tens != 0] = char('0' + units);
        p += 1 + (tens != 0);
    } else {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = char('0' + ip % 10);
            ip /= 10;
        } while (ip);
        while (n)
            *p++ = digits[--n];
    }
    const char *f = kFractions.text[frac];
    std::memcpy(p, f, 4);
    p += kFractions.length[frac];
    return int(p - buf);
}

} // namespace

int writeCoordinate(double v, char *buf)
{
    long long q;
    if (!thousandths(v, q)) [[unlikely]]
        refuseCoordinate(v);
    return writeThousandthsTo(q, buf);
}
bool coordinateThousandths(double v, long long &q) { return thousandths(v, q); }
int writeThousandths(long long q, char *buf) { return writeThousandthsTo(q, buf); }

} // namespace velisto::engraving
