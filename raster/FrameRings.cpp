/*
 * Writes the blank into the material plane and its ring into the frame plane, 1 where a pixel
 * belongs, at 20 pixels per unit of size1: the round blank from two ellipses tested per raster
 * pixel, the square one as an N x N square 20 pixels in with rounded corners.
 */
#include "raster/FrameRings.h"

#include "raster/Rounding.h"

#include <algorithm>

namespace velisto {

void maruwaku(DesignState &s, double size1, double size2, double wakuatu)
{
    // d is the vertical diameter in pixels; D0 adds 20 pixels on each side, which puts the centre
    // at D0 / 2 (size1 10 gives d 200 and centre 120).
    const int d = roundInt(20.0 * size1);
    const int D0 = d + 40;
    // e (horizontal) and f are the outer semi-axes; the inner ones are smaller by wakuatu * d /
    // size1: size1 = size2 = 10 and wakuatu 1 give 100 and 80.
    const double e = double(roundInt(d / 2.0 * size2 / size1));
    const double f = double(roundInt(d / 2.0));
    const double g = double(roundInt(e - wakuatu * d / size1));
    const double h = double(roundInt(f - wakuatu * d / size1));
    const double ee = e * e, ff = f * f, gg = g * g, hh = h * h;

    const int W = std::min(s.width(), kPlaneSide);
    const int H = std::min(s.height(), kPlaneSide);
    for (int y = 0; y < H; ++y) {
        std::uint8_t *material = s.BmpAryInzai.row(y);
        std::uint8_t *frame = s.BmpAryWaku.row(y);
        const double Y = y - D0 / 2.0 + 0.5;
        const double YY = Y * Y;
        for (int x = 0; x < W; ++x) {
            const double X = x - D0 / 2.0 + 0.5;
            const double XX = X * X;
            const double q1 = YY / ff + XX / ee;
            const double q2 = YY / hh + XX / gg;
            // Outside the outer ellipse is nothing, between the two is ring, inside is material
            // only: in that example x 30 on the centre row gives q1 0.80 and q2 1.25, a ring
            // pixel.
            if (q1 > 1.0) {
                material[x] = 0;
                frame[x] = 0;
            } else if (q2 > 1.0) {
                material[x] = 1;
                frame[x] = 1;
            } else {
                material[x] = 1;
                frame[x] = 0;
            }
        }
    }
}

void kakuwaku(DesignState &s, double size1, double /*size2*/, double /*wakuatu*/)
{
    constexpr int kMargin = 20;
    constexpr int kRing = 10;
    constexpr int kCorner = 15;
    const int N = roundInt(20.0 * size1);

    const int W = std::min(s.width(), kPlaneSide);
    const int H = std::min(s.height(), kPlaneSide);
    for (int y = 0; y < H; ++y) {
        std::fill_n(s.BmpAryInzai.row(y), W, std::uint8_t(0));
        std::fill_n(s.BmpAryWaku.row(y), W, std::uint8_t(0));
    }

    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) {
            const int x = j + kMargin;
            const int y = i + kMargin;
            if (!Plane::inRange(x, y))
                continue;
            std::uint8_t material = 1;
            std::uint8_t frame = 0;
            if (j < kRing || j >= N - kRing || i < kRing || i >= N - kRing)
                frame = 1;

            int cx = 0, cy = 0;
            bool zone = true;
            // Near a corner the distance to a centre 15 pixels in decides: beyond radius 15 the
            // pixel is outside the blank, beyond 5 it is ring, otherwise the straight-edge result
            // stands; the corner pixel (u = v = -14.5) falls outside.
            if (j < kCorner && i < kCorner) {
                cx = kCorner; cy = kCorner;
            } else if (j > N - kCorner && i > N - kCorner) {
                cx = N - kCorner; cy = N - kCorner;
            } else if (j < kCorner && i > N - kCorner) {
                cx = kCorner; cy = N - kCorner;
            } else if (j > N - kCorner && i < kCorner) {
                cx = N - kCorner; cy = kCorner;
            } else {
                zone = false;
            }
            if (zone) {
                const double u = j - cx + 0.5;
                const double v = i - cy + 0.5;
                const double r2 = u * u + v * v;
                const double outer = r2 / 225.0;
                const double inner = r2 / 25.0;
                if (outer > 1.0) {
                    material = 0;
                    frame = 0;
                } else if (inner > 1.0) {
                    material = 1;
                    frame = 1;
                }
            }
            s.BmpAryInzai(x, y) = material;
            s.BmpAryWaku(x, y) = frame;
        }
    }
}

} // namespace velisto
