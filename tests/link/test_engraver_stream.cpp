// The session over a real serial device: velisto-engraver's pseudo-terminal.
#include "engraving/ProgramDriver.h"
#include "link/EngraverSession.h"
#include "link/SerialLink.h"
#include "tests/link/LinkFixtures.h"
#include "tests/support/DesignFixture.h"
#include "tests/support/RecordingPlatform.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace velisto;
using namespace velisto::link;

namespace {

// A generated program: a round 10.5 mm seal with a cross of ink.
QStringList generatedProgram()
{
    DesignState d;
    test::paintDesign(d, 250, false, [](int x, int y) { return std::abs(x - 125) < 12 || std::abs(y - 125) < 12; });
    engraving::NcMemos memos;
    engraving::buildProgram(d, engraving::NcSettings{}, memos);
    return memos.Nccode.lines();
}

// Where each move of the program takes the tool, read by hand from its
// X, Y, Z words (absolute millimetres; absent words keep their values).
QStringList expectedPath(const QStringList &program, double x, double y, double z)
{
    static const QRegularExpression word(QStringLiteral("([XYZ])(-?[0-9.]+)"));
    QStringList path;
    for (const QString &line : program) {
        if (!line.startsWith(QLatin1Char('G')) || line.startsWith(QLatin1String("G92")))
            continue;
        bool moved = false;
        for (auto it = word.globalMatch(line); it.hasNext();) {
            const auto m = it.next();
            const double v = m.captured(2).toDouble();
            (m.captured(1) == "X" ? x : m.captured(1) == "Y" ? y : z) = v;
            moved = true;
        }
        if (moved)
            path << QStringLiteral("%1 %2 %3 %4")
                        .arg(line.startsWith(QLatin1String("G01")) || line.startsWith(QLatin1String("G1 ")) ? "G1" : "G0")
                        .arg(x, 0, 'f', 3)
                        .arg(y, 0, 'f', 3)
                        .arg(z, 0, 'f', 3);
    }
    return path;
}

struct OverPty : ::testing::Test {
    test::RecordingPlatform platform;
    test::LocalEngraver engraver;
    EngraverSession s;

    // Instant moves unless the options say otherwise.
    void start(QStringList options = {"--motion-time", "0"})
    {
        ASSERT_TRUE(engraver.start(options));
        qputenv(kEngraverDeviceVariable, engraver.device.toLocal8Bit());
        s.calibrationMs = 50;
        s.settleMs = 0;
        s.drainSilenceMs = 200;
        s.FormCreate(300);
        qunsetenv(kEngraverDeviceVariable);
        ASSERT_EQ(s.ComboBox1, QStringList{engraver.device});
        run(&EngraverSession::Button12Click);
        ASSERT_TRUE(s.linkOpen()) << platform.messages.join('\n').toStdString();
        ASSERT_TRUE(platform.messages.isEmpty()) << platform.messages.join('\n').toStdString();
    }
    template <typename Command>
    void run(Command command)
    {
        (s.*command)();
        ASSERT_TRUE(test::settle(s));
    }
};

} // namespace

TEST_F(OverPty, AWholeProgramIsStreamedAndEveryLineAnsweredOk)
{
    start();
    // The settings came to their closing "ok", then homing.
    EXPECT_EQ(s.Memo1.filter("CR -> ").last(), "CR -> ok");
    EXPECT_GT(s.Memo1.filter("CR -> ").size(), 3);
    run(&EngraverSession::Button4Click); // mount at the default origin
    const QStringList program = generatedProgram();
    ASSERT_GT(program.size(), 100);
    s.hooks.program = [&] { return program; };
    s.Button11Click();
    run(&EngraverSession::Button6Click);
    EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join('\n').toStdString();
    EXPECT_EQ(s.soshin_gyobango(), "0");
    EXPECT_TRUE(s.Label4().startsWith("彫刻が終わりました")) << s.Label4().toStdString();

    QStringList expectedReceived{"$$", "$H", "$H", "G92 X-20 Y-20Z1", "G0 X0 Y0", "G0 Z0"};
    expectedReceived << program;
    EXPECT_EQ(engraver.received(), expectedReceived);
    // Every line answered "ok": two log lines per program line.
    const QStringList replies = test::withoutStatus(s.Memo2);
    const QStringList log = replies.mid(replies.size() - 2 * program.size());
    for (int i = 0; i < program.size(); ++i) {
        ASSERT_EQ(log[2 * i], ">>ok") << program[i].toStdString();
        ASSERT_EQ(log[2 * i + 1], program[i]);
    }
    // The tool followed the program, Z included; the mount left it at the work origin.
    QStringList path = engraver.path();
    ASSERT_GE(path.size(), 2);
    EXPECT_EQ(path.mid(0, 2), (QStringList{"G0 0.000 0.000 1.000", "G0 0.000 0.000 0.000"}));
    EXPECT_EQ(path.mid(2), expectedPath(program, 0, 0, 0));
}

TEST_F(OverPty, AMoveOutsideTheTravelStopsTheStreamAtItsAlarm)
{
    start();
    run(&EngraverSession::Button4Click); // the work origin 20 mm from home
    // Homed: X at -149, Z at -1 in machine millimetres; X500 lies beyond 0.
    s.hooks.program = [] { return QStringList{"G0 Z-1", "G0 X500", "G0 X0", "M5"}; };
    run(&EngraverSession::Button6Click);
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].contains("\"ALARM:2\"")) << platform.messages[0].toStdString();
    EXPECT_TRUE(platform.messages[0].contains("2 行目: G0 X500")) << platform.messages[0].toStdString();
    EXPECT_TRUE(platform.messages[0].contains("「機械原点」")) << platform.messages[0].toStdString();
    EXPECT_EQ(engraver.received().mid(6), (QStringList{"G0 Z-1", "G0 X500"}));
    EXPECT_TRUE(s.needsHoming());
    // "機械原点" resets the machine first, then homes; the next line is
    // answered in step.
    run(&EngraverSession::Button13Click);
    EXPECT_EQ(engraver.received().mid(8), (QStringList{"<0x18>", "$H"}));
    EXPECT_FALSE(s.needsHoming());
    run(&EngraverSession::Button4Click);
    s.hooks.program = [] { return QStringList{"G0 Z-1"}; };
    run(&EngraverSession::Button6Click);
    const QStringList replies = test::withoutStatus(s.Memo2);
    EXPECT_EQ(replies.mid(replies.size() - 2), (QStringList{">>ok", "G0 Z-1"}));
    EXPECT_EQ(platform.messages.size(), 1) << platform.messages.join('\n').toStdString();
}

TEST_F(OverPty, ALinkThatDropsMidStreamEndsItWithAMessage)
{
    start({"--motion-time", "0", "--drop-after", "10"}); // "$$", "$H", the mount, then four program lines
    run(&EngraverSession::Button4Click);
    s.hooks.program = [] {
        QStringList p;
        for (int i = 0; i < 20; ++i)
            p << QStringLiteral("G0 Z-%1").arg(i);
        return p;
    };
    run(&EngraverSession::Button6Click);
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].contains("見つからないか、読み取れなくなりました")) << platform.messages[0].toStdString();
    // The machine's last "ok" may go down with the device: the line named is
    // the one in flight, the fourth or the fifth.
    EXPECT_TRUE(platform.messages[0].contains("4 行目: G0 Z-3") || platform.messages[0].contains("5 行目: G0 Z-4"))
        << platform.messages[0].toStdString();
    EXPECT_FALSE(s.linkOpen());
    EXPECT_FALSE(s.streaming());
    EXPECT_EQ(s.soshin_gyobango(), "0");
    EXPECT_EQ(engraver.received().size(), 10);
    EXPECT_EQ(s.Memo2.filter("G0 Z-").mid(0, 4), (QStringList{"G0 Z-0", "G0 Z-1", "G0 Z-2", "G0 Z-3"}));
    s.Button14Click(); // leaving with no link is harmless
}
