// velisto-engraver's resets over its pseudo-terminal: the machine's own reset
// input in each state, the start-up line that follows a reset in a write of
// its own, and the way out of an alarm with homing off, each as a GRBL 1.1
// controller answers them.
#include "tests/engraver/EngraverProcess.h"
#include "tests/engraver/MachineLines.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>

using namespace velisto::test;

namespace {

bool hasZeroOffset(const Lines &params)
{
    return std::find(params.begin(), params.end(), "[G92:0.000,0.000,0.000]") != params.end();
}

// Moves along X in work millimetres, from -first to -last.
Lines movesTo(int first, int last)
{
    Lines out;
    for (int i = first; i <= last; ++i)
        out.push_back("G0 X-" + std::to_string(i));
    return out;
}

Lines operator+(Lines a, const Lines &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct InputResetCase {
    std::string name;
    std::vector<std::string> options; // besides --homing-off
    Lines lines;          // sent one by one, each answered "ok", the last excepted
    bool lastAtSpeed;     // the last goes out once the tool runs at full speed
    Lines answers;        // what comes after the last is sent
    double x;             // where the tool stands then, machine X (NaN: not checked)
    std::string next;     // the answer to a move after it
};

} // namespace

// The machine's own reset input, pressed as --reset-at says, is a soft
// reset: the work offset is gone in every state; it throws "ALARM:3" and
// locks only where the tool still moved (running, or still slowing down in a
// hold); a line waiting for planner room is answered "ok" without running.
// Homing is off: only the reset decides the lock.
TEST(EngraverReset, TheResetInputResetsAsTheStopByteDoesInEachState)
{
    const Lines mounted{"G92 X10", "G0 X-5"}; // work X -5: machine X -15
    const InputResetCase cases[] = {
        // Right after a line's "ok", standing idle between lines.
        {"idle between lines", {"--time-scale", "0", "--reset-at", "2,0"}, mounted, false,
         {"ok", "", kStartUp}, -15, "ok"},
        // Held from the third line on, with nothing moving: fifteen moves are
        // planned and the nineteenth line waits; the reset comes as it is taken.
        {"standing in a hold, a line waiting", {"--time-scale", "0", "--hold-at", "3,60", "--reset-at", "19,0"},
         mounted + Lines{"(hold)"} + movesTo(6, 21), false, {"ok", "", kStartUp}, -15, "ok"},
        // Held 0.8 s into a cut at 16.7 mm/s: it takes 1.7 s to stand.
        {"still slowing down in a hold", {"--time-scale", "1", "--hold-at", "4,60", "--reset-at", "4,0.8"},
         mounted + Lines{"G1 X-100 F1000", "(hold)"}, true, {"ok", "ALARM:3", "", kStartUp, kUnlock}, NAN,
         "error:9"},
        // The same hold 2.5 s in: it stands.
        {"standing in a hold after slowing down", {"--time-scale", "1", "--hold-at", "4,60", "--reset-at", "4,2.5"},
         mounted + Lines{"G1 X-100 F1000", "(hold)"}, true, {"ok", "", kStartUp}, NAN, "ok"},
        // While it cuts.
        {"running", {"--time-scale", "1", "--reset-at", "4,0.5"}, mounted + Lines{"G1 X-100 F1000", "(cut)"}, true,
         {"ok", "ALARM:3", "", kStartUp, kUnlock}, NAN, "error:9"},
    };
    for (const InputResetCase &c : cases) {
        std::vector<std::string> options{"--homing-off"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        EngraverProcess e{options};
        ASSERT_TRUE(e.open()) << c.name;
        for (size_t i = 0; i + 1 < c.lines.size(); ++i)
            ASSERT_EQ(e.exchange(c.lines[i]), Lines{"ok"}) << c.name << ": " << c.lines[i];
        if (c.lastAtSpeed) {
            ASSERT_FALSE(e.statusUntil([](const std::string &r) { return feedOf(r) >= 990; }).empty()) << c.name;
        }
        e.send(c.lines.back() + "\r");
        EXPECT_EQ(e.linesUntil([&](const std::string &l) { return l == c.answers.back(); }), c.answers) << c.name;
        const std::string report = e.status().back();
        EXPECT_TRUE(startsWith(report, c.next == "ok" ? "<Idle|" : "<Alarm|")) << c.name << ": " << report;
        if (!std::isnan(c.x)) {
            EXPECT_EQ(xOf(report), c.x) << c.name << ": " << report;
        }
        EXPECT_TRUE(hasZeroOffset(e.exchange("$#"))) << c.name;
        EXPECT_EQ(e.exchange("G0 X-1"), Lines{c.next}) << c.name;
        // The reset in the record, right after the line it came with.
        EXPECT_EQ(e.recordOf(c.lines.size() + 3), (c.lines + Lines{"<reset>", "$#", "G0 X-1"})) << c.name;
    }
}

// GRBL answers the line that waited for planner room "ok" at once and says
// its start-up line only once it has started again, in a write of its own:
// a line sent on that "ok" reaches the machine that has reset, which runs it
// without the work offset, towards machine zero. A status report asked for
// meanwhile comes after the start-up line.
TEST(EngraverReset, ALineSentOnTheWaitingLinesOkReachesTheMachineThatHasReset)
{
    EngraverProcess e{{"--homing-off", "--time-scale", "0", "--hold-at", "3,60", "--reset-at", "19,0",
                       "--reset-delay", "3000"}};
    ASSERT_TRUE(e.open());
    const Lines taken = Lines{"G92 X10", "G0 X-5", "(hold)"} + movesTo(6, 20);
    for (const std::string &l : taken)
        ASSERT_EQ(e.exchange(l), Lines{"ok"}) << l;
    const auto sent = std::chrono::steady_clock::now();
    e.send("G0 X-21\r"); // waits: the planner is full
    ASSERT_EQ(e.line().value_or(""), "ok");
    e.send("G0 X0\r?");
    const Lines got = e.linesUntil(EngraverProcess::isAnswer);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::seconds(3));
    ASSERT_EQ(got.size(), 4u) << got.back();
    EXPECT_EQ(got[0], "");
    EXPECT_EQ(got[1], kStartUp);
    // Standing where the hold began, the offset gone, the line unread.
    EXPECT_TRUE(startsWith(got[2], "<Idle|MPos:-15.000,0.000,0.000|Bf:15,121|")) << got[2];
    EXPECT_TRUE(contains(got[2], "|WCO:0.000,0.000,0.000>")) << got[2];
    EXPECT_EQ(got[3], "ok");
    // It went to machine X 0, not to the work origin at machine X -10.
    EXPECT_TRUE(startsWith(e.status().back(), "<Idle|MPos:0.000,0.000,0.000|"));
    EXPECT_EQ(e.recordOf(taken.size() + 3), (taken + Lines{"G0 X-21", "<reset>", "G0 X0"}));
}

// A stop byte while the machine starts again after a reset resets it once
// more when it has started: two start-up lines, and what waited for the
// first is gone with the second.
TEST(EngraverReset, AStopByteWhileItStartsAgainResetsItOnceMore)
{
    EngraverProcess e{{"--homing-off", "--time-scale", "0", "--reset-delay", "1000"}};
    ASSERT_TRUE(e.open());
    e.send("\x18G0 X-3\r\x18");
    EXPECT_EQ(e.linesUntil([](const std::string &l) { return l == kStartUp; }), (Lines{"", kStartUp}));
    EXPECT_EQ(e.linesUntil([](const std::string &l) { return l == kStartUp; }), (Lines{"", kStartUp}));
    EXPECT_EQ(e.exchange("$G"), (Lines{"[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]", "ok"}));
    EXPECT_TRUE(startsWith(e.status().back(), "<Idle|MPos:0.000,0.000,0.000|"));
    EXPECT_EQ(e.recordOf(3), (Lines{"<0x18>", "<0x18>", "$G"}));
}

// With homing off ($22=0) "$H" is refused, so an alarm (here a reset during
// motion) is left only by "$X"; resets keep the lock. "$X" on a machine
// that is not locked is just "ok".
TEST(EngraverReset, WithHomingOffOnlyTheUnlockLeavesAnAlarm)
{
    EngraverProcess e{{"--homing-off", "--time-scale", "1"}};
    ASSERT_TRUE(e.open());
    EXPECT_EQ(e.exchange("$X"), Lines{"ok"});
    ASSERT_EQ(e.exchange("G1 X-40 F600"), Lines{"ok"});
    ASSERT_FALSE(e.statusUntil([](const std::string &r) { return startsWith(r, "<Run|"); }).empty());
    e.send("\x18");
    EXPECT_EQ(e.linesUntil([](const std::string &l) { return l == kUnlock; }),
              (Lines{"ALARM:3", "", kStartUp, kUnlock}));
    const std::pair<std::string, Lines> locked[] = {
        {"G0 X-1", {"error:9"}},
        {"$H", {"error:5"}},
        {"G92 X0", {"error:9"}},
        {"", {"ok"}},
        {"(a comment)", {"ok"}},
    };
    for (const auto &[line, answer] : locked)
        EXPECT_EQ(e.exchange(line), answer) << line;
    e.send("\x18");
    EXPECT_EQ(e.linesUntil([](const std::string &l) { return l == kUnlock; }), (Lines{"", kStartUp, kUnlock}));
    EXPECT_TRUE(startsWith(e.status().back(), "<Alarm|"));
    EXPECT_EQ(e.exchange("G0 X-1"), Lines{"error:9"});
    EXPECT_EQ(e.exchange("$X"), (Lines{"[MSG:Caution: Unlocked]", "ok"}));
    EXPECT_TRUE(startsWith(e.status().back(), "<Idle|"));
    EXPECT_EQ(e.exchange("$X"), Lines{"ok"});
    EXPECT_EQ(e.exchange("G0 X-1"), Lines{"ok"});
}
