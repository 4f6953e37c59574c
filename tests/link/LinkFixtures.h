#pragma once
// Links for the engraver tests: a scripted one that hands out chunks and
// records what was sent, and velisto-engraver as a real process on a
// pseudo-terminal (its path comes from VELISTO_ENGRAVER_EXE).
#include "link/ByteLink.h"
#include "link/EngraverSession.h"
#include "tests/support/QtApp.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <deque>
#include <memory>

namespace velisto::test {

struct ScriptedLinkState {
    std::deque<QByteArray> chunks; // an empty chunk is a receive that waits and gets nothing
    QByteArray sent;
    int receives = 0;
    bool open = true;
    bool dropOnEmpty = false; // no chunks left: the link has dropped
};

class ScriptedLink : public link::ByteLink {
public:
    explicit ScriptedLink(std::shared_ptr<ScriptedLinkState> s) : s_(std::move(s)) {}
    void send(const QByteArray &bytes) override
    {
        if (!s_->open)
            throw link::LinkError(QStringLiteral("closed"));
        s_->sent += bytes;
    }
    QByteArray receive(int waitMs) override
    {
        ++s_->receives;
        if (s_->chunks.empty()) {
            if (s_->dropOnEmpty) {
                s_->open = false;
                throw link::LinkError(QStringLiteral("彫刻機との接続が切れました"));
            }
            QThread::msleep(waitMs);
            return {};
        }
        QByteArray c = s_->chunks.front();
        s_->chunks.pop_front();
        if (c.isEmpty())
            QThread::msleep(waitMs);
        return c;
    }
    void close() override { s_->open = false; }
    bool isOpen() const override { return s_->open; }

private:
    std::shared_ptr<ScriptedLinkState> s_;
};

// A session whose one device opens `state` as its link; quick waits.
inline void useScriptedDevice(link::EngraverSession &s, std::shared_ptr<ScriptedLinkState> state)
{
    s.hooks.pump = [] {};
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
    s.socketTimeoutMs = 50;
}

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
    // The record once `done` holds for it (or as it is after a generous wait).
    template <class Done>
    QStringList receivedWhen(Done done) const
    {
        QDeadlineTimer deadline(20000);
        QStringList r = received();
        while (!done(r) && !deadline.hasExpired()) {
            QThread::msleep(10);
            r = received();
        }
        return r;
    }
    QStringList path() const { return lines(pathPath()); }

    QProcess process;
    QTemporaryDir dir;
    QString device;
};

} // namespace velisto::test
