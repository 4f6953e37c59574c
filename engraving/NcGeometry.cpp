#include "NcGeometry.h"

#include "Platform.h"

#include <cmath>

namespace velisto::engraving {

namespace {
using ext = long double;
static_assert(sizeof(long double) >= 10, "extended precision needs the x87 long double");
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

MachinePoint turn(const Geometry &g, double X, double Y)
{
    const ext x = X, y = Y;
    return {static_cast<double>(g.cs * x - g.sn * y), static_cast<double>(g.sn * x + g.cs * y)};
}

int writeCoordinate(double v, char *buf)
{
    // v has a 53-bit significand and 1000 needs 10 bits: the product is exact.
    const ext product = static_cast<ext>(v) * 1000;
    if (!std::isfinite(product) || std::fabs(product) >= 9.0e18L)
        throw VelistoError(QStringLiteral("A coordinate (%1 mm) cannot be written into the program.")
                               .arg(QString::number(v, 'g', 17)));
    const long long q = std::llrint(product); // ties to even in the default rounding mode
    char *p = buf;
    unsigned long long a = static_cast<unsigned long long>(q);
    if (q < 0) {
        *p++ = '-';
        a = 0ull - a;
    }
    unsigned long long ip = a / 1000;
    const unsigned frac = static_cast<unsigned>(a % 1000);
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + ip % 10);
        ip /= 10;
    } while (ip);
    while (n)
        *p++ = digits[--n];
    *p++ = '.';
    const unsigned d1 = frac / 100, d2 = frac / 10 % 10, d3 = frac % 10;
    *p++ = char('0' + d1);
    if (d2 || d3)
        *p++ = char('0' + d2);
    if (d3)
        *p++ = char('0' + d3);
    return int(p - buf);
}

QString coordinateText(double v)
{
    char buf[32];
    const int n = writeCoordinate(v, buf);
    return QString::fromLatin1(buf, n);
}

} // namespace velisto::engraving
