#include "tests/engraving/CarveFixture.h"
#include "engraving/CarveMap.h"
#include "raster/FrameRings.h"
#include "platform/Platform.h"
#include "engraving/ProgramDriver.h"
#include "raster/SealSizes.h"
#include "platform/TextFile.h"
#include "tests/support/RecordingPlatform.h"
#include "tests/support/SealDesigns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

using namespace velisto;
using namespace velisto::engraving;
using namespace velisto::engraving::test;
using velisto::test::removeFrame;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Program : CarveFixture {
    velisto::test::RecordingPlatform platform;
    QString path(const QString &name) { return QDir(platform.downloadsDir()).filePath(name); }
    RunOutcome run(RunMode mode = RunMode::MakeAndEngrave) { return Button72Click(s, settings, mode, memos); }
};

} // namespace

TEST_F(Program, CarveMapWithAndWithoutFrame)
{
    maruwaku(s, 10.5, 10.5, 0.5);
    s.BmpAry1(125, 125) = 1; // ink inside
    s.BmpAry1(125, 25) = 1;  // ink on the ring
    s.BmpAry1(5, 5) = 1;     // ink outside the blank
    ASSERT_TRUE(seal::waku_hanbetsu(s));
    tyokokudata(s);
    EXPECT_EQ(s.BmpAryHori(125, 125), 0); // characters stay raised
    EXPECT_EQ(s.BmpAryHori(125, 100), 1); // background removed
    EXPECT_EQ(s.BmpAryHori(125, 25), 0);  // the ring stays
    EXPECT_EQ(s.BmpAryHori(5, 5), 0);     // outside the blank
    EXPECT_EQ(s.BmpAryHori(125, 10), 0);
    int carved = 0;
    for (int x = 0; x < 250; ++x)
        for (int y = 0; y < 250; ++y) {
            const bool expect = s.BmpAryInzai(x, y) != 0 && s.BmpAryWaku(x, y) != 1 && s.BmpAry1(x, y) != 1;
            ASSERT_EQ(s.BmpAryHori(x, y), expect ? 1 : 0) << x << "," << y;
            carved += expect;
        }
    EXPECT_GT(carved, 25000);

    removeFrame(s);
    ASSERT_FALSE(seal::waku_hanbetsu(s));
    tyokokudata(s);
    for (int x = 0; x < 250; ++x)
        for (int y = 0; y < 250; ++y)
            ASSERT_EQ(s.BmpAryHori(x, y), x == 125 && y == 125 ? 1 : 0) << x << "," << y;
}

TEST_F(Program, EmptyCarveMapGivesTheSevenLinesInMemoAndFile)
{
    // No frame and no ink.
    const RunOutcome out = run();
    const QStringList expected = linesOf({"S850", "F500", "G0 Z1", "M3", "G0 Z1", "G0 X0Y0", "M5"});
    EXPECT_EQ(memos.Nccode, expected);
    EXPECT_EQ(out.programPath, path(QStringLiteral("tyokokudata.nc")));
    EXPECT_EQ(fileBytes(out.programPath), QByteArray("\xEF\xBB\xBFS850\nF500\nG0 Z1\nM3\nG0 Z1\nG0 X0Y0\nM5"));
    EXPECT_EQ(platform.messages, QStringList{QStringLiteral("NCCode:") + out.programPath});
    EXPECT_TRUE(out.showEngraver);
    EXPECT_EQ(out.inzaiSize, QStringLiteral("10"));
    EXPECT_EQ(out.edit3, QStringLiteral("10"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("inzaiset.nc"))));
}

TEST_F(Program, HeaderTakesTheSelectedItems)
{
    settings.spindleSpeed = QStringLiteral("1000");
    settings.programFeed = QStringLiteral("150");
    buildProgram(s, settings, memos);
    EXPECT_EQ(memos.Nccode.mid(0, 4), linesOf({"S1000", "F150", "G0 Z1", "M3"}));
}

TEST_F(Program, FramelessDesignIsEngravedWithTheEnlargedDiameter)
{
    s.BmpAryInzai.fill(1);
    s.BmpAry1(101, 100) = 1;
    s.BmpAry1(103, 100) = 1; // a later pixel takes the first step... not here: both isolated
    QString used;
    buildProgram(s, settings, memos, &used);
    EXPECT_EQ(used, QStringLiteral("11.0526315789474"));
    // s = 11.0526315789474 / 210; the pixel (101, 100) lies 23.5 and 24.5 pixels from the centre.
    EXPECT_EQ(memos.Nccode.at(5), QStringLiteral("G00 X1.237 Y1.289"));
    EXPECT_EQ(settings.diameterText, QStringLiteral("10"));

    // With a frame the typed diameter is used as it stands.
    memos = {};
    s.BmpAryWaku(125, 25) = 1;
    s.BmpAryInzai.fill(0);
    buildProgram(s, settings, memos, &used);
    EXPECT_EQ(used, QStringLiteral("10"));
}

TEST_F(Program, DefaultPlungesOfBothPasses)
{
    maruwaku(s, 10.5, 10.5, 0.5);
    for (int x = 90; x < 160; ++x)
        for (int y = 110; y < 140; y += 3)
            s.BmpAry1(x, y) = 1;
    buildProgram(s, settings, memos);
    int mainPlunges = 0, outlinePlunges = 0;
    QString lastComment;
    for (const QString &l : memos.Nccode) {
        if (l.startsWith(QLatin1Char('(')))
            lastComment = l;
        if (l.startsWith(QLatin1String("G01 Z"))) {
            if (lastComment == QLatin1String("(1honbori-1)")) {
                EXPECT_EQ(l, QStringLiteral("G01 Z-0.65 F300"));
                ++mainPlunges;
            } else {
                EXPECT_EQ(lastComment, QStringLiteral("(3rinkaku-1)"));
                EXPECT_EQ(l, QStringLiteral("G01 Z-0.25 F200"));
                ++outlinePlunges;
            }
        }
    }
    EXPECT_GT(mainPlunges, 0);
    EXPECT_GT(outlinePlunges, 0);
    // Main-pass traces all come before the outline pass.
    EXPECT_LT(memos.Nccode.lastIndexOf(QStringLiteral("(1honbori-1)")),
              memos.Nccode.indexOf(QStringLiteral("(3rinkaku-1)")));
}

TEST_F(Program, SaveOnlyWritesTheSetupFileWhenAbsent)
{
    const RunOutcome first = run(RunMode::SaveOnly);
    const QString setup = path(QStringLiteral("inzaiset.nc"));
    EXPECT_EQ(first.setupPath, setup);
    EXPECT_FALSE(first.showEngraver);
    EXPECT_EQ(platform.messages, (QStringList{QStringLiteral("NCCode:") + first.programPath,
                                              QStringLiteral("inzaiset:") + setup}));
    EXPECT_EQ(memos.Nccode, linesOf({"$H", "G92 X-20.0 Y-20.0 Z2.0", "G0X0Y0", "G0Z0"}));
    EXPECT_EQ(fileBytes(setup), QByteArray("\xEF\xBB\xBF$H\nG92 X-20.0 Y-20.0 Z2.0\nG0X0Y0\nG0Z0"));
    EXPECT_EQ(readTextFile(first.programPath).size(), 7);

    // Present: left alone whatever it holds; one message.
    writeTextFile(setup, {QStringLiteral("mine")});
    platform.messages.clear();
    const RunOutcome second = run(RunMode::SaveOnly);
    EXPECT_TRUE(second.setupPath.isEmpty());
    EXPECT_EQ(platform.messages, QStringList{QStringLiteral("NCCode:") + second.programPath});
    EXPECT_EQ(readTextFile(setup), QStringList{QStringLiteral("mine")});
    EXPECT_EQ(memos.Nccode.size(), 7);
    EXPECT_EQ(modeForCaption(QStringLiteral("コード保存")), RunMode::SaveOnly);
    EXPECT_EQ(modeForCaption(QStringLiteral("コード作成")), RunMode::MakeAndEngrave);
}

TEST_F(Program, EveryRunOverwritesTheFileAndRepeatsItself)
{
    maruwaku(s, 10.5, 10.5, 0.5);
    for (int x = 100; x < 150; ++x)
        s.BmpAry1(x, 120) = 1;
    const RunOutcome out = run();
    const LineText first = memos.Nccode;
    const QByteArray bytes = fileBytes(out.programPath);
    run();
    EXPECT_EQ(memos.Nccode, first);
    EXPECT_EQ(fileBytes(out.programPath), bytes);
    EXPECT_TRUE(bytes.endsWith("\nM5"));
    EXPECT_EQ(readTextFile(out.programPath), first);
}

TEST_F(Program, BadDiameterIsRefusedBeforeAnythingIsWritten)
{
    memos.Nccode = linesOf({"earlier"});
    for (const char *bad : {"abc", "0", "-3", "", "1e300"}) {
        settings.diameterText = QString::fromLatin1(bad);
        EXPECT_THROW(run(), VelistoError) << bad;
        EXPECT_EQ(memos.Nccode, linesOf({"earlier"})) << bad;
    }
    EXPECT_TRUE(platform.messages.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("tyokokudata.nc"))));
    settings.diameterText = QStringLiteral("abc");
    try {
        run();
    } catch (const VelistoError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("'abc' は浮動小数点数ではありません"));
    }
}

TEST_F(Program, UnwritableProgramFileShowsTheFileErrorAndNoNotice)
{
    // A folder in the way of the file.
    QDir(platform.downloadsDir()).mkdir(QStringLiteral("tyokokudata.nc"));
    EXPECT_THROW(run(RunMode::SaveOnly), VelistoError);
    EXPECT_TRUE(platform.messages.isEmpty());
    EXPECT_EQ(memos.Nccode.size(), 7); // the whole program stays in the memo
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("inzaiset.nc"))));
}

TEST_F(Program, UserLocaleDiameter)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    settings.diameterText = QStringLiteral("10,5");
    maruwaku(s, 10.5, 10.5, 0.5);
    s.BmpAry1.fill(0);
    const RunOutcome out = run();
    EXPECT_EQ(out.edit3, QStringLiteral("10,5"));
    EXPECT_EQ(out.inzaiSize, QStringLiteral("10,5"));
    for (const QString &l : memos.Nccode)
        ASSERT_FALSE(l.contains(QLatin1Char(','))) << l.toStdString();
    settings.diameterText = QStringLiteral("10.5");
    EXPECT_THROW(run(), VelistoError);
    QLocale::setDefault(QLocale::c());
}

// A small composed design without a frame: a round blank whose ring was
// removed, a 5 x 3 stroke, a dot, and ink outside the blank that is never
// carved. Round trip on, the other settings at their defaults.
TEST_F(Program, GoldenProgramOfASmallDesign)
{
    maruwaku(s, 10.5, 10.5, 0.5);
    removeFrame(s);
    for (int x = 120; x <= 124; ++x)
        for (int y = 110; y <= 112; ++y)
            s.BmpAry1(x, y) = 1;
    s.BmpAry1(130, 140) = 1;
    s.BmpAry1(10, 10) = 1;
    s.BmpAry1(125, 22) = 1; // where the ring was
    settings.roundTrip = true;

    const RunOutcome out = run();
    const QStringList expected = linesOf({
        "S850", "F500", "G0 Z1", "M3",
        // main pass: the stroke's three inner pixels, back onto the start by a jump
        "(1honbori-1)", "G00 X0.184 Y0.711", "G01 Z-0.65 F300", "G01 X0.184 Y0.711", "G01 X0.079 Y0.711",
        "G01 X0.184 Y0.711", "(2honbori-2)", "G01 X0.079 Y0.711 F500", "G01 X0.184 Y0.711", "G01 X0.184 Y0.711",
        "G00 Z1.0 F1000",
        // outline pass: the stroke's rim, closed on its start pixel
        "(3rinkaku-1)", "G00 X0.237 Y0.763", "G01 Z-0.25 F200", "G01 X0.237 Y0.763", "G01 X0.026 Y0.763",
        "G01 X0.026 Y0.658", "G01 X0.237 Y0.658", "G01 X0.237 Y0.763", "(4rinkaku-2)", "G01 X0.237 Y0.658 F500",
        "G01 X0.026 Y0.658", "G01 X0.026 Y0.763", "G01 X0.237 Y0.763", "G01 X0.237 Y0.763", "G00 Z1.0 F1000",
        // and the dot, after the pass's first step: one cut line at its centre
        "(3rinkaku-1)", "G00 X-0.289 Y-0.816", "G01 Z-0.25 F200", "G01 X-0.289 Y-0.816", "(4rinkaku-2)",
        "G01 X-0.289 Y-0.816 F500", "G00 Z1.0 F1000",
        "G0 Z1", "G0 X0Y0", "M5",
    });
    ASSERT_EQ(memos.Nccode.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(memos.Nccode[i], expected[i]) << "line " << i + 1;
    EXPECT_EQ(readTextFile(out.programPath), expected);
    EXPECT_EQ(out.inzaiSize, QStringLiteral("10")); // never the enlarged diameter
    EXPECT_EQ(out.edit3, QStringLiteral("10"));
    EXPECT_EQ(out.passDiameter, QStringLiteral("11.0526315789474"));
    // nccode3 keeps the return path of the last trace.
    EXPECT_EQ(memos.nccode3, linesOf({"G01 X-0.289 Y-0.816"}));
}

TEST_F(Program, ErrorInsideAPassKeepsWhatWasWritten)
{
    // A diameter no machine number can carry, past the driver's guard.
    maruwaku(s, 10.5, 10.5, 0.5);
    settings.diameterText = QStringLiteral("1e300");
    EXPECT_THROW(buildProgram(s, settings, memos), VelistoError);
    ASSERT_GE(memos.Nccode.size(), 5);
    EXPECT_EQ(memos.Nccode.mid(0, 5), linesOf({"S850", "F500", "G0 Z1", "M3", "(1honbori-1)"}));
    EXPECT_NE(memos.Nccode.last(), QStringLiteral("M5"));
    // The text ends with its last whole line: nothing of the failed line stays.
    EXPECT_EQ(memos.Nccode.last(), QStringLiteral("(1honbori-1)"));
    EXPECT_EQ(memos.Nccode.text(), memos.Nccode.lines().join(QLatin1Char('\n')).toUtf8());
}
