// The engraver window while someone works the machine itself: its hold
// button, its reset input, and a machine without homing switches that has
// alarmed. velisto-engraver presses its own inputs when a given line has
// come (--hold-at, --reset-at); every wait is on what it recorded or what
// the window shows.
#include "link/EngraverDisplay.h"
#include "link/EngraverMessages.h"
#include "tests/link/EngraverWindowFixture.h"

#include <QElapsedTimer>
#include <QRegularExpression>

using namespace velisto;
using test::EngraverWindow;
using test::waitUntil;

namespace {

// 1 mm cuts at F60 (about a second each at the machine's own pace) between
// the spindle's lines: lines 4 to moves + 3 are "G1 X1" to "G1 X<moves>".
QStringList cuts(int moves)
{
    QStringList program{"S850", "M3", "G1 Z-0.5 F60"};
    for (int i = 1; i <= moves; ++i)
        program << QStringLiteral("G1 X%1").arg(i);
    return program << "G0 Z1" << "M5";
}

// The machine records "$$" and "$H" at the connect and the mount's four
// lines before a program's first line.
constexpr int kBeforeProgram = 6;

// Seconds in "<what>：m分s秒" of a status text; -1 when it has none.
int secondsIn(const QString &text, const QString &what)
{
    const QRegularExpression re(what + QStringLiteral("\uFF1A(\\d+)分(\\d+)秒"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).toInt() * 60 + m.captured(2).toInt() : -1;
}

} // namespace

// A reset at the machine while a job runs: no line reaches the machine after
// it, the message names the line the job was at, and the toggle offers the
// mount again (the work origin is gone), whose press sends the mount.
// - In a hold with a line waiting for planner room: the machine answers that
//   line "ok" and says its start-up line only some milliseconds later; the
//   link sends nothing while the machine is held, so nothing goes into that
//   gap. The line named is the one in flight when the hold began.
// - Standing idle in the pause between two lines: the next line stays.
struct ResetCase {
    const char *name;
    const char *options;
    const char *pause;  // the pause per line (ms as the window counts them)
    int resetLine;      // the program line the machine had last taken
};

struct ResetAtTheMachine : EngraverWindow, ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetAtTheMachine, LetsNoLineThroughAndNamesTheLineItCut)
{
    const ResetCase c = GetParam();
    startEngraver(QString::fromLatin1(c.options).split(QLatin1Char(' ')));
    w->core.soshin_wait = QString::fromLatin1(c.pause);
    connect();
    clickAndSettle(w->ui->Button4);
    ASSERT_TRUE(platform.messages.isEmpty()) << messages();
    const QStringList program = cuts(20);
    useProgram(program);
    clickAndSettle(w->ui->Button6);

    const QStringList got = engraver.received();
    const int at = kBeforeProgram + c.resetLine; // the reset's place in the record
    ASSERT_GE(got.size(), at + 1);
    EXPECT_EQ(got.mid(kBeforeProgram, c.resetLine), program.mid(0, c.resetLine));
    EXPECT_EQ(got.mid(at), QStringList{"<reset>"}) << got.join(' ').toStdString();
    ASSERT_EQ(platform.messages.size(), 1) << messages();
    const QString message = platform.messages[0];
    EXPECT_TRUE(message.startsWith("彫刻機がリセットされました")) << messages();
    EXPECT_TRUE(message.contains(QStringLiteral("送信を止めました（%1 行目: %2）")
                                     .arg(c.resetLine)
                                     .arg(program[c.resetLine - 1])))
        << messages();
    // Standing, the machine threw no alarm: no homing is asked for.
    EXPECT_FALSE(message.contains("「機械原点」")) << messages();
    EXPECT_FALSE(w->core.needsHoming());

    EXPECT_EQ(w->ui->Button4->text(), "印材取り付け");
    platform.messages.clear();
    clickAndSettle(w->ui->Button4);
    EXPECT_TRUE(platform.messages.isEmpty()) << messages();
    EXPECT_EQ(engraver.received().mid(at + 1), (QStringList{"$H", "G92 X-20 Y-20Z1", "G0 X0 Y0", "G0 Z0"}));
}

INSTANTIATE_TEST_SUITE_P(
    EngraverWindow, ResetAtTheMachine,
    ::testing::Values(
        // The 27th line taken is program line 21, "G1 X18": the planner's 15
        // blocks are full by then, so it waits for room when the hold
        // comes; the reset comes 5 s into the hold.
        ResetCase{"FiveSecondsIntoAHoldWithALineWaiting", "--time-scale 1 --hold-at 27,30 --reset-at 27,5", "10",
                  21},
        // Program line 3 answered at once, then a pause of about a second
        // (ten times the calibration's 100 ms); the reset 0.3 s into it.
        ResetCase{"StandingIdleBetweenLines", "--reset-at 9,0.3", "20000", 3}),
    [](const auto &i) { return std::string(i.param.name); });

// The machine's hold button pressed for 8 s during long moves: the status
// line says the machine is paused from the first status that tells of it
// (within half a second) until the hold ends, no line goes meanwhile, and
// the engraving clock stands: neither the engraving time nor the time left
// jumps when the job goes on, and the job's time leaves the hold out.
TEST_F(EngraverWindow, AHoldIsShownAsPausedAndItsTimeIsNoJobTime)
{
    startEngraver({"--time-scale", "1", "--hold-at", "16,8"}); // at program line 10
    connect();
    clickAndSettle(w->ui->Button4);
    ASSERT_TRUE(platform.messages.isEmpty()) << messages();
    const QStringList program = cuts(14);
    useProgram(program);
    click(w->ui->Button11); // the preview: its estimate gives the progress

    struct Seen {
        qint64 ms;
        QString text;
        int recorded;
    };
    QList<Seen> seen;
    QElapsedTimer clock;
    qint64 holdCameMs = -1; // when the machine had recorded the hold's line
    bool shownAtFirstHoldStatus = true;
    bool sawHoldStatus = false;
    const auto show = w->core.hooks.changed;
    w->core.hooks.changed = [&, show] {
        show();
        const int recorded = int(engraver.received().size());
        if (holdCameMs < 0 && recorded >= 16)
            holdCameMs = clock.elapsed();
        if (!sawHoldStatus && !w->core.Memo2.isEmpty() && w->core.Memo2.last().startsWith(">><Hold")) {
            sawHoldStatus = true;
            shownAtFirstHoldStatus = w->ui->Label4->text() == link::kHeldText;
        }
        if (seen.isEmpty() || seen.last().text != w->ui->Label4->text())
            seen << Seen{clock.elapsed(), w->ui->Label4->text(), recorded};
    };
    clock.start();
    clickAndSettle(w->ui->Button6);
    const qint64 jobMs = clock.elapsed();
    w->core.hooks.changed = show;

    EXPECT_TRUE(platform.messages.isEmpty()) << messages();
    EXPECT_EQ(engraver.received().mid(kBeforeProgram), program);
    EXPECT_TRUE(sawHoldStatus);
    EXPECT_TRUE(shownAtFirstHoldStatus);
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < seen.size(); ++i)
        if (seen[i].text == link::kHeldText) {
            if (first < 0)
                first = i;
            last = i;
        }
    ASSERT_GE(first, 1) << "never shown as paused";
    // One stretch shown as paused, as long as the hold.
    for (qsizetype i = first; i <= last; ++i)
        EXPECT_EQ(seen[i].text, link::kHeldText) << seen[i].text.toStdString();
    ASSERT_LT(last + 1, seen.size());
    const Seen &before = seen[first - 1], &pausedFrom = seen[first], &pausedTo = seen[last], &after = seen[last + 1];
    ASSERT_GE(holdCameMs, 0);
    EXPECT_LE(pausedFrom.ms - holdCameMs, 500);
    EXPECT_GE(after.ms - pausedFrom.ms, 7500); // shown while it lasts
    // Nothing went while held.
    EXPECT_EQ(pausedTo.recorded, pausedFrom.recorded);
    const QString engraving = QStringLiteral("彫刻時間"), left = QStringLiteral("残り時間");
    std::string all;
    for (const Seen &s : seen)
        all += std::to_string(s.ms) + " " + s.text.toStdString() + "\n";
    ASSERT_GE(secondsIn(before.text, engraving), 0) << all;
    ASSERT_GE(secondsIn(after.text, engraving), 0) << after.text.toStdString();
    EXPECT_LE(secondsIn(after.text, engraving) - secondsIn(before.text, engraving), 2)
        << before.text.toStdString() << " / " << after.text.toStdString();
    EXPECT_LE(std::abs(secondsIn(after.text, left) - secondsIn(before.text, left)), 2)
        << before.text.toStdString() << " / " << after.text.toStdString();
    // The job's time: its own, the 8 s of the hold left out.
    const int engraved = secondsIn(w->ui->Label4->text(), engraving);
    EXPECT_TRUE(w->ui->Label4->text().startsWith("彫刻が終わりました")) << w->ui->Label4->text().toStdString();
    EXPECT_LE(std::abs(engraved - int(jobMs / 1000 - 8)), 2) << w->ui->Label4->text().toStdString();
}

// Homing turned off ($22=0), as on small engravers without switches: "停止"
// mid-cut throws "ALARM:3" and locks the machine, which then refuses "$H"
// ("error:5"). Homing ("機械原点") or a new connect sends "$X" then, says
// that the position is where the tool stands and that the blank is to be
// mounted again, and the mount and "彫刻" run to their last "ok".
struct HomingOffCase {
    const char *name;
    bool reconnect; // else "機械原点"
    const char *recovery[3];
};

struct HomingOffAfterAnAlarm : EngraverWindow, ::testing::WithParamInterface<HomingOffCase> {};

TEST_P(HomingOffAfterAnAlarm, UnlocksAndEngravesAgain)
{
    const HomingOffCase c = GetParam();
    startEngraver({"--homing-off", "--time-scale", "1"});
    connect();
    clickAndSettle(w->ui->Button4);
    ASSERT_TRUE(platform.messages.isEmpty()) << messages();
    useProgram(cuts(10));
    click(w->ui->Button6);
    ASSERT_TRUE(engraver.waitForReceived(kBeforeProgram + 6)); // cutting
    clickAndSettle(w->ui->Button8);
    EXPECT_EQ(engraver.received().last(), "<0x18>");
    EXPECT_TRUE(w->core.Memo2.contains(">>ALARM:3"));
    ASSERT_TRUE(w->core.needsHoming());
    platform.messages.clear();

    const int before = int(engraver.received().size());
    if (c.reconnect) {
        click(w->ui->Button10);
        ASSERT_FALSE(w->core.linkOpen());
        connect();
    } else {
        clickAndSettle(w->ui->Button13);
    }
    EXPECT_TRUE(platform.messages.isEmpty()) << messages();
    EXPECT_EQ(engraver.received().mid(before),
              (QStringList{QString::fromLatin1(c.recovery[0]), QString::fromLatin1(c.recovery[1]),
                           QString::fromLatin1(c.recovery[2])}));
    EXPECT_TRUE(w->core.Memo2.contains(">>[MSG:Caution: Unlocked]"));
    EXPECT_FALSE(w->core.needsHoming());
    const QString note = w->ui->Label5->text();
    EXPECT_TRUE(note.contains("「$X」で解除しました")) << note.toStdString();
    EXPECT_TRUE(note.contains("工具のいまの位置")) << note.toStdString();
    EXPECT_TRUE(note.contains("「印材取り付け」")) << note.toStdString();
    EXPECT_EQ(w->ui->Button4->text(), "印材取り付け");

    const int mountFrom = int(engraver.received().size());
    clickAndSettle(w->ui->Button4);
    EXPECT_TRUE(platform.messages.isEmpty()) << messages();
    EXPECT_EQ(engraver.received().mid(mountFrom), (QStringList{"$H", "G92 X-20 Y-20Z1", "G0 X0 Y0", "G0 Z0"}));
    const QStringList program{"G0 Z1", "G1 X1 F300", "G0 Z1"};
    useProgram(program);
    clickAndSettle(w->ui->Button6);
    EXPECT_TRUE(platform.messages.isEmpty()) << messages();
    EXPECT_EQ(engraver.received().mid(mountFrom + 4), program);
    EXPECT_EQ(replies(6), (QStringList{">>ok", program[0], ">>ok", program[1], ">>ok", program[2]}));
    EXPECT_TRUE(w->ui->Label4->text().startsWith("彫刻が終わりました")) << w->ui->Label4->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(EngraverWindow, HomingOffAfterAnAlarm,
                         ::testing::Values(
                             // The locked machine is reset first, read to its start-up line.
                             HomingOffCase{"ByHoming", false, {"<0x18>", "$H", "$X"}},
                             // It answers "$$" locked; the connect's homing is refused.
                             HomingOffCase{"ByReconnecting", true, {"$$", "$H", "$X"}}),
                         [](const auto &i) { return std::string(i.param.name); });

// Before any connect, every command that needs the machine says to connect
// first, and nothing reaches the machine.
TEST_F(EngraverWindow, EveryCommandBeforeAConnectSaysToConnect)
{
    startEngraver();
    useProgram({"G0 Z1"});
    for (QAbstractButton *b : {w->ui->Button13, w->ui->Button4, w->ui->Button6, w->ui->Button8, w->ui->Button1}) {
        platform.messages.clear();
        click(b);
        EXPECT_EQ(platform.messages, QStringList{link::messages::kNoLink}) << b->text().toStdString();
        EXPECT_FALSE(w->core.busy()) << b->text().toStdString();
    }
    EXPECT_TRUE(engraver.received().isEmpty());
    EXPECT_EQ(w->ui->Button4->text(), "印材取り付け");
}
