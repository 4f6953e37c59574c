// velisto-engraver: an engraving machine for trying the whole road without
// one. It opens a pseudo-terminal, prints the path of its device on the first
// line of its output and behaves there as a GRBL 1.1 controller does.
//
//   velisto-engraver [--time-scale F] [--motion-time [F]] [--homing-time S]
//                    [--homing-off] [--soft-limits-off] [--fresh-eeprom]
//                    [--boot-time S] [--planner-blocks N] [--hold-at N,S]
//                    [--reset-at N,S] [--reset-delay MS]
//                    [--record FILE] [--path FILE] [--drop-after N]
//                    [--travel X,Y,Z]
//
//   --time-scale F   every machine time (moves, dwell) times F (default 1:
//                    moves take their time at their rates with acceleration);
//                    0: moves end at once, the planner still fills and empties
//   --motion-time [F] the same as --time-scale F (F default 1)
//   --homing-time S  seconds the "$H" cycle takes (default 3; not scaled)
//   --homing-off     homing turned off ($22=0): the machine starts unlocked
//                    and "$H" answers "error:5"; with homing on it starts
//                    locked ("[MSG:'$H'|'$X' to unlock]", G-code answers
//                    "error:9") until "$H" or "$X"
//   --soft-limits-off soft limits turned off ($20=0): any target is taken
//   --fresh-eeprom   the first start prints "error:7" and the settings
//   --boot-time S    a USB controller: it resets when the device is opened
//                    and prints its start-up line S seconds later (what
//                    arrives meanwhile is lost); without it nothing is printed
//                    when the device opens (as over Bluetooth)
//   --planner-blocks N the planner's blocks (default 15; 35 as on larger
//                    boards): "ok" waits while they are all taken
//   --hold-at N,S    the machine's own hold button, pressed when the N-th
//                    line taken in has come (a feed hold as on "!"; lines
//                    counted as --record writes them, the stop byte and the
//                    reset input not, over every open and reset; once) and
//                    let go S seconds later (as on "~"; real seconds, not
//                    scaled; taken once the tool stands; a reset meanwhile
//                    leaves nothing to resume)
//   --reset-at N,S   the machine's own reset input, pressed S seconds after
//                    the N-th line taken in has come (counted as for
//                    --hold-at; real seconds; once): a soft reset as on 0x18.
//                    S 0: as soon as that line is taken (answered, or
//                    waiting). With --hold-at N,... and the same N it is
//                    pressed S seconds into that hold
//   --reset-delay MS milliseconds from a soft reset to its start-up line
//                    (default 5): "ALARM:3" and the "ok" of a waiting line
//                    are written at once, the start-up line later in a write
//                    of its own; lines that come meanwhile wait and are run
//                    by the machine that has reset, realtime bytes are taken
//                    after the start-up line; 0: all in one write
//   --record FILE    every line the machine took in, in order ("<0x18>" for
//                    a stop byte taken, "<reset>" for the reset input; one
//                    dropped after a limit is not); a line is written by its
//                    first 1024 bytes
//   --path FILE      every move the tool made: "G0|G1 X Y Z" in work millimetres
//   --drop-after N   the link drops after answering N lines (the machine
//                    switched off)
//   --travel X,Y,Z   travel of the axes in millimetres (default 150,150,40):
//                    machine coordinates lie from minus the travel to 0; with
//                    soft limits on, a line that goes beyond stops the machine
//                    (held to a stop first when it moves), then "ALARM:2" and
//                    half a second later "[MSG:Reset to continue]"; only
//                    realtime bytes are taken until a 0x18 sent after it
//
// Realtime bytes, taken at once even inside a line: "?" a status report
// (<Idle|MPos:x,y,z|Bf:blocks,bytes|FS:feed,speed>, also Run, Hold:0 a hold
// complete, Hold:1 a hold still slowing down, Alarm; none during homing: one
// asked for then comes after the cycle, as Home, before its "ok"), "!" a
// feed hold, "~" the cycle start, 0x18 a reset (it clears the G92 offset;
// during motion or in Hold:1 "ALARM:3", during homing "ALARM:6", and locked;
// idle or in Hold:0 no alarm, the position kept, unlocked unless it was
// locked before). "$X" unlocks a
// locked machine ("[MSG:Caution: Unlocked]", "ok"; elsewhere just "ok"); with
// homing off it is the only way out of an alarm.
#include "engraver/Machine.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

namespace {

// "N,S": a line from 1 on and seconds of 0 or more.
bool linePress(const char *text, long &line, double &seconds)
{
    char tail = 0;
    return std::sscanf(text, "%ld,%lf%c", &line, &seconds, &tail) == 2 && line >= 1 && seconds >= 0
           && std::isfinite(seconds);
}

using Clock = std::chrono::steady_clock;

int g_master = -1;
const Clock::time_point g_start = Clock::now();

double now() { return std::chrono::duration<double>(Clock::now() - g_start).count(); }

// Writes what the machine said. A reader that does not read for long loses
// the rest, as a serial line would.
void writeAll(const std::string &s)
{
    size_t done = 0;
    int waits = 0;
    while (done < s.size() && waits < 50) {
        const ssize_t n = ::write(g_master, s.data() + done, s.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN)
                return;
            pollfd p{g_master, POLLOUT, 0};
            ::poll(&p, 1, 100);
            ++waits;
            continue;
        }
        done += size_t(n);
    }
}

bool number(const char *text, double &value)
{
    char *end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == 0 && std::isfinite(value);
}

int usage(const std::string &what)
{
    std::fprintf(stderr, "velisto-engraver: %s\n", what.c_str());
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    engraver::MachineOptions options;
    double bootSeconds = -1;
    bool freshEeprom = false;
    long dropAfter = -1;
    FILE *record = nullptr;
    FILE *path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc && argv[i + 1][0] != '-';
        double v = 0;
        if (a == "--time-scale" || a == "--motion-time") {
            if (hasValue) {
                if (!number(argv[++i], v) || v < 0)
                    return usage(a + " needs a number of 0 or more");
                options.timeScale = v;
            } else if (a == "--motion-time") {
                options.timeScale = 1;
            } else {
                return usage(a + " needs a number");
            }
        } else if (a == "--homing-time" && hasValue) {
            if (!number(argv[++i], v) || v < 0)
                return usage(a + " needs seconds");
            options.homingSeconds = v;
        } else if (a == "--homing-off") {
            options.homing = false;
        } else if (a == "--soft-limits-off") {
            options.softLimits = false;
        } else if (a == "--fresh-eeprom") {
            freshEeprom = true;
        } else if (a == "--boot-time" && hasValue) {
            if (!number(argv[++i], v) || v < 0)
                return usage(a + " needs seconds");
            bootSeconds = v;
        } else if (a == "--planner-blocks" && hasValue) {
            if (!number(argv[++i], v) || v < 1 || v > 1000 || v != std::trunc(v))
                return usage(a + " needs a whole number from 1 to 1000");
            options.plannerBlocks = int(v);
        } else if (a == "--hold-at" && hasValue) {
            if (!linePress(argv[++i], options.presses.holdAtLine, options.presses.holdSeconds))
                return usage(a + " needs N,S: a line from 1 on and seconds");
        } else if (a == "--reset-at" && hasValue) {
            if (!linePress(argv[++i], options.presses.resetAtLine, options.presses.resetSeconds))
                return usage(a + " needs N,S: a line from 1 on and seconds");
        } else if (a == "--reset-delay" && hasValue) {
            if (!number(argv[++i], v) || v < 0 || v > 60000)
                return usage(a + " needs milliseconds from 0 to 60000");
            options.restartSeconds = v / 1000;
        } else if (a == "--record" && hasValue) {
            record = std::fopen(argv[++i], "w");
        } else if (a == "--path" && hasValue) {
            path = std::fopen(argv[++i], "w");
        } else if (a == "--drop-after" && hasValue) {
            dropAfter = std::atol(argv[++i]);
        } else if (a == "--travel" && hasValue) {
            if (std::sscanf(argv[++i], "%lf,%lf,%lf", &options.travel[0], &options.travel[1], &options.travel[2]) != 3)
                return usage(a + " needs X,Y,Z");
        } else {
            return usage("unknown option " + a);
        }
    }
    std::signal(SIGPIPE, SIG_IGN);

    g_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (g_master < 0 || ::grantpt(g_master) != 0 || ::unlockpt(g_master) != 0) {
        std::perror("velisto-engraver: pseudo-terminal");
        return 1;
    }
    const std::string slaveName = ::ptsname(g_master);
    // Raw bytes on the device side, and the device kept open here so that a
    // program may close and open it again.
    const int slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    if (slave >= 0) {
        termios t{};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
    }
    // Each open of the device is seen: a new program on the line finds no
    // old output waiting, and a USB controller resets.
    const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (opens >= 0)
        ::inotify_add_watch(opens, slaveName.c_str(), IN_OPEN);

    // The controller is powered up before anyone opens its device: nobody
    // hears what it says then.
    engraver::Machine machine(options);
    machine.takeOutput();
    machine.answerLimit = dropAfter;
    machine.onRecord = [&](const std::string &line) {
        if (!record)
            return;
        std::fputs(line.c_str(), record);
        std::fputc('\n', record);
        std::fflush(record);
    };
    machine.onMove = [&](const engraver::Move &m) {
        if (!path)
            return;
        std::fprintf(path, "%s %.3f %.3f %.3f\n", m.rapid ? "G0" : "G1", m.x, m.y, m.z);
        std::fflush(path);
    };
    std::printf("%s\n", slaveName.c_str());
    std::fflush(stdout);

    for (;;) {
        const double next = machine.nextEvent() - now();
        const int waitMs = next > 1.0 ? 1000 : next <= 0 ? 0 : int(std::ceil(next * 1000));
        pollfd p[2] = {{g_master, POLLIN, 0}, {opens, POLLIN, 0}};
        ::poll(p, opens >= 0 ? 2 : 1, waitMs);
        char buf[4096];
        const ssize_t n = ::read(g_master, buf, sizeof buf);
        // Opens first: a program sends only after it opened the device, so
        // an open seen now came before the bytes just read.
        if (opens >= 0) {
            alignas(inotify_event) char events[4096];
            ssize_t got;
            while ((got = ::read(opens, events, sizeof events)) > 0) {
                for (ssize_t k = 0; k < got;) {
                    const auto *e = reinterpret_cast<const inotify_event *>(events + k);
                    if (e->mask & IN_OPEN) {
                        if (slave >= 0)
                            ::tcflush(slave, TCIFLUSH);
                        machine.opened(now(), bootSeconds, freshEeprom);
                    }
                    k += ssize_t(sizeof(inotify_event) + e->len);
                }
            }
        }
        const double t = now();
        machine.advance(t);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i)
                machine.receive(static_cast<unsigned char>(buf[i]), t);
        } else if (n < 0 && errno == EIO) {
            ::usleep(20000); // nobody holds the device open
        }
        writeAll(machine.takeOutput());
        if (machine.switchedOff()) {
            // Switched off: the device goes away under the program.
            ::close(g_master);
            if (slave >= 0)
                ::close(slave);
            return 0;
        }
    }
}
