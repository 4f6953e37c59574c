// velisto-engraver's realtime side over its pseudo-terminal: status reports,
// the feed hold (by "!" and by the machine's own button), the planner's
// size, the lock at power-up, the limits and the resets, each as a GRBL 1.1
// controller answers them.
#include "tests/engraver/EngraverProcess.h"
#include "tests/engraver/MachineLines.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>

using namespace velisto::test;

namespace {

int oksIn(const Lines &lines) { return int(std::count(lines.begin(), lines.end(), "ok")); }

// Moves one after the other along X, each `step` mm further out, short
// enough that what waits of them fits the receive buffer.
std::string movesAlongX(int first, int last, int step, const char *feed = "")
{
    std::string out;
    for (int i = first; i <= last; ++i)
        out += "G1X-" + std::to_string(step * i) + (i == first ? feed : "") + "\r";
    return out;
}

struct StatusCase {
    std::vector<std::string> options;
    std::string sent;   // before the "?"
    Lines before;       // what answers it before the report
    std::string report; // the report, or how it starts
    std::string part;   // and what it holds further on
};

} // namespace

TEST(EngraverRealtime, TheStatusReportTellsEachStateAndAnswersNoLine)
{
    const std::string zeros = "MPos:0.000,0.000,0.000|";
    const std::string rest = "|FS:0,0|WCO:0.000,0.000,0.000>";
    const StatusCase cases[] = {
        // Homing on: locked from the start.
        {{}, "", {}, "<Alarm|" + zeros + "Bf:15,127" + rest, ""},
        {{"--homing-off"}, "", {}, "<Idle|" + zeros + "Bf:15,127" + rest, ""},
        // A hold with nothing moving is complete at once.
        {{"--homing-off"}, "!", {}, "<Hold:0|" + zeros + "Bf:15,127" + rest, ""},
        // The spindle's speed as it turns.
        {{"--homing-off"}, "M3 S850\r", {"ok"}, "<Idle|" + zeros + "Bf:15,127|FS:0,850|WCO:0.000,0.000,0.000>", ""},
        // A move of ten seconds: one block taken.
        {{"--homing-off", "--time-scale", "1"}, "G1 X-10 F60\r", {"ok"}, "<Run|MPos:", "|Bf:14,127|FS:"},
    };
    for (const StatusCase &c : cases) {
        std::vector<std::string> options = c.options;
        if (std::find(options.begin(), options.end(), "--time-scale") == options.end())
            options.insert(options.end(), {"--time-scale", "0"});
        EngraverProcess e{options};
        ASSERT_TRUE(e.open());
        e.send(c.sent);
        Lines got = e.status();
        ASSERT_FALSE(got.empty()) << c.sent;
        const std::string report = got.back();
        got.pop_back();
        EXPECT_EQ(got, c.before) << c.sent;
        EXPECT_TRUE(startsWith(report, c.report)) << c.sent << ": " << report;
        EXPECT_TRUE(contains(report, c.part)) << c.sent << ": " << report;
        // The next line's answer is its own: the report answered nothing.
        EXPECT_EQ(e.exchange("$G").back(), "ok") << c.sent;
    }
}

TEST(EngraverRealtime, AFeedHoldSlowsToAStopKeepsPlanningUntilFullAndGoesOnAtTheCycleStart)
{
    EngraverProcess e{{"--homing-off", "--time-scale", "1"}};
    ASSERT_TRUE(e.open());
    // Thirty moves of 2 mm at 10 mm/s: fifteen planned at once.
    e.send(movesAlongX(1, 30, 2, "F600"));
    Lines answers;
    for (int i = 0; i < 15; ++i)
        answers.push_back(e.line().value_or("(none)"));
    ASSERT_EQ(answers, Lines(15, "ok"));
    // Up to speed, then "!": it slows down at 10 mm/s² (Hold:1), then
    // stands, the hold complete (Hold:0).
    Lines between;
    ASSERT_FALSE(e.statusUntil([](const std::string &r) { return feedOf(r) >= 300; }, &between).empty());
    e.send("!");
    Lines got = e.status();
    ASSERT_FALSE(got.empty());
    EXPECT_TRUE(startsWith(got.back(), "<Hold:1|")) << got.back();
    between.insert(between.end(), got.begin(), got.end() - 1);
    const std::string held = e.statusUntil([](const std::string &r) { return startsWith(r, "<Hold:0|"); }, &between);
    ASSERT_FALSE(held.empty());
    EXPECT_TRUE(contains(held, "|FS:0,")) << held;
    // Blocks that ended while it slowed made room for as many more lines;
    // now the planner is full and no "ok" comes while the hold lasts
    // (unheld, a block of these would end every 0.2 s), nor does the tool move.
    EXPECT_TRUE(contains(held, "|Bf:0,")) << held;
    const int answered = 15 + oksIn(between);
    EXPECT_LT(answered, 30);
    Lines whileHeld;
    const auto heldAt = std::chrono::steady_clock::now();
    const std::string still = e.statusUntil(
        [&](const std::string &) { return std::chrono::steady_clock::now() - heldAt >= std::chrono::milliseconds(1500); },
        &whileHeld);
    EXPECT_EQ(whileHeld, Lines{});
    EXPECT_EQ(xOf(still), xOf(held)) << still;
    EXPECT_TRUE(startsWith(still, "<Hold:0|")) << still;
    // "~": it goes on, the next "ok" comes when a block ends, and every
    // line is answered by the end.
    e.send("~");
    got = e.status();
    ASSERT_FALSE(got.empty());
    EXPECT_TRUE(startsWith(got.back(), "<Run|")) << got.back();
    int oks = answered + oksIn(got);
    while (oks < 30) {
        const std::optional<std::string> l = e.line();
        ASSERT_TRUE(l.has_value()) << oks << " answered";
        oks += *l == "ok";
    }
    EXPECT_TRUE(startsWith(e.statusUntil([](const std::string &r) { return startsWith(r, "<Idle|"); }),
                           "<Idle|MPos:-60.000,0.000,0.000|Bf:15,127|"));
}

TEST(EngraverRealtime, TheHoldButtonHoldsAtItsLineForItsSecondsThenGoesOnByItself)
{
    // Held when the fifth line has come, let go two seconds later.
    EngraverProcess e{{"--homing-off", "--time-scale", "0", "--hold-at", "5,2"}};
    ASSERT_TRUE(e.open());
    const auto sent = std::chrono::steady_clock::now();
    e.send(movesAlongX(1, 25, 1, "F600"));
    // Four lines ran; from the fifth on fifteen are planned while it holds
    // and the twentieth waits.
    Lines answers;
    for (int i = 0; i < 19; ++i)
        answers.push_back(e.line().value_or("(none)"));
    ASSERT_EQ(answers, Lines(19, "ok"));
    const Lines got = e.status();
    ASSERT_EQ(got.size(), 1u) << got.front();
    EXPECT_TRUE(startsWith(got.back(), "<Hold:0|MPos:-4.000,0.000,0.000|Bf:0,")) << got.back();
    // Let go: the rest is answered, not before the two seconds.
    Lines rest;
    const std::string after = e.statusUntil([](const std::string &r) { return !startsWith(r, "<Hold"); }, &rest);
    while (oksIn(rest) < 6) {
        const std::optional<std::string> l = e.line();
        ASSERT_TRUE(l.has_value());
        rest.push_back(*l);
    }
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
    EXPECT_EQ(rest, Lines(6, "ok"));
    EXPECT_TRUE(startsWith(after, "<Idle|") || startsWith(after, "<Run|")) << after;
    EXPECT_TRUE(startsWith(e.status().back(), "<Idle|MPos:-25.000,0.000,0.000|Bf:15,127|"));
    EXPECT_EQ(e.recordOf(25).size(), 25u);
}

TEST(EngraverRealtime, ThePlannerTakesItsBlocksAndCommentsAndShortMovesTakeNone)
{
    for (const int blocks : {15, 35}) {
        const std::string size = std::to_string(blocks);
        std::vector<std::string> options{"--homing-off", "--time-scale", "0"};
        if (blocks != 15)
            options.insert(options.end(), {"--planner-blocks", size});
        EngraverProcess e{options};
        ASSERT_TRUE(e.open());
        EXPECT_EQ(e.exchange("$I"), (Lines{"[VER:1.1h.20190830:]", "[OPT:V," + size + ",128]", "ok"}));
        // Held, nothing runs: each move takes a block; a move to where the
        // last one ends (no step to go) and a comment take none.
        e.send("!");
        for (int i = 1; i <= blocks; ++i) {
            const std::string standing = "G0 X-" + std::to_string(i - 1);
            const std::string move = "G0 X-" + std::to_string(i);
            ASSERT_EQ(e.exchange(standing), Lines{"ok"}) << size << ": " << standing;
            ASSERT_EQ(e.exchange("(pass " + std::to_string(i) + ")"), Lines{"ok"}) << size;
            ASSERT_EQ(e.exchange(move), Lines{"ok"}) << size << ": " << move;
        }
        // Full: one more move waits.
        e.send("G0 X-" + std::to_string(blocks + 1) + "\r");
        const Lines got = e.status();
        ASSERT_EQ(got.size(), 1u) << size << ": " << got.front();
        EXPECT_TRUE(contains(got.back(), "|Bf:0,")) << size << ": " << got.back();
        e.send("~");
        EXPECT_EQ(e.line().value_or(""), "ok") << size;
    }
}

TEST(EngraverRealtime, WithHomingOnItStartsLockedAndAnswersSystemCommandsUntilUnlocked)
{
    for (const auto &[unlock, answer] : kUnlocks) {
        EngraverProcess e{{"--time-scale", "0", "--homing-time", "0"}};
        ASSERT_TRUE(e.open());
        EXPECT_TRUE(startsWith(e.status().back(), "<Alarm|")) << unlock;
        EXPECT_EQ(e.exchange("G0 X-1"), Lines{"error:9"}) << unlock;
        EXPECT_EQ(e.exchange("$$").size(), 35u) << unlock; // 34 settings and "ok"
        EXPECT_EQ(e.exchange("$G"), (Lines{"[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]", "ok"})) << unlock;
        EXPECT_EQ(e.exchange(unlock), answer);
        EXPECT_TRUE(startsWith(e.status().back(), "<Idle|")) << unlock;
        EXPECT_EQ(e.exchange("G0 X-1"), Lines{"ok"}) << unlock;
    }
}

TEST(EngraverRealtime, AfterALimitTheResetMessageComesLateAndAResetBeforeItIsDropped)
{
    EngraverProcess e{{"--time-scale", "0", "--homing-time", "0"}};
    ASSERT_TRUE(e.open());
    ASSERT_EQ(e.exchange("$H"), Lines{"ok"});
    ASSERT_EQ(e.exchange("G0 X-100"), Lines{"ok"});
    // A line beyond the travel with a reset right behind it: the reset
    // comes before the message and is dropped.
    e.send("G0 X1\r\x18");
    EXPECT_EQ(e.linesUntil([](const std::string &l) { return l == kResetToContinue; }),
              (Lines{"ALARM:2", kResetToContinue}));
    // Still in the alarm, where it stopped; lines are not read.
    e.send("G0 X-1\r");
    EXPECT_EQ(e.status(), Lines{"<Alarm|MPos:-100.000,-149.000,-1.000|Bf:15,120|FS:0,0|WCO:0.000,0.000,0.000>"});
    // A reset after the message is taken.
    e.send("\x18");
    EXPECT_EQ(e.linesUntil([](const std::string &l) { return l == kUnlock; }), (Lines{"ok", "", kStartUp, kUnlock}));
    EXPECT_EQ(e.recordOf(4), (Lines{"$H", "G0 X-100", "G0 X1", "<0x18>"}));
}

TEST(EngraverRealtime, ALineBeyondTheTravelWhileMovingHoldsToAStopBeforeItsAlarm)
{
    EngraverProcess e{{"--time-scale", "1", "--homing-time", "0"}};
    ASSERT_TRUE(e.open());
    ASSERT_EQ(e.exchange("$H"), Lines{"ok"});
    ASSERT_EQ(e.exchange("G1 X-100 F600"), Lines{"ok"}); // 49 mm from home at X -149
    ASSERT_FALSE(e.statusUntil([](const std::string &r) { return feedOf(r) >= 300; }).empty());
    e.send("G0 X1\r");
    Lines got = e.status();
    ASSERT_FALSE(got.empty());
    EXPECT_TRUE(startsWith(got.back(), "<Hold:1|")) << got.back();
    got = e.linesUntil([](const std::string &l) { return l == kResetToContinue; });
    EXPECT_EQ(got, (Lines{"ALARM:2", kResetToContinue}));
    // It stood short of the move's end and of where it was: the position holds.
    const std::string report = e.status().back();
    EXPECT_TRUE(startsWith(report, "<Alarm|")) << report;
    EXPECT_GT(xOf(report), -149.0) << report;
    EXPECT_LT(xOf(report), -100.0) << report;
}

struct ResetCase {
    std::string name;
    std::string sent;        // after the move
    std::string state;       // waited for before the reset
    Lines reset;             // what the reset answers
    std::string nextAnswer;  // then a move's answer
};

TEST(EngraverRealtime, AResetClearsTheWorkOffsetAndLocksOnlyAMovingMachine)
{
    const ResetCase cases[] = {
        {"moving", "", "<Run|", {"ALARM:3", "", kStartUp, kUnlock}, "error:9"},
        {"slowing", "!", "<Hold:1|", {"ALARM:3", "", kStartUp, kUnlock}, "error:9"},
        {"held", "!", "<Hold:0|", {"", kStartUp}, "ok"},
    };
    for (const ResetCase &c : cases) {
        EngraverProcess e{{"--homing-off", "--time-scale", "1"}};
        ASSERT_TRUE(e.open());
        ASSERT_EQ(e.exchange("G92 X10"), Lines{"ok"}) << c.name; // work X 10 at machine 0
        ASSERT_EQ(e.exchange("G1 X-40 F600"), Lines{"ok"}) << c.name;
        ASSERT_FALSE(e.statusUntil([](const std::string &r) { return feedOf(r) >= 300; }).empty()) << c.name;
        e.send(c.sent);
        ASSERT_FALSE(e.statusUntil([&](const std::string &r) { return startsWith(r, c.state); }).empty()) << c.name;
        e.send("\x18");
        EXPECT_EQ(e.linesUntil([&](const std::string &l) { return l == c.reset.back(); }), c.reset) << c.name;
        Lines params = e.exchange("$#");
        EXPECT_NE(std::find(params.begin(), params.end(), "[G92:0.000,0.000,0.000]"), params.end()) << c.name;
        EXPECT_EQ(e.exchange("G0 X-1"), Lines{c.nextAnswer}) << c.name;
    }
}
