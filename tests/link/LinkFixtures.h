#pragma once
// Links for the engraver tests: a scripted one that answers each line sent
// with the next of its chunks and records what was sent; a scripted machine
// of our own on a pseudo-terminal (for machines that misbehave); and
// velisto-engraver as a real process on a pseudo-terminal (its path comes
// from VELISTO_ENGRAVER_EXE), the stand-in for a sound machine.
#include "link/ByteLink.h"
#include "link/EngraverSession.h"
#include "tests/support/QtApp.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace velisto::test {

// Runs the event loop until `done` holds or `ms` have passed; true when it held.
inline bool waitUntil(const std::function<bool()> &done, int ms = 60000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents();
        if (!done())
            QThread::usleep(200);
    }
    return true;
}

// The reply log without the status lines, which answer no line and come
// four times a second.
inline QStringList withoutStatus(const QStringList &replyLog)
{
    QStringList log;
    for (const QString &l : replyLog)
        if (!l.startsWith(QLatin1String(">><")))
            log << l;
    return log;
}

// Runs the event loop until the session is idle again.
inline bool settle(const link::EngraverSession &s, int ms = 60000)
{
    return waitUntil([&] { return !s.busy(); }, ms);
}

struct ScriptedLinkState {
    // One chunk per line sent (each carriage return) and per stop byte,
    // said after it; an empty chunk is one the machine does not answer.
    std::deque<QByteArray> chunks;
    QByteArray opening; // said as soon as the link is read
    QByteArray sent;    // every byte but the status questions
    int asked = 0;      // status questions ("?")
    // The answer to "?" (none when empty).
    QByteArray status;
    bool open = true;
    bool dropOnEmpty = false; // a line sent with no chunk left: the link drops
    // Says the bytes now, unasked (set by the open link).
    std::function<void(const QByteArray &)> say = [](const QByteArray &) {};
};

class ScriptedLink : public link::ByteLink {
public:
    explicit ScriptedLink(std::shared_ptr<ScriptedLinkState> s) : s_(std::move(s))
    {
        s_->say = [this](const QByteArray &bytes) { say(bytes); };
    }
    ~ScriptedLink() override { s_->say = [](const QByteArray &) {}; }
    void send(const QByteArray &bytes) override
    {
        if (!s_->open)
            throw link::LinkError(QStringLiteral("closed"));
        if (bytes == "?") {
            ++s_->asked;
            if (!s_->status.isEmpty())
                QTimer::singleShot(0, &context_, [this] { say(s_->status); });
            return;
        }
        s_->sent += bytes;
        for (qsizetype i = 0; i < bytes.count('\r') + bytes.count('\x18'); ++i)
            QTimer::singleShot(0, &context_, [this] { answer(); });
    }
    QByteArray receive(int) override
    {
        if (!s_->open && inbox_.isEmpty())
            throw link::LinkError(link::deviceGoneText(QStringLiteral("scripted"), QStringLiteral("closed")));
        return std::exchange(inbox_, {});
    }
    void setArrival(std::function<void()> arrived) override
    {
        arrived_ = std::move(arrived);
        if (arrived_ && !s_->opening.isEmpty())
            QTimer::singleShot(0, &context_, [this] { say(std::exchange(s_->opening, {})); });
    }
    void close() override { s_->open = false; }
    bool isOpen() const override { return s_->open; }

private:
    void answer()
    {
        if (s_->chunks.empty()) {
            if (s_->dropOnEmpty) {
                s_->open = false;
                if (arrived_)
                    arrived_();
            }
            return;
        }
        QByteArray c = s_->chunks.front();
        s_->chunks.pop_front();
        if (!c.isEmpty())
            say(c);
    }
    void say(const QByteArray &bytes)
    {
        inbox_ += bytes;
        if (arrived_)
            arrived_();
    }
    std::shared_ptr<ScriptedLinkState> s_;
    QByteArray inbox_;
    std::function<void()> arrived_;
    QObject context_;
};

// A session whose one device opens `state` as its link; quick waits.
inline void useScriptedDevice(link::EngraverSession &s, std::shared_ptr<ScriptedLinkState> state)
{
    s.hooks.searchDevices = [] {
        link::DeviceSearch d;
        d.adapterOn = true;
        d.adapterName = QStringLiteral("test");
        d.devices << link::PairedDevice{QStringLiteral("engraver"), QStringLiteral("00:11:22:33:44:55"), QString()};
        return d;
    };
    s.hooks.openLink = [state](const link::PairedDevice &) {
        state->open = true;
        return std::make_unique<ScriptedLink>(state);
    };
    s.calibrationMs = 20;
    s.settleMs = 0;
    s.drainSilenceMs = 30;
}

// A machine of the test's own on a pseudo-terminal: every line it receives
// (up to a carriage return; the stop byte alone as "\x18") goes to onLine,
// which answers with say().
class PtyPeer {
public:
    PtyPeer()
    {
        ensureGuiApp();
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        device = QString::fromLocal8Bit(::ptsname(master_));
        // Raw bytes on the device side, kept open so that the program may
        // close and open it again.
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        termios t{};
        ::tcgetattr(slave_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave_, TCSANOW, &t);
        notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readSome(); });
    }
    ~PtyPeer() { gone(); }
    bool ready() const { return master_ >= 0 && slave_ >= 0; }
    void say(const QByteArray &bytes)
    {
        if (master_ >= 0)
            (void)!::write(master_, bytes.constData(), size_t(bytes.size()));
    }
    // Says the bytes every `ms` until stopped (a flood of messages).
    void repeat(const QByteArray &bytes, int ms)
    {
        repeater_ = std::make_unique<QTimer>();
        QObject::connect(repeater_.get(), &QTimer::timeout, [this, bytes] { say(bytes); });
        repeater_->start(ms);
    }
    void stopRepeating() { repeater_.reset(); }
    // The device goes away under the program.
    void gone()
    {
        repeater_.reset();
        notifier_.reset();
        if (master_ >= 0)
            ::close(master_);
        if (slave_ >= 0)
            ::close(slave_);
        master_ = slave_ = -1;
    }

    QString device;
    QStringList received;
    std::function<void(PtyPeer &, const QByteArray &)> onLine = [](PtyPeer &, const QByteArray &) {};
    std::function<void(PtyPeer &, char)> onRealtime = [](PtyPeer &, char) {};

private:
    void readSome()
    {
        char buf[4096];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buf[i];
            if (c == 0x18) {
                received << QStringLiteral("<0x18>");
                onLine(*this, QByteArray(1, c));
            } else if (c == '?' || c == '!' || c == '~') {
                // Realtime bytes are never part of a line.
                onRealtime(*this, c);
            } else if (c == '\r' || c == '\n') {
                if (line_.isEmpty())
                    continue;
                received << QString::fromLatin1(line_);
                onLine(*this, std::exchange(line_, {}));
            } else {
                line_ += c;
            }
        }
    }
    int master_ = -1, slave_ = -1;
    QByteArray line_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QTimer> repeater_;
};

class LocalEngraver {
public:
    // Starts velisto-engraver with the options; false when no path came.
    // Moves and homing are instant unless the options time them.
    bool start(QStringList options = {})
    {
        ensureGuiApp();
        if (!options.contains(QStringLiteral("--time-scale")) && !options.contains(QStringLiteral("--motion-time")))
            options << QStringLiteral("--time-scale") << QStringLiteral("0");
        if (!options.contains(QStringLiteral("--homing-time")))
            options << QStringLiteral("--homing-time") << QStringLiteral("0");
        options << QStringLiteral("--record") << recordPath() << QStringLiteral("--path") << pathPath();
        process.setProgram(QStringLiteral(VELISTO_ENGRAVER_EXE));
        process.setArguments(options);
        process.start();
        if (!process.waitForStarted(10000))
            return false;
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && !process.canReadLine())
            process.waitForReadyRead(100);
        device = QString::fromLocal8Bit(process.readLine()).trimmed();
        return device.startsWith(QLatin1Char('/'));
    }
    ~LocalEngraver()
    {
        process.terminate();
        process.waitForFinished(5000);
    }
    QString recordPath() const { return dir.filePath(QStringLiteral("received.txt")); }
    QString pathPath() const { return dir.filePath(QStringLiteral("path.txt")); }
    static QStringList lines(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
        if (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }
    QStringList received() const { return lines(recordPath()); }
    QStringList path() const { return lines(pathPath()); }
    // Waits until the machine has recorded at least n lines.
    bool waitForReceived(int n, int ms = 60000) const
    {
        return waitUntil([&] { return received().size() >= n; }, ms);
    }

    QProcess process;
    QTemporaryDir dir;
    QString device;
};

} // namespace velisto::test
