/*
 * Wraps an RFCOMM socket to the engraver as a link with send and receive, and lists paired devices
 * through BlueZ over the system D-Bus. A link starts out connecting, holding sent bytes that
 * onConnected flushes. It ends either by a recorded failure_ or by close. Socket events reach the
 * user only through the arrival and connected callbacks. A recorded failure is kept as text and
 * raised as LinkError by later sends and receives. close hands the socket to SocketDeleter, which
 * lets pending bytes drain before deletion.
 */
#include "link/BluetoothLink.h"

#include "link/EngraverDevices.h"
#include "link/MachineProtocol.h"

#include <QBluetoothAddress>
#include <QBluetoothUuid>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QTimer>

// One object's interfaces with their properties, as BlueZ reports them.
using InterfaceMap = QMap<QString, QVariantMap>;

namespace velisto::link {

namespace {

QString socketError(const QBluetoothSocket &s)
{
    // An empty socket text is replaced by a fixed one, so a message never ends in an empty reason.
    return s.errorString().isEmpty() ? QStringLiteral("原因不明のエラー") : s.errorString();
}

// What a failed connect means to the user; the socket's own text says
// nothing to one.
QString connectErrorText(QBluetoothSocket::SocketError error)
{
    using E = QBluetoothSocket::SocketError;
    // Four socket errors get their own text; every other error gets the general one.
    switch (error) {
    case E::ServiceNotFoundError:
        return QStringLiteral("彫刻機のシリアルポートのサービスが見つかりません。彫刻機の電源が入っているか、"
                              "このコンピュータとペアリングされているかを確かめてください。");
    case E::HostNotFoundError:
        return QStringLiteral("彫刻機が見つかりません。彫刻機の電源が入っているか、近くにあるかを確かめてください。");
    case E::UnsupportedProtocolError:
        return QStringLiteral("このコンピュータでは Bluetooth のシリアル通信（RFCOMM）を使えません。");
    case E::RemoteHostClosedError:
        return QStringLiteral("彫刻機が接続を切りました。");
    default:
        return QStringLiteral("Bluetooth の通信でエラーが起きました。");
    }
}

QString connectFailedText(const QString &address, const QString &reason)
{
    return QStringLiteral("%1 に接続できません: %2").arg(address, reason);
}

} // namespace

void BluetoothLink::SocketDeleter::operator()(QBluetoothSocket *socket) const
{
    // The link may be given up from within one of the socket's own signals
    // (a drop read by the link's user, a write that failed): the socket goes
    // from the event loop, when that is over. Bytes it still holds go
    // first, within the drain's bound; abort() would drop them, and it
    // leaves the socket's queued write to run on a socket without its
    // notifiers. Deleting the socket closes it.
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    // With no connection or nothing queued there is nothing to drain, so the socket is deleted at
    // once.
    if (socket->state() != QBluetoothSocket::SocketState::ConnectedState || socket->bytesToWrite() == 0) {
        socket->deleteLater();
        return;
    }
    // Otherwise the first of four events deletes it: the queue emptying, a disconnect, an error,
    // or the kCloseDrainMs deadline. The timer is a child of the socket and goes with it.
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, socket, &QObject::deleteLater);
    QObject::connect(socket, &QIODevice::bytesWritten, socket, [socket] {
        if (socket->bytesToWrite() == 0)
            socket->deleteLater();
    });
    QObject::connect(socket, &QBluetoothSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QBluetoothSocket::errorOccurred, socket, &QObject::deleteLater);
    deadline->start(kCloseDrainMs);
}

BluetoothLink::BluetoothLink(const QString &address, int connectTimeoutMs)
    : socket_(new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol)), address_(address)
{
    watchSocket();
    // The deadline starts before the connect, so a connect that never answers ends in
    // connectFailed. A value of 2500 ms is shown as 2.5 seconds.
    deadline_.setSingleShot(true);
    QObject::connect(&deadline_, &QTimer::timeout, [this, connectTimeoutMs] {
        connectFailed(QStringLiteral("彫刻機が %1 秒以内に応答しませんでした。電源と選んだ機器を確かめてください。")
                          .arg(QString::number(connectTimeoutMs / 1000.0)));
        // abort runs after the failure is recorded, so any disconnect or error signal it raises
        // finds failure_ set and reports nothing more.
        if (socket_)
            socket_->abort();
    });
    deadline_.start(connectTimeoutMs);
    socket_->connectToService(QBluetoothAddress(address),
                              QBluetoothUuid(QString::fromLatin1(machine::kSerialPortServiceUuid)));
    // Refused before the call returned: this machine's Bluetooth service
    // cannot take a connect at all.
    if (!failure_.isEmpty()) {
        // closed_ is set so the handlers ignore the socket's later signals.
        closed_ = true;
        throw LinkError(connectFailedText(
            address_, QStringLiteral("このコンピュータの Bluetooth（BlueZ）を使えません。Bluetooth "
                                     "アダプタと bluetoothd が動いているかを確かめてください。")));
    }
}

BluetoothLink::BluetoothLink(QBluetoothSocket *connected, const QString &address)
    : socket_(connected), address_(address)
{
    watchSocket();
}

void BluetoothLink::watchSocket()
{
    QObject::connect(socket_.get(), &QBluetoothSocket::connected, [this] { onConnected(); });
    QObject::connect(socket_.get(), &QIODevice::readyRead, [this] { notify(); });
    // A drop or error during the connect becomes the connect's failure text. After the connect,
    // the user is only notified and learns of the drop from the next receive.
    const auto ended = [this](QBluetoothSocket::SocketError e) {
        if (closed_ || !failure_.isEmpty())
            return; // told already
        if (connecting())
            connectFailed(connectErrorText(e));
        else
            notify();
    };
    QObject::connect(socket_.get(), &QBluetoothSocket::disconnected,
                     [ended] { ended(QBluetoothSocket::SocketError::RemoteHostClosedError); });
    QObject::connect(socket_.get(), &QBluetoothSocket::errorOccurred, ended);
}

BluetoothLink::~BluetoothLink()
{
    // The callbacks are cleared before close so nothing calls back into the user while the link is
    // torn down.
    arrived_ = {};
    connected_ = {};
    close();
}

void BluetoothLink::setArrival(std::function<void()> arrived) { arrived_ = std::move(arrived); }

void BluetoothLink::setConnected(std::function<void()> connected) { connected_ = std::move(connected); }

bool BluetoothLink::connecting() const
{
    // closed_ is tested first, so the null socket left by close is never read.
    return !closed_ && failure_.isEmpty() && socket_->state() != QBluetoothSocket::SocketState::ConnectedState;
}

void BluetoothLink::notify()
{
    if (arrived_)
        arrived_();
}

void BluetoothLink::onConnected()
{
    deadline_.stop();
    if (closed_)
        return;
    // Bytes sent while connecting go out before the connected callback, so they precede anything
    // it sends. A short write skips the callback.
    if (!held_.isEmpty()) {
        const QByteArray bytes = std::exchange(held_, {});
        if (socket_->write(bytes) != bytes.size()) {
            notify(); // the next receive tells of the drop
            return;
        }
    }
    if (connected_)
        connected_();
}

void BluetoothLink::connectFailed(const QString &reason)
{
    // Only the first failure is kept; later ones, and any failure after close, are dropped.
    if (closed_ || !failure_.isEmpty())
        return;
    deadline_.stop();
    failure_ = connectFailedText(address_, reason);
    held_.clear();
    // The socket may report the failure from inside the constructor's call
    // or its own: the arrival is told from the event loop.
    QTimer::singleShot(0, &deadline_, [this] {
        if (!closed_)
            notify();
    });
}

void BluetoothLink::send(const QByteArray &bytes)
{
    if (!failure_.isEmpty())
        throw LinkError(failure_);
    // While connecting, bytes are appended to held_ in call order and written by onConnected.
    if (connecting()) {
        held_ += bytes;
        return;
    }
    if (!isOpen())
        throw LinkError(QStringLiteral("彫刻機との接続が閉じています（%1）").arg(address_));
    if (socket_->write(bytes) != bytes.size())
        throw LinkError(QStringLiteral("彫刻機との接続が切れました（%1 送信: %2）").arg(address_, socketError(*socket_)));
}

QByteArray BluetoothLink::receive(int waitMs)
{
    if (!failure_.isEmpty())
        throw LinkError(failure_);
    if (closed_)
        throw LinkError(QStringLiteral("彫刻機との接続が閉じています（%1）").arg(address_));
    // While connecting nothing is waited for; the call returns empty at once.
    if (connecting())
        return {};
    // Bytes already received are still returned after the peer closed; only an empty buffer on a
    // closed socket raises.
    if (!isOpen() && socket_->bytesAvailable() == 0)
        throw LinkError(deviceGoneText(address_, socketError(*socket_)));
    // A nested event loop waits up to waitMs and ends early on data, a disconnect or an error.
    // With waitMs 500 and no data, an open link returns an empty array after about 500 ms.
    if (socket_->bytesAvailable() == 0 && waitMs > 0) {
        QEventLoop loop;
        QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
        QObject::connect(socket_.get(), &QIODevice::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(socket_.get(), &QBluetoothSocket::disconnected, &loop, &QEventLoop::quit);
        QObject::connect(socket_.get(), &QBluetoothSocket::errorOccurred, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const QByteArray bytes = socket_->readAll();
    if (bytes.isEmpty() && !isOpen())
        throw LinkError(deviceGoneText(address_, socketError(*socket_)));
    return bytes;
}

void BluetoothLink::close()
{
    closed_ = true;
    deadline_.stop();
    held_.clear();
    // The socket goes once what was sent has left (see SocketDeleter).
    socket_.reset();
}

bool BluetoothLink::isOpen() const
{
    // closed_ and failure_ are tested before the socket, which close has reset.
    return !closed_ && failure_.isEmpty()
           && (connecting() || socket_->state() == QBluetoothSocket::SocketState::ConnectedState);
}

DeviceSearch searchBlueZ()
{
    DeviceSearch result;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        result.unavailable = QStringLiteral("Bluetooth を使えません: システムバスに接続できません（%1）。")
                                 .arg(bus.lastError().message());
        return result;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.bluez"), QStringLiteral("/"),
                                                       QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                       QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        result.unavailable = QStringLiteral("Bluetooth を使えません: BlueZ（bluetoothd）が応答しません（%1）。")
                                 .arg(reply.errorMessage());
        return result;
    }
    // The signature is checked before the map is walked, since the walk reads object path, then
    // interface, then property.
    if (reply.signature() != QLatin1String("a{oa{sa{sv}}}")) {
        result.unavailable = QStringLiteral("Bluetooth を使えません: BlueZ（bluetoothd）の答えが読めません。");
        return result;
    }
    // The objects in the order BlueZ gives them: the platform's order.
    QList<std::pair<QString, InterfaceMap>> objects;
    const QDBusArgument map = reply.arguments().constFirst().value<QDBusArgument>();
    map.beginMap();
    while (!map.atEnd()) {
        QDBusObjectPath path;
        InterfaceMap interfaces;
        map.beginMapEntry();
        map >> path >> interfaces;
        map.endMapEntry();
        objects.append({path.path(), interfaces});
    }
    map.endMap();
    QString adapterPath;
    // Only the first object with an adapter interface, in BlueZ's order, is used. Its alias is
    // preferred to its name.
    for (const auto &[path, interfaces] : objects) {
        const auto adapter = interfaces.constFind(QStringLiteral("org.bluez.Adapter1"));
        if (adapter == interfaces.constEnd())
            continue;
        adapterPath = path;
        result.adapterName = adapter->value(QStringLiteral("Alias"), adapter->value(QStringLiteral("Name"))).toString();
        result.adapterOn = adapter->value(QStringLiteral("Powered")).toBool();
        break;
    }
    if (adapterPath.isEmpty()) {
        result.unavailable = QStringLiteral("Bluetooth アダプタが見つかりません。");
        return result;
    }
    // A switched-off adapter gives an empty device list without an unavailable text, so the caller
    // can tell it apart from a missing adapter.
    if (!result.adapterOn)
        return result;
    for (const auto &[path, interfaces] : objects) {
        const auto device = interfaces.constFind(QStringLiteral("org.bluez.Device1"));
        // Paths are matched with a trailing slash, so an adapter path ending in 1 does not take
        // devices under one ending in 10.
        if (device == interfaces.constEnd() || !path.startsWith(adapterPath + QLatin1Char('/')))
            continue;
        if (!device->value(QStringLiteral("Paired")).toBool())
            continue;
        PairedDevice d;
        d.address = device->value(QStringLiteral("Address")).toString();
        // The device name falls back from alias to name to the address.
        d.name = device->value(QStringLiteral("Alias"), device->value(QStringLiteral("Name"), d.address)).toString();
        result.devices << d;
    }
    return result;
}

} // namespace velisto::link
