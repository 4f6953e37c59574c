/*
 * Checks that every line the program generator writes is accepted by a GRBL line checker and keeps
 * a fixed written form. The first test pins down the checker itself with lines it must accept and
 * refuse. It also shows that the checker keeps state between calls: a G01 is refused until some
 * line has set a feed rate. Dense lattice designs are then built under several combinations of
 * settings, and each whole program is fed through one checker in order. The last test walks one
 * round-trip program and tracks whether the tool is down, to check where F words and G01 moves may
 * appear.
 */
#include "tests/engraving/CarveFixture.h"
#include "raster/FrameRings.h"
#include "tests/engraving/GrblLineChecker.h"
#include "raster/Normalisers.h"
#include "engraving/ProgramDriver.h"
#include "tests/support/DesignFixture.h"

#include <QRegularExpression>

using namespace velisto;
using namespace velisto::engraving;
using namespace velisto::engraving::test;

TEST(GrblLineChecker, KnowsGrblsRules)
{
    const char *good[] = {"S850", "F500", "G0 Z1", "M3", "(1honbori-1)", "G00 X1.119 Y-1.167", "G01 Z-0.65 F300",
                          "G00 Z1.0 F1000", "G0 X0Y0", "M5", "$H", "G92 X-20.0 Y-20.0 Z2.0", "G0Z0", "g0 x.5"};
    // A new checker for each line, so no feed rate or other state left by an earlier line can let
    // a bad line through or fail a good one.
    for (const char *l : good) {
        GrblLineChecker c;
        EXPECT_EQ(c.check(QString::fromLatin1(l)), "") << l;
    }
    // The refused lines cover exponents, commas, empty or repeated words, two motion codes, open
    // or nested comments, unsupported codes, a negative feed and coordinates too long for the
    // checker.
    const char *bad[] = {"G01 X1e3 Y0", "G01 X1,5 Y0", "G00 X Y1", "G00 X1 X2", "G0 G1 X1", "G01 X1 Y2 (open",
                         "G2 X1", "M4", "T1", "G92", "F-5", "X1..5", "(a(b))", "$J", "G00 X--1",
                         "G00 X111111111111111111111111111111.0 Y111111111111111111111111111111111111111111111111.0"};
    for (const char *l : bad) {
        GrblLineChecker c;
        EXPECT_NE(c.check(QString::fromLatin1(l)), "") << l;
    }
    // One checker across three calls: only the F500 line in between lets the same G01 pass the
    // second time.
    GrblLineChecker fresh;
    EXPECT_NE(fresh.check(QStringLiteral("G01 X1 Y2")), ""); // no feed rate yet
    EXPECT_EQ(fresh.check(QStringLiteral("F500")), "");
    EXPECT_EQ(fresh.check(QStringLiteral("G01 X1 Y2")), "");
}

namespace {

// A dense design: ring and blank plus a lattice of strokes and dots.
void denseDesign(DesignState &s, int side, bool square)
{
    // The lambda chooses the pixels. Diagonal bands are set where x / 9 + y / 13 is a multiple of
    // 3, and scattered dots where (x * 7 + y * 3) mod 41 is below 4. For example, (0, 0) gives 0 +
    // 0 = 0 and is set.
    velisto::test::paintDesign(s, side, square, [](int x, int y) {
        return (x / 9 + y / 13) % 3 == 0 || (x * 7 + y * 3) % 41 < 4;
    });
}

void expectGrblAccepts(const QStringList &lines, const std::string &what)
{
    // A single checker runs over the whole program, so the header's feed rate carries into the
    // later moves. ASSERT stops at the first refused line and reports its 1-based number.
    GrblLineChecker checker;
    ASSERT_FALSE(lines.isEmpty());
    for (qsizetype i = 0; i < lines.size(); ++i)
        ASSERT_EQ(checker.check(lines[i]), "") << what << " line " << i + 1 << ": " << lines[i].toStdString();
}

} // namespace

TEST(GrblLines, EveryGeneratedLineParses)
{
    struct Case {
        int side;
        bool square, frameless, roundTrip, mirror;
        const char *angle, *diameter, *outlineDepth, *mainDepth;
    };
    // The cases mix round and square blanks, frameless designs, round trip, mirror, every sign of
    // angle, diameters down to 0.001 and both unequal and equal depth pairs.
    const Case cases[] = {
        {250, false, false, false, false, "0", "10", "0.25", "0.65"},
        {250, false, false, true, true, "45", "10.5", "0.4", "0.4"},
        {250, false, true, true, false, "-135", "12", "0.15", "0.7"},
        {340, false, false, true, false, "90", "15", "0.2", "0.5"},
        {520, true, false, false, true, "180", "24", "0.25", "0.65"},
        {460, true, true, true, true, "-90", "0.001", "0.4", "0.4"},
    };
    for (const Case &c : cases) {
        DesignState s;
        denseDesign(s, c.side, c.square);
        // Clearing BmpAryWaku removes the frame from the design.
        if (c.frameless)
            s.BmpAryWaku.fill(0);
        NcSettings settings;
        settings.roundTrip = c.roundTrip;
        settings.mirror = c.mirror;
        settings.angle = QString::fromLatin1(c.angle);
        settings.diameterText = QString::fromLatin1(c.diameter);
        settings.outlineDepth = QString::fromLatin1(c.outlineDepth);
        settings.mainDepth = QString::fromLatin1(c.mainDepth);
        NcMemos memos;
        buildProgram(s, settings, memos);
        const std::string what = std::to_string(c.side) + " angle " + c.angle;
        expectGrblAccepts(memos.Nccode.lines(), what);
        // Only round-trip programs hold the return-pass comments checked here.
        if (c.roundTrip) {
            EXPECT_TRUE(memos.Nccode.contains(QStringLiteral("(2honbori-2)"))) << what;
            EXPECT_TRUE(memos.Nccode.contains(QStringLiteral("(4rinkaku-2)"))) << what;
        }
    }
    // The setup program is checked on its own, with its own checker.
    expectGrblAccepts(setupLines(), "inzaiset.nc");
}

TEST(GrblLines, WhatAReaderCanRelyOn)
{
    DesignState s;
    denseDesign(s, 250, false);
    NcSettings settings;
    settings.roundTrip = true;
    NcMemos memos;
    buildProgram(s, settings, memos);
    // The pattern is an optional minus sign, an integer part with no leading zero, a point, then
    // one to three decimals. For example, "1.119" and "0.0" match, while "01.5", "1." and "1.1195"
    // do not.
    const QRegularExpression coordinate(QStringLiteral("^-?(0|[1-9][0-9]*)\\.[0-9]{1,3}$"));
    bool cutting = false;
    for (const QString &l : memos.Nccode) {
        SCOPED_TRACE(l.toStdString());
        // Comment lines start with a digit from 1 to 4 and never carry an axis letter or a feed
        // letter.
        if (l.startsWith(QLatin1Char('('))) {
            EXPECT_TRUE(QStringLiteral("1234").contains(l.at(1)));
            EXPECT_FALSE(l.contains(QRegularExpression(QStringLiteral("[XYZF]"))));
            continue;
        }
        // Cutting starts at a plunge ("G01 Z-") and ends at the retract line. Checks further down
        // depend on this flag.
        if (l.startsWith(QLatin1String("G01 Z-")))
            cutting = true;
        if (l == QLatin1String("G00 Z1.0 F1000"))
            cutting = false;
        const bool hasF = l.contains(QLatin1Char('F'));
        if (hasF) {
            // An F word may appear only on the header's feed line, on a plunge, on the retract
            // line, or at the end of a move (the return pass's first move carries " F500", the
            // default program feed).
            EXPECT_TRUE(l.startsWith(QLatin1Char('F')) || l.startsWith(QLatin1String("G01 Z-")) ||
                        l == QLatin1String("G00 Z1.0 F1000") || l.endsWith(QLatin1String(" F500")));
        }
        if (l.startsWith(QLatin1String("G01 X")) || l.startsWith(QLatin1String("G00 X"))) {
            const QStringList words = l.split(QLatin1Char(' '));
            ASSERT_GE(words.size(), 3);
            EXPECT_TRUE(coordinate.match(words[1].mid(1)).hasMatch());
            EXPECT_TRUE(coordinate.match(words[2].mid(1)).hasMatch());
            // A negative zero is never written, on either axis.
            EXPECT_NE(words[1], QStringLiteral("X-0.0"));
            EXPECT_NE(words[2], QStringLiteral("Y-0.0"));
            // A feed move in X and Y may only come between a plunge and its retract.
            if (l.startsWith(QLatin1String("G01"))) {
                EXPECT_TRUE(cutting);
            }
        }
    }
    // The program must end with the tool retracted.
    EXPECT_FALSE(cutting);
}
