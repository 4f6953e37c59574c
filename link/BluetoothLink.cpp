#include "link/BluetoothLink.h"

#include "link/EngraverDevices.h"
#include "link/MachineProtocol.h"

#include <QBluetoothAddress>
#include <QBluetoothUuid>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>

using InterfaceMap = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceMap>;
Q_DECLARE_METATYPE(InterfaceMap)
Q_DECLARE_METATYPE(ManagedObjects)

namespace velisto::link {

namespace {

QString socketError(const QBluetoothSocket &s)
{
    return s.errorString().isEmpty() ? QStringLiteral("原因不明のエラー") : s.errorString();
}

} // namespace

BluetoothLink::BluetoothLink(const QString &address, int connectTimeoutMs)
    : socket_(std::make_unique<QBluetoothSocket>(QBluetoothServiceInfo::RfcommProtocol)), address_(address)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(socket_.get(), &QBluetoothSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(socket_.get(), &QBluetoothSocket::errorOccurred, &loop, &QEventLoop::quit);
    socket_->connectToService(QBluetoothAddress(address),
                              QBluetoothUuid(QString::fromLatin1(machine::kSerialPortServiceUuid)));
    timer.start(connectTimeoutMs);
    if (socket_->state() != QBluetoothSocket::SocketState::ConnectedState
        && socket_->error() == QBluetoothSocket::SocketError::NoSocketError)
        loop.exec();
    if (socket_->state() != QBluetoothSocket::SocketState::ConnectedState)
        throw LinkError(QStringLiteral("%1 に接続できません: %2")
                            .arg(address, timer.isActive() ? socketError(*socket_) : QStringLiteral("応答がありません")));
    const auto notify = [this] {
        if (arrived_)
            arrived_();
    };
    QObject::connect(socket_.get(), &QIODevice::readyRead, notify);
    QObject::connect(socket_.get(), &QBluetoothSocket::disconnected, notify);
    QObject::connect(socket_.get(), &QBluetoothSocket::errorOccurred, notify);
}

BluetoothLink::~BluetoothLink()
{
    arrived_ = {};
    close();
}

void BluetoothLink::setArrival(std::function<void()> arrived) { arrived_ = std::move(arrived); }

void BluetoothLink::send(const QByteArray &bytes)
{
    if (!isOpen())
        throw LinkError(QStringLiteral("彫刻機との接続が閉じています（%1）").arg(address_));
    if (socket_->write(bytes) != bytes.size())
        throw LinkError(QStringLiteral("彫刻機との接続が切れました（%1 送信: %2）").arg(address_, socketError(*socket_)));
}

QByteArray BluetoothLink::receive(int waitMs)
{
    if (!isOpen() && socket_->bytesAvailable() == 0)
        throw LinkError(deviceGoneText(address_, socketError(*socket_)));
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
    if (socket_ && socket_->state() != QBluetoothSocket::SocketState::UnconnectedState)
        socket_->abort();
}

bool BluetoothLink::isOpen() const
{
    return socket_ && socket_->state() == QBluetoothSocket::SocketState::ConnectedState;
}

DeviceSearch searchBlueZ()
{
    qDBusRegisterMetaType<InterfaceMap>();
    qDBusRegisterMetaType<ManagedObjects>();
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
    const QDBusReply<ManagedObjects> reply = bus.call(call, QDBus::Block, 5000);
    if (!reply.isValid()) {
        result.unavailable = QStringLiteral("Bluetooth を使えません: BlueZ（bluetoothd）が応答しません（%1）。")
                                 .arg(reply.error().message());
        return result;
    }
    const ManagedObjects objects = reply.value();
    QString adapterPath;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const auto adapter = it.value().constFind(QStringLiteral("org.bluez.Adapter1"));
        if (adapter == it.value().constEnd())
            continue;
        adapterPath = it.key().path();
        result.adapterName = adapter->value(QStringLiteral("Alias"), adapter->value(QStringLiteral("Name"))).toString();
        result.adapterOn = adapter->value(QStringLiteral("Powered")).toBool();
        break;
    }
    if (adapterPath.isEmpty()) {
        result.unavailable = QStringLiteral("Bluetooth アダプタが見つかりません。");
        return result;
    }
    if (!result.adapterOn)
        return result;
    // ManagedObjects is ordered by object path: the platform's order.
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const auto device = it.value().constFind(QStringLiteral("org.bluez.Device1"));
        if (device == it.value().constEnd() || !it.key().path().startsWith(adapterPath + QLatin1Char('/')))
            continue;
        if (!device->value(QStringLiteral("Paired")).toBool())
            continue;
        PairedDevice d;
        d.address = device->value(QStringLiteral("Address")).toString();
        d.name = device->value(QStringLiteral("Alias"), device->value(QStringLiteral("Name"), d.address)).toString();
        result.devices << d;
    }
    return result;
}

} // namespace velisto::link
