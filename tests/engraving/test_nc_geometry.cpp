/*
 * Tests how numbers become program text. The coordinate writer rounds to at most three decimals,
 * refuses values it cannot write, and ignores the default locale. Pixels are mapped to millimetres
 * with mirroring and turns, and the geometry's stored constants are pinned down. Diameter and
 * angle parsing, by contrast, does follow the user's locale, and diameters are bounded. The
 * panel's item lists and defaults must match NcSettings. Each test that changes
 * QLocale::setDefault sets the C locale back before it ends.
 */
#include "engraving/NcGeometry.h"
#include "engraving/NcSettings.h"
#include "platform/Platform.h"
#include "tests/engraving/CarveFixture.h"
#include "tests/engraving/WrittenText.h"

#include <QLocale>
#include <QRegularExpression>
#include <limits>
#include <gtest/gtest.h>

using namespace velisto;
using namespace velisto::engraving;
using namespace velisto::engraving::test;

TEST(CoordinateText, Table)
{
    struct Row {
        double v;
        const char *text;
    };
    // Trailing zeros are trimmed, but at least one decimal is always kept. Tiny values and
    // negative zero become "0.0", and 9.9996 carries to "10.0". Exact ties go to the even digit:
    // 12.0625 gives "12.062", while 0.1875 gives "0.188".
    const Row rows[] = {
        {1, "1.0"},          {-2.5, "-2.5"},       {3.14159, "3.142"},  {12.0625, "12.062"},
        {100, "100.0"},      {0.0004, "0.0"},      {-0.0004, "0.0"},    {-0.25, "-0.25"},
        {0.0625, "0.062"},   {0.1875, "0.188"},    {3, "3.0"},          {-12, "-12.0"},
        {0, "0.0"},          {-0.0, "0.0"},        {0.05, "0.05"},      {0.005, "0.005"},
        {-0.0625, "-0.062"},    {0.0015, "0.002"},    {-1.0625, "-1.062"}, {123456.789, "123456.789"},
        {1e-300, "0.0"},     {0.12, "0.12"},       {-0.1, "-0.1"},      {9.9996, "10.0"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(writtenText(r.v), QString::fromLatin1(r.text)) << r.v;
}

TEST(CoordinateText, NeverExponentGroupingOrLocale)
{
    // This locale uses a decimal comma and a grouping point; the writer's output must not change.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (double v : {1e6, -1e9, 1234567.125, 1e-7, -5e-5})
        EXPECT_FALSE(writtenText(v).contains(QRegularExpression(QStringLiteral("[eE,]")))) << v;
    EXPECT_EQ(writtenText(1234567.125), QStringLiteral("1234567.125"));
    QLocale::setDefault(QLocale::c());
}

TEST(CoordinateText, RefusesWhatCannotBeWritten)
{
    EXPECT_THROW(writtenText(std::numeric_limits<double>::infinity()), VelistoError);
    EXPECT_THROW(writtenText(std::numeric_limits<double>::quiet_NaN()), VelistoError);
    // Values like 1e17 are refused, while 123456.789 and 1234567.125 are written in full.
    EXPECT_THROW(writtenText(1e17), VelistoError);
}

namespace {
// The texts of pixel (x, y) as the program writes them: the rapid move to a
// lone pixel of the carve map on a 250 x 250 raster.
struct GeometryTexts : CarveFixture {
    QString pointOf(int x, int y)
    {
        side(250);
        s.BmpAryHori.fill(0);
        carve(x, y);
        return outline().at(1);
    }
};
} // namespace

TEST_F(GeometryTexts, PixelToMillimetresWithMirrorAndTurns)
{
    struct Row {
        const char *angle;
        bool mirror;
        int x, y;
        const char *X, *Y;
    };
    // At (101, 100) on side 250 with s = 10 / 210, X is 23.5 s = 1.119 and Y is 24.5 s = 1.167.
    // Mirroring negates X only, and 180 negates both.
    const Row rows[] = {
        {"0", false, 101, 100, "1.119", "1.167"},  {"0", false, 105, 102, "0.929", "1.071"},
        {"0", true, 101, 100, "-1.119", "1.167"},  {"180", false, 101, 100, "-1.119", "-1.167"},
        {"45", false, 101, 100, "-0.034", "1.616"},
    };
    for (const Row &r : rows) {
        // Each row starts from the defaults, so no earlier row's angle or mirror setting leaks in.
        settings = NcSettings{};
        settings.angle = QString::fromLatin1(r.angle);
        settings.mirror = r.mirror;
        SCOPED_TRACE(testing::Message() << r.angle << " mirror " << r.mirror << " (" << r.x << "," << r.y << ")");
        EXPECT_EQ(pointOf(r.x, r.y), QStringLiteral("G00 X%1 Y%2").arg(QLatin1String(r.X), QLatin1String(r.Y)));
    }
}

TEST_F(GeometryTexts, StoredValuesFollowTheProgramsConstant)
{
    const Geometry g = makeGeometry(10, 0, false, 250, 250);
    // s is the diameter over the side minus 40 pixels: 10 / 210.
    EXPECT_EQ(g.s, 10.0 / 210.0);
    EXPECT_EQ(g.sx, g.s);
    // phi = 180 x 3.1415928 / 180 = 3.1415928, not pi.
    EXPECT_EQ(g.phi, 3.1415928);
    // At angle 0, phi is a half turn built from 3.1415928, so sn is a small negative number rather
    // than 0.
    EXPECT_LT(g.sn, 0.0); // sin(3.1415928) is about -1.46e-7
    EXPECT_NEAR(g.sn, -1.4641e-7, 1e-10);
    EXPECT_EQ(makeGeometry(10, 0, true, 250, 250).sx, -g.s);
    // The pixel centres of an even side are never 0.
    EXPECT_EQ(unturnedX(g, 125), 0.5 * g.s);
    EXPECT_EQ(unturnedX(g, 124), -0.5 * g.s);
    // A diameter of 0: every text is 0.0.
    settings.diameterText = QStringLiteral("0");
    settings.angle = QStringLiteral("45");
    EXPECT_EQ(pointOf(30, 220), QStringLiteral("G00 X0.0 Y0.0"));
}

TEST(Diameter, ReadWithTheUsersLocale)
{
    EXPECT_EQ(readDiameter(QStringLiteral("10")), 10.0);
    EXPECT_EQ(readDiameter(QStringLiteral("10.5")), 10.5);
    try {
        readDiameter(QStringLiteral("abc"));
        FAIL();
    } catch (const VelistoError &e) {
        // The message quotes the text exactly as it was typed.
        EXPECT_EQ(e.text(), QStringLiteral("'abc' は浮動小数点数ではありません"));
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // With the decimal comma, "10,5" is read, but "1.000" is refused because grouping is not
    // accepted.
    EXPECT_EQ(readDiameter(QStringLiteral("10,5")), 10.5);
    EXPECT_THROW(readDiameter(QStringLiteral("1.000")), VelistoError); // no group separators
    // Both enlarged values show the ratio 21 / 19 at side 250 (19 becomes 21). The text follows
    // the locale's decimal sign and drops trailing zeros.
    EXPECT_EQ(enlargedDiameterText(10, 250), QStringLiteral("11,0526315789474"));
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(enlargedDiameterText(10, 250), QStringLiteral("11.0526315789474"));
    EXPECT_EQ(enlargedDiameterText(19, 250), QStringLiteral("21"));
    EXPECT_EQ(readAngle(QStringLiteral("-135")), -135.0);
    EXPECT_THROW(readAngle(QStringLiteral("4 5")), VelistoError);
}

TEST(Diameter, OnlyPositiveNumbersDriveTheMachine)
{
    // Up to the largest seal size, 24 mm, and the blank's margin of 6 mm.
    EXPECT_EQ(largestBlankMm(), 30.0);
    // Refused: empty or non-numeric text, zero and negatives, nan and inf, huge exponents, unit
    // suffixes, and anything above 30.
    for (const char *bad : {"", "abc", "0", "-10", "0.0", "nan", "inf", "1e9", "10mm", "150", "30.001"})
        EXPECT_THROW(checkedDiameter(QString::fromLatin1(bad), QStringLiteral("15mm")), VelistoError) << bad;
    // Surrounding spaces are accepted, and 30 itself is allowed.
    for (const char *good : {"10", " 12.5 ", "0.001", "30"})
        EXPECT_GT(checkedDiameter(QString::fromLatin1(good), QStringLiteral("15mm")), 0.0) << good;
}

TEST(PanelItems, ListsAndDefaults)
{
    EXPECT_EQ(outlineDepthItems().items, (QStringList{"0.15", "0.2", "0.25", "0.4"}));
    EXPECT_EQ(outlineDepthItems().defaultText(), "0.25");
    EXPECT_EQ(mainDepthItems().items, (QStringList{"0.4", "0.5", "0.6", "0.65", "0.7"}));
    EXPECT_EQ(mainDepthItems().defaultText(), "0.65");
    const QStringList feeds{"50", "100", "150", "200", "250", "300", "400"};
    EXPECT_EQ(outlineFeedItems().items, feeds);
    EXPECT_EQ(outlineFeedItems().defaultText(), "200");
    EXPECT_EQ(mainFeedItems().items, feeds);
    EXPECT_EQ(mainFeedItems().defaultText(), "300");
    EXPECT_EQ(programFeedItems().items, feeds + QStringList{"500"});
    EXPECT_EQ(programFeedItems().defaultText(), "500");
    EXPECT_EQ(spindleItems().items, (QStringList{"500", "600", "700", "850", "1000"}));
    EXPECT_EQ(spindleItems().defaultText(), "850");
    EXPECT_EQ(angleItems().items, (QStringList{"-135", "-90", "-45", "0", "45", "90", "135", "180"}));
    EXPECT_EQ(angleItems().defaultText(), "0");
    // Each NcSettings default must equal its list's default text, so a fresh panel and fresh
    // settings agree.
    const NcSettings d;
    EXPECT_EQ(d.diameterText, "10");
    EXPECT_EQ(d.outlineDepth, outlineDepthItems().defaultText());
    EXPECT_EQ(d.mainDepth, mainDepthItems().defaultText());
    EXPECT_EQ(d.outlineFeed, outlineFeedItems().defaultText());
    EXPECT_EQ(d.mainFeed, mainFeedItems().defaultText());
    EXPECT_EQ(d.programFeed, programFeedItems().defaultText());
    EXPECT_EQ(d.spindleSpeed, spindleItems().defaultText());
    EXPECT_EQ(d.angle, angleItems().defaultText());
    EXPECT_FALSE(d.roundTrip);
    EXPECT_FALSE(d.mirror);
}
