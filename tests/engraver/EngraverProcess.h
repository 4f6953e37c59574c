#pragma once
// velisto-engraver as a process for its own tests: started with options, its
// device opened raw as a program on the line opens it, bytes written there and
// its replies read back line by line, each wait bounded.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace velisto::test {

class EngraverProcess {
public:
    static constexpr int kWaitMs = 20000; // generous: CI runs everything at once, sanitizers too

    explicit EngraverProcess(std::vector<std::string> options)
    {
        char dirTemplate[] = "/tmp/velisto-engraver-test-XXXXXX";
        if (::mkdtemp(dirTemplate))
            dir_ = dirTemplate;
        options.push_back("--record");
        options.push_back(recordPath());
        int out[2];
        if (::pipe(out) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char *> argv;
            static char exe[] = VELISTO_ENGRAVER_EXE;
            argv.push_back(exe);
            for (std::string &o : options)
                argv.push_back(o.data());
            argv.push_back(nullptr);
            ::execv(exe, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        stdout_ = out[0];
        // The first line of its output: the device.
        std::string path;
        const auto end = Clock::now() + std::chrono::milliseconds(kWaitMs);
        char c;
        while (Clock::now() < end) {
            pollfd p{stdout_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            if (::read(stdout_, &c, 1) != 1 || c == '\n')
                break;
            path.push_back(c);
        }
        device = path;
    }
    ~EngraverProcess()
    {
        close();
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (stdout_ >= 0)
            ::close(stdout_);
        if (!dir_.empty()) {
            std::remove(recordPath().c_str());
            ::rmdir(dir_.c_str());
        }
    }
    EngraverProcess(const EngraverProcess &) = delete;
    EngraverProcess &operator=(const EngraverProcess &) = delete;

    // Opens the device as a program on the line does.
    bool open()
    {
        close();
        fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0)
            return false;
        termios t{};
        ::tcgetattr(fd_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(fd_, TCSANOW, &t);
        pending_.clear();
        return true;
    }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    void send(const std::string &bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += size_t(n);
            } else {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 100);
            }
        }
    }

    // The next line the machine writes, without its line end; nothing when
    // none comes within waitMs.
    std::optional<std::string> line(int waitMs = kWaitMs)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            const size_t lf = pending_.find('\n');
            if (lf != std::string::npos) {
                std::string l = pending_.substr(0, lf);
                pending_.erase(0, lf + 1);
                if (!l.empty() && l.back() == '\r')
                    l.pop_back();
                return l;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0)
                return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(std::min<long long>(left, 100))) > 0) {
                char buf[4096];
                const ssize_t n = ::read(fd_, buf, sizeof buf);
                if (n > 0)
                    pending_.append(buf, size_t(n));
            }
        }
    }

    // Lines up to and including the first for which `last` holds (all that
    // came when it never does).
    template <class Last>
    std::vector<std::string> linesUntil(Last last, int waitMs = kWaitMs)
    {
        std::vector<std::string> out;
        const auto end = Clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            const std::optional<std::string> l = line(int(std::max<long long>(left, 0)));
            if (!l)
                return out;
            out.push_back(*l);
            if (last(*l))
                return out;
        }
    }

    static bool isAnswer(const std::string &l) { return l == "ok" || l.rfind("error:", 0) == 0; }
    static bool isStatus(const std::string &l) { return l.rfind("<", 0) == 0; }

    // Asks for a status report: the lines up to and including it (the
    // report last; all that came when none does).
    std::vector<std::string> status()
    {
        send("?");
        return linesUntil(isStatus);
    }
    // Asks for status reports, a few a second, until one fulfils `wanted`:
    // that report (empty when none did within the wait). Any other line
    // read meanwhile is kept in `between`.
    template <class Wanted>
    std::string statusUntil(Wanted wanted, std::vector<std::string> *between = nullptr)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(kWaitMs);
        while (Clock::now() < end) {
            std::vector<std::string> got = status();
            if (got.empty() || !isStatus(got.back()))
                return {};
            if (between)
                between->insert(between->end(), got.begin(), got.end() - 1);
            if (wanted(got.back()))
                return got.back();
            pollfd none{-1, 0, 0};
            ::poll(&none, 0, 20);
        }
        return {};
    }

    // Sends one line (with its carriage return) and reads up to its answer.
    std::vector<std::string> exchange(const std::string &text)
    {
        send(text + "\r");
        return linesUntil(isAnswer);
    }

    // Every line the machine took in, as it recorded them.
    std::vector<std::string> record() const
    {
        std::vector<std::string> out;
        std::ifstream in(recordPath());
        for (std::string l; std::getline(in, l);)
            out.push_back(l);
        return out;
    }
    // Waits until the record holds `count` lines.
    std::vector<std::string> recordOf(size_t count) const
    {
        const auto end = Clock::now() + std::chrono::milliseconds(kWaitMs);
        std::vector<std::string> r = record();
        while (r.size() < count && Clock::now() < end) {
            pollfd none{-1, 0, 0};
            ::poll(&none, 0, 10);
            r = record();
        }
        return r;
    }

    std::string recordPath() const { return dir_ + "/received.txt"; }
    // The machine's process, for what /proc tells of it.
    pid_t pid() const { return pid_; }

    std::string device;

private:
    using Clock = std::chrono::steady_clock;
    std::string dir_;
    pid_t pid_ = -1;
    int stdout_ = -1;
    int fd_ = -1;
    std::string pending_;
};

} // namespace velisto::test
