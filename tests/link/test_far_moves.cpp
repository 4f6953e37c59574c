// Moves far off the preview bitmap: drawn as their visible part, at once.
#include "link/EngraverSession.h"
#include "link/LineInterpreter.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace velisto;
using namespace velisto::link;

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

QImage blank(int side)
{
    QImage image(side, side, QImage::Format_RGBA8888);
    image.fill(QColor::fromRgba(kWhite));
    return image;
}

// The pixels that are not white, as points.
QList<QPoint> drawn(const QImage &image)
{
    QList<QPoint> points;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != kWhite)
                points << QPoint(x, y);
    return points;
}

QList<QPoint> row(int y, int fromX, int toX)
{
    QList<QPoint> points;
    for (int x = fromX; x <= toX; ++x)
        points << QPoint(x, y);
    return points;
}

} // namespace

TEST(FarMoves, ALineFromFarOutsideDrawsItsVisiblePixels)
{
    QImage image = blank(50);
    drawSegment(image, QPoint(-100000000, 10), QPoint(100000000, 10), kBlack);
    EXPECT_EQ(drawn(image), row(10, 0, 49));

    image = blank(50);
    drawSegment(image, QPoint(-10, -10), QPoint(60, 60), kBlack);
    QList<QPoint> diagonal;
    for (int i = 0; i < 50; ++i)
        diagonal << QPoint(i, i);
    EXPECT_EQ(drawn(image), diagonal);

    // Wholly outside, though crossing the bitmap's rows and columns.
    image = blank(50);
    drawSegment(image, QPoint(-5, 60), QPoint(60, 200), kBlack);
    EXPECT_TRUE(drawn(image).isEmpty());
}

TEST(FarMoves, PointsBeyondAnyBitmapStayOnTheirSide)
{
    // 20 mm across 450 pixels: a point 10^12 mm to the right lies far left.
    const QPoint right = previewPixel(1e12, 0, 450, 20, 0);
    EXPECT_LT(right.x(), 0);
    EXPECT_EQ(right.y(), 225);
    const QPoint corner = previewPixel(-1e300, 1e300, 450, 20, 0);
    EXPECT_GT(corner.x(), 450);
    EXPECT_LT(corner.y(), 0);
}

TEST(FarMoves, ThePreviewDrawsACutToFarAwayUpToTheEdge)
{
    EngraverSession s;
    s.hooks.program = [] { return QStringList{"G01 Z-1 F100", "G01 X1e9"}; };
    s.FormResize(101);
    s.Button11Click();
    // From the centre (50, 50) towards -x on the bitmap, to its left edge.
    EXPECT_EQ(drawn(s.bmp1), row(50, 0, 50));
    bool ok = false;
    EXPECT_GT(QLocale().toDouble(s.Edit41, &ok), 0);
    EXPECT_TRUE(ok) << s.Edit41.toStdString();
}
