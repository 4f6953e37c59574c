// velisto-engraver: an engraving machine for trying the whole road without
// one. It opens a pseudo-terminal, prints the path of its device on the first
// line of its output and answers the lines it receives there.
//
//   velisto-engraver [--motion-time [SCALE]] [--record FILE] [--path FILE]
//                    [--drop-after N] [--travel X,Y,Z]
//
//   --motion-time  moves take their time at the feed rate (times SCALE,
//                  default 1); without it every move is done at once
//   --record FILE  every line received, in order ("<0x18>" for the stop byte)
//   --path FILE    every move the tool made: "G0|G1 X Y Z" in work millimetres
//   --drop-after N the link drops after answering N lines (the machine
//                  switched off)
//   --travel X,Y,Z soft limits around home in millimetres (default 150,150,40)
#include "engraver/Machine.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int g_master = -1;
FILE *g_record = nullptr;
FILE *g_path = nullptr;
std::string g_input;    // bytes received and not yet handled
bool g_reset = false;   // a stop byte arrived during a move

void writeAll(const std::string &s)
{
    size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = ::write(g_master, s.data() + done, s.size() - done);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                pollfd p{g_master, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            return;
        }
        done += size_t(n);
    }
}

void reply(const std::vector<std::string> &lines)
{
    std::string out;
    for (const std::string &l : lines)
        out += l + "\r\n";
    writeAll(out);
}

// Reads what arrived within timeoutMs into g_input; a stop byte is taken at
// once. Returns false when the other side is gone for good.
bool readInput(int timeoutMs)
{
    pollfd p{g_master, POLLIN, 0};
    const int r = ::poll(&p, 1, timeoutMs);
    if (r <= 0)
        return true;
    char buf[4096];
    const ssize_t n = ::read(g_master, buf, sizeof buf);
    if (n < 0) {
        // EIO: no process holds the device open; wait for the next one.
        if (errno == EIO)
            ::usleep(20000);
        return errno == EIO || errno == EINTR || errno == EAGAIN;
    }
    for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] == 0x18) {
            g_reset = true;
            g_input.push_back(buf[i]);
        } else {
            g_input.push_back(buf[i]);
        }
    }
    return true;
}

void record(const std::string &line)
{
    if (!g_record)
        return;
    std::fputs(line.c_str(), g_record);
    std::fputc('\n', g_record);
    std::fflush(g_record);
}

} // namespace

int main(int argc, char **argv)
{
    double timeScale = 0;
    long dropAfter = -1;
    engraver::Machine machine;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc && argv[i + 1][0] != '-';
        if (a == "--motion-time") {
            timeScale = hasValue ? std::atof(argv[++i]) : 1.0;
        } else if (a == "--record" && hasValue) {
            g_record = std::fopen(argv[++i], "w");
        } else if (a == "--path" && hasValue) {
            g_path = std::fopen(argv[++i], "w");
        } else if (a == "--drop-after" && hasValue) {
            dropAfter = std::atol(argv[++i]);
        } else if (a == "--travel" && hasValue) {
            std::sscanf(argv[++i], "%lf,%lf,%lf", &machine.travel[0], &machine.travel[1], &machine.travel[2]);
        } else {
            std::fprintf(stderr, "velisto-engraver: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    std::signal(SIGPIPE, SIG_IGN);

    g_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (g_master < 0 || ::grantpt(g_master) != 0 || ::unlockpt(g_master) != 0) {
        std::perror("velisto-engraver: pseudo-terminal");
        return 1;
    }
    const char *slaveName = ::ptsname(g_master);
    // Raw bytes on the device side, and the device kept open here so that a
    // program may close and open it again.
    const int slave = ::open(slaveName, O_RDWR | O_NOCTTY);
    if (slave >= 0) {
        termios t{};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
    }
    std::printf("%s\n", slaveName);
    std::fflush(stdout);

    long answered = 0;
    std::string line;
    for (;;) {
        if (g_input.empty() && !readInput(1000))
            break;
        while (!g_input.empty()) {
            const char c = g_input.front();
            g_input.erase(0, 1);
            if (c == 0x18) {
                g_reset = false;
                line.clear();
                record("<0x18>");
                reply(machine.reset(false));
                continue;
            }
            if (c != '\r' && c != '\n') {
                line.push_back(c);
                continue;
            }
            if (line.empty())
                continue;
            record(line);
            bool cut = false;
            const auto onMove = [&](const engraver::Move &m) {
                if (g_path) {
                    std::fprintf(g_path, "%s %.3f %.3f %.3f\n", m.rapid ? "G0" : "G1", m.x, m.y, m.z);
                    std::fflush(g_path);
                }
                if (timeScale <= 0)
                    return true;
                const auto end = Clock::now() + std::chrono::duration<double>(m.seconds * timeScale);
                while (Clock::now() < end && !g_reset) {
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
                    readInput(int(std::max<long long>(1, left.count())));
                }
                cut = g_reset;
                return !cut;
            };
            std::vector<std::string> out = machine.line(line, onMove);
            line.clear();
            if (cut) {
                // The stop byte in the input ends the move; the reset answers.
                const size_t stop = g_input.find(char(0x18));
                g_input.erase(0, stop == std::string::npos ? g_input.size() : stop + 1);
                g_reset = false;
                record("<0x18>");
                reply(machine.reset(true));
                continue;
            }
            reply(out);
            if (dropAfter >= 0 && ++answered >= dropAfter) {
                // Switched off: the device goes away under the program.
                ::close(g_master);
                if (slave >= 0)
                    ::close(slave);
                return 0;
            }
        }
    }
    return 0;
}
