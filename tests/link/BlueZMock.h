#pragma once
// BlueZ on a bus of the test's own: one private dbus-daemon for the test
// process, which stands in for the system bus (DBUS_SYSTEM_BUS_ADDRESS), and
// python3-dbusmock's bluez5 template serving org.bluez on it, fed through
// its org.bluez.Mock methods. Both processes end with their owner, also
// when a test fails or the test process dies.
#include "tests/link/LinkFixtures.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QProcess>
#include <csignal>
#include <memory>
#include <sys/prctl.h>

namespace velisto::test {

inline constexpr char kBlueZService[] = "org.bluez";

// A child process that is killed when the test process ends, however it ends.
inline std::unique_ptr<QProcess> childProcess()
{
    auto p = std::make_unique<QProcess>();
    p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    return p;
}

inline void endProcess(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

// The test process's system bus: started on first use, before anything
// connects to the system bus, and ended at the end of the process. Returns
// "" when it runs, else what went wrong.
inline QString usePrivateSystemBus()
{
    struct Bus {
        std::unique_ptr<QProcess> daemon = childProcess();
        QString failure;
        Bus()
        {
            daemon->start(QStringLiteral("dbus-daemon"),
                          {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
            QByteArray out;
            while (!out.contains('\n') && daemon->waitForReadyRead(10000))
                out += daemon->readAllStandardOutput();
            const QByteArray address = out.left(out.indexOf('\n')).trimmed();
            if (address.isEmpty()) {
                failure = QStringLiteral("dbus-daemon gave no address: ") + daemon->errorString()
                          + QString::fromLocal8Bit(daemon->readAllStandardError());
                return;
            }
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
        }
        ~Bus() { endProcess(*daemon); }
    };
    ensureGuiApp();
    static Bus bus;
    return bus.failure;
}

// bluetoothd as python3-dbusmock's bluez5 template: no adapter until one is
// added. Construct it on the private system bus; check ready() first.
class BlueZMock {
public:
    BlueZMock()
    {
        QDBusConnection bus = QDBusConnection::systemBus();
        QDBusServiceWatcher watcher(QString::fromLatin1(kBlueZService), bus,
                                    QDBusServiceWatcher::WatchForRegistration);
        bool registered = false;
        QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, [&] { registered = true; });
        // Debian's own python, where python3-dbusmock is installed.
        mock_->start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                      QStringLiteral("--template"), QStringLiteral("bluez5")});
        waitUntil([&] { return registered || mock_->state() == QProcess::NotRunning; }, 30000);
        ready_ = registered || bus.interface()->isServiceRegistered(QString::fromLatin1(kBlueZService));
        if (!ready_)
            failure_ = mock_->errorString() + QString::fromLocal8Bit(mock_->readAllStandardError());
    }
    ~BlueZMock()
    {
        // Gone from the bus before the next test may start another.
        QDBusServiceWatcher watcher(QString::fromLatin1(kBlueZService), QDBusConnection::systemBus(),
                                    QDBusServiceWatcher::WatchForUnregistration);
        bool gone = false;
        QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, [&] { gone = true; });
        endProcess(*mock_);
        waitUntil([&] {
            return gone || !QDBusConnection::systemBus().interface()->isServiceRegistered(
                               QString::fromLatin1(kBlueZService));
        }, 10000);
    }
    bool ready() const { return ready_; }
    QString failure() const { return failure_; }

    // The mock's own methods; each returns "" or the error's text.
    QString addAdapter(const QString &name, const QString &alias)
    {
        return mockCall(QStringLiteral("AddAdapter"), {name, alias});
    }
    QString addDevice(const QString &adapter, const QString &address, const QString &alias)
    {
        return mockCall(QStringLiteral("AddDevice"), {adapter, address, alias});
    }
    QString pairDevice(const QString &adapter, const QString &address)
    {
        return mockCall(QStringLiteral("PairDevice"), {adapter, address, 5898764});
    }
    QString powerAdapter(const QString &adapter, bool on)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QString::fromLatin1(kBlueZService), QStringLiteral("/org/bluez/") + adapter,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        m << QStringLiteral("org.bluez.Adapter1") << QStringLiteral("Powered")
          << QVariant::fromValue(QDBusVariant(on));
        return errorOf(QDBusConnection::systemBus().call(m));
    }

private:
    QString mockCall(const QString &method, const QVariantList &args)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kBlueZService), QStringLiteral("/org/bluez"),
                                                        QStringLiteral("org.bluez.Mock"), method);
        m.setArguments(args);
        return errorOf(QDBusConnection::systemBus().call(m));
    }
    static QString errorOf(const QDBusMessage &reply)
    {
        return reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() + QLatin1Char(' ') + reply.errorMessage()
                                                          : QString();
    }
    std::unique_ptr<QProcess> mock_ = childProcess();
    bool ready_ = false;
    QString failure_;
};

} // namespace velisto::test
