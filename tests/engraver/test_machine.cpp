// velisto-engraver over its pseudo-terminal, as a program on the line meets
// it: every expectation is what a GRBL 1.1 controller answers.
#include "tests/engraver/EngraverProcess.h"
#include "tests/engraver/MachineLines.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>

using namespace velisto::test;

namespace {

// The machine's settings as "$$" lists them with the default travel: GRBL
// 1.1's order, X and Y homing to their minimum and Z up ($23=3), homing and
// soft limits on, GRBL's acceleration of 10 mm/s².
Lines settingsLines(bool homing = true, bool softLimits = true)
{
    return {"$0=10",        "$1=25",          "$2=0",           "$3=0",           "$4=0",
            "$5=0",         "$6=0",           "$10=1",          "$11=0.010",      "$12=0.002",
            "$13=0",        homing && softLimits ? "$20=1" : "$20=0", "$21=0",    homing ? "$22=1" : "$22=0",
            "$23=3",        "$24=25.000",     "$25=500.000",    "$26=250",        "$27=1.000",
            "$30=1000",     "$31=0",          "$32=0",          "$100=250.000",   "$101=250.000",
            "$102=250.000", "$110=1000.000",  "$111=1000.000",  "$112=500.000",   "$120=10.000",
            "$121=10.000",  "$122=10.000",    "$130=150.000",   "$131=150.000",   "$132=40.000"};
}

// A machine homed and with the work origin of the mount: home lies at
// X -149, Y -149 (the travel of 150 less the pull-off of 1) and Z -1;
// "G92 X-20 Y-20Z1" puts the work origin 20 mm in from home and 1 mm below.
struct Mounted : ::testing::Test {
    EngraverProcess e{{"--time-scale", "0", "--homing-time", "0"}};
    void SetUp() override
    {
        ASSERT_TRUE(startsWith(e.device, "/dev/"));
        ASSERT_TRUE(e.open());
        for (const char *l : {"$H", "G92 X-20 Y-20Z1", "G0 X0 Y0", "G0 Z0"})
            ASSERT_EQ(e.exchange(l), Lines{"ok"}) << l;
    }
};

struct LineCase {
    std::string line;
    std::string answer;
};

} // namespace

TEST_F(Mounted, EachLineGetsGrblsAnswer)
{
    const std::string zeros(73, '0');
    const LineCase cases[] = {
        {"", "ok"},
        {"G0 X1 X2", "error:25"},        // a word twice
        {"G0 G1 X1", "error:24"},        // two motion commands
        {"G92", "error:26"},             // G92 without an axis
        {"$Q", "error:2"},               // not a setting number
        {"G5", "error:20"},              // unsupported
        {"M3 M5", "error:21"},           // two of one modal group
        {"G4", "error:28"},              // dwell without P
        {"G", "error:2"},                // a letter without its number
        {"=1", "error:1"},               // no letter
        {"G1 X1 F-5", "error:4"},        // negative feed
        {"G0 X1 P2", "error:36"},        // a word nothing uses
        {"G0.5 X1", "error:23"},         // a command with a fraction
        {"G0X-1." + zeros, "ok"},        // 79 characters: the line buffer holds them
        {"G0X-1." + zeros + "0", "error:11"}, // 80: too long
        {"g0 x-2 (a comment) ; and more", "ok"},
        {"G1 X-3 F300", "ok"},
        {"G1 X-4", "ok"},                // the feed stays
    };
    for (const LineCase &c : cases)
        EXPECT_EQ(e.exchange(c.line), Lines{c.answer}) << c.line;
}

TEST_F(Mounted, BytesAboveAsciiAreDroppedAndRealtimeBytesNeverJoinALine)
{
    // "?" inside a line is answered at once with a status report; the line
    // is what is left: "G0 X-1".
    e.send("G0 \xC3X-\xFF?1\r");
    const Lines got = e.linesUntil(EngraverProcess::isAnswer);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(startsWith(got[0], "<Idle|MPos:-129.000,-129.000,-2.000|Bf:15,127|FS:0,0")) << got[0];
    EXPECT_EQ(got[1], "ok");
    // "~" resumes nothing here and is not text either.
    EXPECT_EQ(e.exchange("G0~ X-2"), Lines{"ok"});
    const Lines record = e.recordOf(6);
    EXPECT_EQ(Lines(record.begin() + 4, record.end()), (Lines{"G0 X-1", "G0 X-2"}));
}

TEST_F(Mounted, AResetClearsTheFeedAndTheWorkOffsetButKeepsHome)
{
    EXPECT_EQ(e.exchange("G1 X-1 F100"), Lines{"ok"});
    Lines params = e.exchange("$#");
    EXPECT_NE(std::find(params.begin(), params.end(), "[G92:-129.000,-129.000,-2.000]"), params.end());

    e.send("\x18");
    // Idle: no alarm and no lock, the start-up line only.
    EXPECT_EQ(e.linesUntil([](const std::string &l) { return l == kStartUp; }), (Lines{"", kStartUp}));
    EXPECT_EQ(e.exchange("G1 X6"), Lines{"error:22"}); // no feed
    params = e.exchange("$#");
    EXPECT_NE(std::find(params.begin(), params.end(), "[G92:0.000,0.000,0.000]"), params.end());
    EXPECT_EQ(e.exchange("G0 X-5"), Lines{"ok"}); // not locked
    EXPECT_EQ(e.exchange("$G"), (Lines{"[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]", "ok"}));
    const Lines record = e.recordOf(11);
    EXPECT_EQ(Lines(record.begin() + 4, record.end()),
              (Lines{"G1 X-1 F100", "$#", "<0x18>", "G1 X6", "$#", "G0 X-5", "$G"}));
}

// A line past the 80-byte line buffer is refused whole, whatever it holds
// past the 80th character, and the next line is read as usual.
TEST_F(Mounted, ALineLongerThanTheLineBufferIsRefusedWholeUpToItsEnd)
{
    const std::string past(100, '0');
    const LineCase refused[] = {
        {"G1X-3F100." + past, "error:11"},
        {"G1X-3F1" + past + "\x01G0X-9", "error:11"}, // the rest is dropped, a control byte too
        {"G1X-3F1" + past + "(comment)X-9;more", "error:11"},
    };
    for (const LineCase &c : refused) {
        EXPECT_EQ(e.exchange(c.line), Lines{c.answer}) << c.line;
        EXPECT_EQ(e.exchange("G1 X-4"), Lines{"error:22"}); // no feed was set
    }
    e.send("?");
    EXPECT_TRUE(startsWith(e.line().value_or(""), "<Idle|MPos:-129.000,-129.000,-2.000|")); // nothing moved
    EXPECT_EQ(e.exchange("G0 X-5"), Lines{"ok"});
}

// GRBL keeps nothing of a line past its line buffer: a line that never
// ends does not grow the machine, and when it ends it is refused.
TEST_F(Mounted, AnEndlessLineLeavesTheMachinesMemoryAsItWas)
{
    const auto residentKb = [&] {
        std::ifstream status("/proc/" + std::to_string(e.pid()) + "/status");
        for (std::string l; std::getline(status, l);)
            if (l.rfind("VmRSS:", 0) == 0)
                return std::stol(l.substr(6));
        return -1L;
    };
    e.send("?");
    ASSERT_TRUE(startsWith(e.line().value_or(""), "<Idle|"));
    const long before = residentKb();
    ASSERT_GT(before, 0);
    const std::string chunk(1 << 20, 'X');
    for (int mb = 0; mb < 64; ++mb)
        e.send(chunk);
    // The report comes after every byte before it was read.
    e.send("?");
    const std::string report = e.line(60000).value_or("");
    EXPECT_TRUE(startsWith(report, "<Idle|MPos:-129.000,-129.000,-2.000|Bf:15,127|")) << report;
    const long after = residentKb();
    EXPECT_LT(after - before, 4096) << before << " kB before, " << after << " kB after 64 MB";
    EXPECT_EQ(e.exchange(""), Lines{"error:11"});
    EXPECT_EQ(e.exchange("G0 X-5"), Lines{"ok"});
    // The record holds the line by its first kilobyte.
    const Lines record = e.recordOf(6);
    ASSERT_EQ(record.size(), 6u);
    EXPECT_EQ(record[4].size(), 1024u);
    EXPECT_EQ(record[4].find_first_not_of('X'), std::string::npos);
    EXPECT_EQ(record[5], "G0 X-5");
}

TEST(Engraver, SettingsHomingAndTheMountStayInsideTheSoftLimits)
{
    EngraverProcess e{{"--time-scale", "0", "--homing-time", "0"}};
    ASSERT_TRUE(e.open());
    Lines expected = settingsLines();
    expected.push_back("ok");
    EXPECT_EQ(e.exchange("$$"), expected);
    EXPECT_EQ(e.exchange("$H"), Lines{"ok"});
    e.send("?");
    EXPECT_TRUE(startsWith(e.line().value_or(""), "<Idle|MPos:-149.000,-149.000,-1.000|")); // home
    for (const char *l : {"G92 X-20 Y-20Z1", "G0 X0 Y0", "G0 Z0", "G0 Z0.5"})
        EXPECT_EQ(e.exchange(l), Lines{"ok"}) << l;
    // Up to machine 0 is inside; one step beyond is not.
    EXPECT_EQ(e.exchange("G0 Z2"), Lines{"ok"});
    e.send("G0 Z2.1\r");
    EXPECT_EQ(e.linesUntil([](const std::string &l) { return startsWith(l, "[MSG"); }),
              (Lines{"ALARM:2", "[MSG:Reset to continue]"}));
}

TEST(Engraver, AfterALimitNothingIsAnsweredUntilTheResetThenItIsLocked)
{
    for (const auto &[unlock, answer] : kUnlocks) {
        EngraverProcess e{{"--time-scale", "0", "--homing-time", "0"}};
        ASSERT_TRUE(e.open());
        ASSERT_EQ(e.exchange("$H"), Lines{"ok"});
        e.send("G0 X1\r"); // home is X -149: X1 is beyond 0
        EXPECT_EQ(e.linesUntil([](const std::string &l) { return startsWith(l, "[MSG"); }),
                  (Lines{"ALARM:2", "[MSG:Reset to continue]"}));
        // Lines get nothing, "$H" and "$X" neither; a status report still comes.
        e.send("G0 X-1\r$H\r$X\r?");
        const std::string status = e.line().value_or("");
        EXPECT_TRUE(startsWith(status, "<Alarm|MPos:-149.000,-149.000,-1.000|")) << status;
        // The reset: an "ok" for the line that tripped the limit, the start-up
        // line and the lock.
        e.send("\x18");
        EXPECT_EQ(e.linesUntil([](const std::string &l) { return l == kUnlock; }),
                  (Lines{"ok", "", kStartUp, kUnlock}));
        EXPECT_EQ(e.exchange("G0 X-1"), Lines{"error:9"});
        EXPECT_EQ(e.exchange(unlock), answer);
        EXPECT_EQ(e.exchange("G0 X-1"), Lines{"ok"});
        // What came during the alarm was never taken in.
        EXPECT_EQ(e.recordOf(6), (Lines{"$H", "G0 X1", "<0x18>", "G0 X-1", unlock, "G0 X-1"}));
    }
}

TEST(Engraver, ThePlannerHoldsTheOkWhileItsFifteenBlocksAreFullAndAResetAnswersTheWaitingLine)
{
    // Moves of 5 mm at 1 mm/s: each takes about five seconds, so the first
    // is still moving while the answers are read.
    EngraverProcess e{{"--time-scale", "1", "--homing-time", "0"}};
    ASSERT_TRUE(e.open());
    ASSERT_EQ(e.exchange("$H"), Lines{"ok"});
    ASSERT_EQ(e.exchange("G92 X0 Y0 Z0"), Lines{"ok"}); // work = machine + 149, +149, +1
    std::string lines = "G1 X5 F60\r";
    for (int i = 2; i <= 17; ++i)
        lines += "G1 X" + std::to_string(5 * i) + "\r";
    e.send(lines);
    Lines oks;
    for (int i = 0; i < 15; ++i)
        oks.push_back(e.line().value_or("(none)"));
    EXPECT_EQ(oks, Lines(15, "ok"));
    // The sixteenth waits for the first block: a status report, asked for
    // now, comes before its "ok" and shows the tool short of X 5 (machine
    // X -144).
    e.send("?");
    std::string status = e.line().value_or("");
    ASSERT_TRUE(startsWith(status, "<Run|MPos:")) << status;
    EXPECT_LT(std::stod(status.substr(10)), -144.0) << status;
    EXPECT_EQ(e.line().value_or(""), "ok"); // the first block ended
    e.send("?");
    status = e.line().value_or("");
    ASSERT_TRUE(startsWith(status, "<Run|MPos:")) << status;
    EXPECT_GE(std::stod(status.substr(10)), -144.0) << status;
    // The seventeenth waits now. The stop byte during motion: the alarm, an
    // "ok" for the waiting line, the start-up line and the lock.
    e.send("\x18");
    EXPECT_EQ(e.linesUntil([](const std::string &l) { return l == kUnlock; }),
              (Lines{"ALARM:3", "ok", "", kStartUp, kUnlock}));
    EXPECT_EQ(e.exchange("G1 X1 F60"), Lines{"error:9"});
    EXPECT_EQ(e.exchange("$X"), (Lines{"[MSG:Caution: Unlocked]", "ok"}));
    e.send("?");
    status = e.line().value_or("");
    EXPECT_TRUE(startsWith(status, "<Idle|")) << status; // the planner was emptied
    const Lines record = e.recordOf(22);
    ASSERT_EQ(record.size(), 22u);
    EXPECT_EQ(record[18], "G1 X85");
    EXPECT_EQ(record[19], "<0x18>");
}

TEST(Engraver, SpindleDwellAndOffsetWaitForMotionToEnd)
{
    EngraverProcess e{{"--time-scale", "1", "--homing-time", "0"}};
    ASSERT_TRUE(e.open());
    ASSERT_EQ(e.exchange("$H"), Lines{"ok"});
    ASSERT_EQ(e.exchange("G91"), Lines{"ok"});
    double x = -149;
    for (const char *waiting : {"M3 S850", "G4 P0.1", "M5", "G92 X0"}) {
        // A move of 3 mm at 2 mm/s is planned at once; the line after it is
        // answered only when the tool stands: a status report asked for in
        // between shows it running.
        e.send("G1 X3 F120\r");
        EXPECT_EQ(e.line().value_or(""), "ok");
        x += 3;
        e.send(std::string(waiting) + "\r?");
        const std::string status = e.line().value_or("");
        EXPECT_TRUE(startsWith(status, "<Run|")) << waiting << ": " << status;
        EXPECT_EQ(e.line().value_or(""), "ok") << waiting;
        e.send("?");
        const std::string after = e.line().value_or("");
        char where[32];
        std::snprintf(where, sizeof where, "<Idle|MPos:%.3f,", x);
        EXPECT_TRUE(startsWith(after, where)) << waiting << ": " << after;
    }
}

TEST(Engraver, HomingAndTheSettingsWaitForNoMotionButAreRefusedDuringIt)
{
    EngraverProcess e{{"--time-scale", "1", "--homing-time", "0"}};
    ASSERT_TRUE(e.open());
    ASSERT_EQ(e.exchange("$H"), Lines{"ok"});
    ASSERT_EQ(e.exchange("G1 X-139 F60"), Lines{"ok"}); // ten seconds of motion
    EXPECT_EQ(e.exchange("$H"), Lines{"error:8"});
    EXPECT_EQ(e.exchange("$$"), Lines{"error:8"});
    EXPECT_EQ(e.exchange("$G"), (Lines{"[GC:G1 G54 G17 G21 G90 G94 M5 M9 T0 F60 S0]", "ok"}));
    e.send("?");
    EXPECT_TRUE(startsWith(e.line().value_or(""), "<Run|"));
}

TEST(Engraver, BytesSentAheadOfTheReadingBeyondTheReceiveBufferAreLost)
{
    // While homing the machine reads no line: what is sent meanwhile fills
    // its 127-byte buffer and the rest is lost.
    EngraverProcess e{{"--time-scale", "0", "--homing-time", "4"}};
    ASSERT_TRUE(e.open());
    e.send("$H\r");
    ASSERT_EQ(e.recordOf(1), Lines{"$H"}); // homing
    std::string ahead;
    for (int n = 10; n < 30; ++n)
        ahead += "N" + std::to_string(n) + " G0Z-2\r"; // ten bytes each
    ASSERT_EQ(ahead.size(), 200u);
    e.send(ahead + "?");
    // Still homing when all of it came: the report comes after the cycle,
    // as Home, and shows the receive buffer full.
    EXPECT_TRUE(startsWith(e.line().value_or(""), "<Home|MPos:-149.000,-149.000,-1.000|Bf:15,0|"));
    // Homing ends; twelve whole lines were kept and seven bytes of the
    // thirteenth, which the next line end completes.
    Lines oks;
    for (int i = 0; i < 13; ++i)
        oks.push_back(e.line().value_or("(none)"));
    EXPECT_EQ(oks, Lines(13, "ok"));
    EXPECT_EQ(e.exchange(""), Lines{"error:2"}); // "N22 G0Z": no number after Z
    Lines expected{"$H"};
    for (int n = 10; n < 22; ++n)
        expected.push_back("N" + std::to_string(n) + " G0Z-2");
    expected.push_back("N22 G0Z");
    EXPECT_EQ(e.recordOf(14), expected);
}

TEST(Engraver, WithHomingOffHomeIsRefused)
{
    EngraverProcess e{{"--time-scale", "0", "--homing-off"}};
    ASSERT_TRUE(e.open());
    EXPECT_EQ(e.exchange("$H"), Lines{"error:5"});
    Lines expected = settingsLines(false);
    expected.push_back("ok");
    EXPECT_EQ(e.exchange("$$"), expected);
}

TEST(Engraver, WithSoftLimitsOffAnyTargetIsTaken)
{
    EngraverProcess e{{"--time-scale", "0", "--homing-time", "0", "--soft-limits-off"}};
    ASSERT_TRUE(e.open());
    Lines expected = settingsLines(true, false);
    expected.push_back("ok");
    EXPECT_EQ(e.exchange("$$"), expected);
    EXPECT_EQ(e.exchange("$H"), Lines{"ok"});
    EXPECT_EQ(e.exchange("G0 X10 Z5"), Lines{"ok"}); // beyond home
}

TEST(Engraver, DuringHomingNoStatusReportComesUntilTheCycleEndsThenOne)
{
    EngraverProcess e{{"--time-scale", "0", "--homing-time", "2"}};
    ASSERT_TRUE(e.open());
    const auto sent = std::chrono::steady_clock::now();
    e.send("$H\r");
    ASSERT_EQ(e.recordOf(1), Lines{"$H"}); // homing
    e.send("?");
    e.send("?");
    e.send("?");
    // One report for the three, made at home when the cycle ends, still
    // homing, then the answer to "$H".
    const Lines got = e.linesUntil(EngraverProcess::isAnswer);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(startsWith(got[0], "<Home|MPos:-149.000,-149.000,-1.000|Bf:15,127|")) << got[0];
    EXPECT_EQ(got[1], "ok");
    EXPECT_TRUE(startsWith(e.status().back(), "<Idle|MPos:-149.000,-149.000,-1.000|")); // one at a time again
}

TEST(Engraver, HomingTakesItsTimeAndAResetDuringItFailsIt)
{
    EngraverProcess e{{"--time-scale", "0", "--homing-time", "30"}};
    ASSERT_TRUE(e.open());
    e.send("$H\r");
    ASSERT_EQ(e.recordOf(1), Lines{"$H"}); // homing
    // The reset comes before the report asked for during the cycle, which
    // is then never made.
    e.send("?\x18");
    EXPECT_EQ(e.linesUntil([](const std::string &l) { return l == kUnlock; }),
              (Lines{"ALARM:6", "ok", "", kStartUp, kUnlock}));
    EXPECT_EQ(e.exchange("G0 X-1"), Lines{"error:9"}); // no report before the answer
}

TEST(Engraver, AFreshEepromPrintsItsErrorAndTheSettingsWhenFirstOpened)
{
    EngraverProcess e{{"--time-scale", "0", "--homing-time", "0", "--fresh-eeprom"}};
    ASSERT_TRUE(e.open());
    Lines expected{"error:7"};
    for (const std::string &s : settingsLines())
        expected.push_back(s);
    EXPECT_EQ(e.linesUntil([](const std::string &l) { return l == "$132=40.000"; }), expected);
    // Nothing more until asked; the settings' "ok" is "$$"'s own.
    Lines settings = settingsLines();
    settings.push_back("ok");
    EXPECT_EQ(e.exchange("$$"), settings);
    // Opened again, the settings are stored: nothing is printed.
    ASSERT_TRUE(e.open());
    EXPECT_EQ(e.exchange("$I"), (Lines{"[VER:1.1h.20190830:]", "[OPT:V,15,128]", "ok"}));
}

TEST(Engraver, AUsbControllerBootsWhenOpenedLockedAndLosesWhatComesMeanwhile)
{
    EngraverProcess e{{"--time-scale", "0", "--homing-time", "0", "--boot-time", "3", "--fresh-eeprom"}};
    ASSERT_TRUE(e.open());
    e.send("$$\r?");
    Lines expected{"error:7"};
    for (const std::string &s : settingsLines())
        expected.push_back(s);
    expected.push_back("");
    expected.push_back(kStartUp);
    expected.push_back(kUnlock);
    EXPECT_EQ(e.linesUntil([](const std::string &l) { return l == kUnlock; }), expected);
    // Homing is on: it starts locked until it homes.
    EXPECT_EQ(e.exchange("G0 Z-1"), Lines{"error:9"});
    EXPECT_EQ(e.exchange("$H"), Lines{"ok"});
    EXPECT_EQ(e.exchange("G92 X0 Y0 Z0"), Lines{"ok"});
    EXPECT_EQ(e.recordOf(3), (Lines{"G0 Z-1", "$H", "G92 X0 Y0 Z0"})); // "$$" came during the boot
    // Each open resets it again: locked, and the work offset is gone.
    ASSERT_TRUE(e.open());
    EXPECT_EQ(e.linesUntil([](const std::string &l) { return l == kUnlock; }), (Lines{"", kStartUp, kUnlock}));
    const Lines params = e.exchange("$#");
    EXPECT_NE(std::find(params.begin(), params.end(), "[G92:0.000,0.000,0.000]"), params.end());
}
