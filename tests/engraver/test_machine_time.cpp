// The machine's time on a clock of the test's own: how long moves, dwells
// and the planner take, worked out by hand from GRBL's rates and
// accelerations as "$$" reports them ($110/$111 1000 mm/min, $112 500 mm/min,
// $120-$122 10 mm/s²).
#include "engraver/Machine.h"

#include <cmath>
#include <gtest/gtest.h>

using engraver::Machine;
using engraver::MachineOptions;

namespace {

struct Clocked {
    explicit Clocked(double timeScale = 1)
        : m([&] {
              MachineOptions o;
              o.timeScale = timeScale;
              o.homingSeconds = 0;
              return o;
          }())
    {
        send("$H\r");
        send("G92 X0 Y0 Z0\r"); // the work origin at home
        m.takeOutput();
    }
    void send(const std::string &bytes, double t = 0)
    {
        for (char c : bytes)
            m.receive(static_cast<unsigned char>(c), t);
    }
    // The "ok"s written up to `t`.
    int oksBy(double t)
    {
        m.advance(t);
        out += m.takeOutput();
        int n = 0;
        for (size_t i = out.find("ok\r\n"); i != std::string::npos; i = out.find("ok\r\n", i + 1))
            ++n;
        return n;
    }
    // The time the line waiting for the motion to end is answered.
    double answeredAt()
    {
        const int before = oksBy(0);
        double t = 0;
        while (oksBy(t) == before && t < 1000)
            t = m.nextEvent();
        return t;
    }
    Machine m;
    std::string out;
};

struct TimedMove {
    const char *line;
    double seconds;
};

} // namespace

TEST(MachineTime, AMoveTakesItsTimeWithAcceleration)
{
    const TimedMove cases[] = {
        // 20 mm at 10 mm/s: 1 s up to speed over 5 mm, 1 s down over 5 mm,
        // the 10 mm between in 1 s.
        {"G1 X20 F600", 3.0},
        // 2.5 mm at 10 mm/s never reaches its speed: up and down at once,
        // 2 * sqrt(2.5 / 10).
        {"G1 X2.5 F600", 1.0},
        // A rapid at 1000 mm/min (16.667 mm/s) over 100 mm: 100 / 16.667 +
        // 16.667 / 10.
        {"G0 X100", 6.0 + 1.0 / 0.6},
        // Z's rate of 500 mm/min over 10 mm down: 10 / 8.333 + 8.333 / 10.
        {"G0 Z-10", 1.2 + 5.0 / 6.0},
        // 3 mm in X and 4 in Y: each axis' 10 mm/s² allows 12.5 along the
        // line; 5 mm never reaches 10 mm/s: 2 * sqrt(5 / 12.5).
        {"G1 X3 Y4 F600", 2 * 0.6324555320336759},
    };
    for (const TimedMove &c : cases) {
        Clocked k;
        k.send(std::string(c.line) + "\r");
        EXPECT_EQ(k.oksBy(0), 1) << c.line; // planned at once
        k.send("M3\r");                     // waits for the move to end
        EXPECT_NEAR(k.answeredAt(), c.seconds, 1e-6) << c.line;
    }
}

TEST(MachineTime, StraightBlocksRunThroughAndAReversalStops)
{
    Clocked straight;
    straight.send("G1 X10 F600\rG1 X20\rM3\r");
    EXPECT_NEAR(straight.answeredAt(), 3.0, 1e-6); // as one move of 20 mm
    Clocked back;
    back.send("G1 X10 F600\rG1 X0\rM3\r");
    EXPECT_NEAR(back.answeredAt(), 4.0, 1e-6); // two moves of 10 mm from standstill, 2 s each
}

TEST(MachineTime, TheSixteenthLineIsAnsweredWhenTheFirstBlockEnds)
{
    Clocked k;
    std::string lines;
    for (int i = 1; i <= 16; ++i)
        lines += "G1 X" + std::to_string(5 * i) + " F300\r";
    k.send(lines);
    EXPECT_EQ(k.oksBy(0), 15);
    // The first block: up to 5 mm/s in 0.5 s over 1.25 mm, the other
    // 3.75 mm in 0.75 s; it leaves at full speed into the next.
    EXPECT_EQ(k.oksBy(1.249), 15);
    EXPECT_EQ(k.oksBy(1.251), 16);
}

TEST(MachineTime, TheTimeScaleScalesMovesAndDwells)
{
    Clocked half(0.5);
    half.send("G1 X20 F600\rM3\r");
    EXPECT_NEAR(half.answeredAt(), 1.5, 1e-6);
    Clocked twice(2);
    twice.send("G4 P1.5\r");
    EXPECT_NEAR(twice.answeredAt(), 3.0, 1e-6);
    Clocked instant(0);
    instant.send("G1 X20 F600\rG4 P10\rM3\r");
    EXPECT_EQ(instant.oksBy(0), 3);
}

TEST(MachineTime, HomingTakesItsOwnTimeWhateverTheScale)
{
    MachineOptions o;
    o.timeScale = 0;
    o.homingSeconds = 7;
    Machine m(o);
    m.takeOutput(); // the start-up lines
    for (char c : std::string("$H\r"))
        m.receive(static_cast<unsigned char>(c), 0);
    m.advance(6.9);
    EXPECT_EQ(m.takeOutput(), "");
    m.advance(7.0);
    EXPECT_EQ(m.takeOutput(), "ok\r\n");
    const auto p = m.position(7.0);
    EXPECT_EQ(p[0], -149.0);
    EXPECT_EQ(p[1], -149.0);
    EXPECT_EQ(p[2], -1.0);
}

TEST(MachineTime, AFeedHoldSlowsToAStopAndOnlyAStandingHoldTakesTheCycleStart)
{
    Clocked k;
    k.send("G1 X20 F600\rM3\r");
    k.send("!", 1.0); // 1 s in: at 10 mm/s, 5 mm along (machine X -144)
    k.m.takeOutput();  // the move's "ok"
    // It slows down at 10 mm/s² for 1 s over 5 mm; a cycle start meanwhile
    // is ignored. Half a second in: 10 * 0.5 - 10 * 0.5² / 2 = 3.75 mm on.
    k.send("~", 1.2);
    k.send("?", 1.5);
    EXPECT_EQ(k.m.takeOutput().rfind("<Hold:1|MPos:-140.250,-149.000,-1.000|Bf:14,127|FS:300,0", 0), 0u);
    k.send("?", 2.5);
    EXPECT_EQ(k.m.takeOutput().rfind("<Hold:0|MPos:-139.000,-149.000,-1.000|Bf:14,127|FS:0,0", 0), 0u);
    EXPECT_EQ(k.m.position(2.9)[0], -139.0);
    // Going on at 3 s: the last 10 mm from a stand, 1 s up and 1 s down.
    k.send("~", 3.0);
    EXPECT_NEAR(k.answeredAt(), 5.0, 1e-6);
    EXPECT_EQ(k.m.position(5.0)[0], -129.0);
}

TEST(MachineTime, AFeedHoldSlowsDownAcrossTheBlocksAhead)
{
    // One straight 20 mm in two blocks; at 1.2 s it cruises at 10 mm/s,
    // 7 mm along. Slowing down takes 5 mm: past the first block's end (at
    // sqrt(10² - 2 * 10 * 3) mm/s) to 2 mm into the second, at 2.2 s.
    Clocked k;
    k.send("G1 X10 F600\rG1 X20\rM3\r");
    k.send("!", 1.2);
    k.m.takeOutput();
    k.send("?", 2.1);
    EXPECT_EQ(k.m.takeOutput().rfind("<Hold:1|MPos:-137.050,-149.000,-1.000|Bf:14,127|", 0), 0u);
    k.send("?", 2.3);
    EXPECT_EQ(k.m.takeOutput().rfind("<Hold:0|MPos:-137.000,-149.000,-1.000|Bf:14,127|FS:0,0", 0), 0u);
    // From a stand at 3 s, 8 mm to go: up to sqrt(10 * 8) mm/s and down.
    k.send("~", 3.0);
    EXPECT_NEAR(k.answeredAt(), 3.0 + 2 * std::sqrt(80.0) / 10, 1e-6);
}

TEST(MachineTime, TheHoldButtonLetGoWhileTheToolSlowsDownGoesOnOnceItStands)
{
    // Homing off: no lock, the tool at machine 0. The button goes down
    // with the second line, at 1 s (10 mm/s, 5 mm along), and up 0.1 s
    // later, before the tool stands (1 s and 5 mm later): it goes on then,
    // the last 10 mm in 2 s.
    MachineOptions o;
    o.homing = false;
    o.presses.holdAtLine = 2;
    o.presses.holdSeconds = 0.1;
    Machine m(o);
    const auto send = [&](const std::string &bytes, double t) {
        for (char c : bytes)
            m.receive(static_cast<unsigned char>(c), t);
    };
    send("G1 X-20 F600\r", 0);
    send("(button)\rM3\r", 1.0);
    m.takeOutput();
    send("?", 1.5);
    EXPECT_EQ(m.takeOutput().rfind("<Hold:1|", 0), 0u); // still slowing down
    double t = 1.5;
    std::string out;
    while (out.find("ok") == std::string::npos && t < 100) {
        t = m.nextEvent();
        m.advance(t);
        out += m.takeOutput();
    }
    EXPECT_NEAR(t, 4.0, 1e-6);
}
