/*
 * Checks the line interpreter's free functions against fixed tables of cases. readLine carries one
 * MachinePosition from line to line, taking X, Y, Z and F from the words present, throwing
 * VelistoError on a word it cannot read as a number, and returning a LineReading with its feed,
 * seconds and cuts(). segmentTime, colourMarker, previewPixel, progressText and previewTimeText
 * are each compared with expected numbers or Japanese status texts. In the first test the rows run
 * in order on a shared position, so each row's expectations depend on the rows above it.
 */
#include "link/LineInterpreter.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

using namespace velisto;
using namespace velisto::link;

TEST(LineInterpreter, ReadsTheWordsOfTheProgramsLines)
{
    struct Case {
        const char *line;
        double x, y, z, f;
    };
    // Each line read after the one before it: absent words keep their values.
    const Case cases[] = {
        {"G01 X-3.25 Y2.0", -3.25, 2.0, 0, 200},
        {"G00 Z1.0 F1000", -3.25, 2.0, 1.0, 1000},
        {"G01 Z-0.65 F300", -3.25, 2.0, -0.65, 300},
        {"G0 X0Y0", 0, 0, -0.65, 300},
        {"G92 X-20 Y-20Z1", -20, -20, 1, 300},
        {"F500", -20, -20, 1, 500},
        {"(1honbori-1)", -20, -20, 1, 500},
        {"S850", -20, -20, 1, 500},
        {"$H", -20, -20, 1, 500},
        {"G01 X +1.5e1 Y .5", 15, 0.5, 1, 500},
    };
    // A fresh position holds Z 0 and F 200, as the first row expects for the words it lacks.
    MachinePosition pos;
    for (const Case &c : cases) {
        readLine(QString::fromLatin1(c.line), pos);
        EXPECT_DOUBLE_EQ(pos.X, c.x) << c.line;
        EXPECT_DOUBLE_EQ(pos.Y, c.y) << c.line;
        EXPECT_DOUBLE_EQ(pos.Z, c.z) << c.line;
        EXPECT_DOUBLE_EQ(pos.F, c.f) << c.line;
    }
    // The third argument mirrors X, so X 2 is read as -2.
    readLine(QStringLiteral("G01 X2"), pos, true);
    EXPECT_DOUBLE_EQ(pos.X, -2); // "左右反転"
}

TEST(LineInterpreter, WordsThatAreNotNumbersEndTheReading)
{
    for (const char *line : {"G01 X1 F100 Y2", "G01 X1\tY2", "G01 X Y2", "G01 X1 2", "G01 X--1", "G01 Xinf"}) {
        // A fresh position for each line keeps one case's partial reading out of the next.
        MachinePosition pos;
        EXPECT_THROW(readLine(QString::fromLatin1(line), pos), VelistoError) << line;
    }
    try {
        MachinePosition pos;
        readLine(QStringLiteral("G01 X1 F100 Y2"), pos);
    } catch (const VelistoError &e) {
        // The quoted span is everything taken as X's value, from after "X" up to "Y", so the F
        // word sits inside it.
        EXPECT_EQ(e.text(), QStringLiteral("'1 F100 ' は浮動小数点数ではありません"));
    }
}

TEST(LineInterpreter, SegmentTimesAndFeeds)
{
    struct Case {
        double d, feed, seconds;
    };
    // The times run above plain travel time: 10 mm at 1000 mm/min is 0.6 s of travel against
    // 0.633333 expected. A zero distance takes no time.
    const Case cases[] = {{10, 1000, 0.633333}, {1, 500, 0.136667}, {0.1, 300, 0.03}, {0.05, 300, 0.02}, {0, 300, 0}};
    for (const Case &c : cases)
        EXPECT_NEAR(segmentTime(c.d, c.feed), c.seconds, 1e-6) << c.d << " at " << c.feed;

    // A plunge after a rapid to (1, 2) at Z 1.
    MachinePosition pos;
    readLine(QStringLiteral("G00 X1.0 Y2.0 Z1.0"), pos);
    // From Z 1 down to Z -0.65 is 1.65 mm at 300 mm/min.
    const LineReading plunge = readLine(QStringLiteral("G01 Z-0.65 F300"), pos);
    EXPECT_DOUBLE_EQ(plunge.feed, 300);
    EXPECT_NEAR(plunge.seconds, 0.34, 1e-9);
    EXPECT_TRUE(plunge.cuts());
    // "G00" lines run at 1000 mm/min, "G0" lines at the current F.
    EXPECT_DOUBLE_EQ(readLine(QStringLiteral("G00 Z1"), pos).feed, 1000);
    EXPECT_DOUBLE_EQ(readLine(QStringLiteral("G0 Z2"), pos).feed, 300);
}

TEST(LineInterpreter, ColourMarkersOfCommentLines)
{
    // Any line starting with "(" gets a colour, even a bare "(". Lines that do not start with "("
    // get none.
    const std::pair<const char *, std::optional<QRgb>> cases[] = {
        {"(1honbori-1)", 0xFF00FF00}, {"(2modori)", 0xFFFFFF00}, {"(3rinkaku-1)", 0xFF0000FF},
        {"(4x)", 0xFF00FF00},         {"(5x)", 0xFF00FF00},      {"(6x)", 0xFF0000FF},
        {"(", 0xFF00FF00},            {"G01 X1", std::nullopt},  {"M3", std::nullopt},
    };
    for (const auto &[line, colour] : cases)
        EXPECT_EQ(colourMarker(QString::fromLatin1(line)), colour) << line;
}

TEST(LineInterpreter, PreviewPixels)
{
    // 20 mm across 450 pixels: X 10 lies on the left edge, half way down.
    EXPECT_EQ(previewPixel(10, 0, 450, 20, 0), QPoint(0, 225));
    // The scale is 450 px / 20 mm = 22.5 px per mm about the centre (225, 225). X 10 lies 225 px
    // to the left, at column 0, and Y 5 lies 112.5 px up, which rounds to 112.
    EXPECT_EQ(previewPixel(0, 0, 450, 20, 0), QPoint(225, 225));
    // +Y runs upwards; half pixels round to even.
    EXPECT_EQ(previewPixel(0, 5, 450, 20, 0), QPoint(225, 112));
    EXPECT_EQ(previewPixel(0, 1, 400, 10, 0), QPoint(200, 160));
    // Turned by 90 degrees: +X runs downwards.
    EXPECT_EQ(previewPixel(5, 0, 400, 20, 90), QPoint(200, 300));
}

TEST(LineInterpreter, TimeTexts)
{
    struct Case {
        double total, elapsed;
        const char *text;
    };
    const Case cases[] = {
        {150, 120, "20%完了　彫刻時間：2分0秒 残り時間：8分0秒"},
        {100, 120, "17%完了　彫刻時間：2分0秒 残り時間：10分0秒"},
        {700, 650, "108%完了　彫刻時間：10分50秒 残り時間：0分-50秒"},
        // Minutes and seconds from one rounded total: 119.6 s is 2 minutes.
        {200, 119.6, "20%完了　彫刻時間：2分0秒 残り時間：8分0秒"},
        {0, 0, "0%完了　彫刻時間：0分0秒 残り時間：10分0秒"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(progressText(c.elapsed, c.total, 600), QString::fromUtf8(c.text)) << c.total << " " << c.elapsed;
    EXPECT_EQ(previewTimeText(119.6), QStringLiteral("彫刻時間：2分0秒 "));
    // Rounding is to the nearest second, so 59.4 s shows as 0 min 59 s.
    EXPECT_EQ(previewTimeText(59.4), QStringLiteral("彫刻時間：0分59秒 "));
}
