#pragma once
// The link over Bluetooth: an RFCOMM client socket on the Serial Port Profile
// service of a paired device. The connect runs on the socket's own events:
// the constructor starts it and returns at once, and the link tells when it
// is connected or why it could not connect. Bytes sent while it connects
// go out as soon as it is connected.
#include "link/ByteLink.h"

#include <QBluetoothSocket>
#include <QTimer>
#include <memory>

namespace velisto::link {

class BluetoothLink : public ByteLink {
public:
    // Longest wait for the socket to connect (the service query included).
    static constexpr int kConnectTimeoutMs = 20000;

    // Starts connecting to the device's serial service. Throws LinkError
    // when the socket refuses the connect at once (no Bluetooth service on
    // this machine); a failure that comes later calls the arrival, and
    // receive() then throws the LinkError that says why.
    explicit BluetoothLink(const QString &address, int connectTimeoutMs = kConnectTimeoutMs);
    // Takes over a socket that is connected already.
    BluetoothLink(QBluetoothSocket *connected, const QString &address);
    ~BluetoothLink() override;

    // Called once from the event loop when the socket has connected; not
    // after a failure or close().
    void setConnected(std::function<void()> connected);
    // True until the socket has connected, failed or been closed.
    bool connecting() const;

    void send(const QByteArray &bytes) override;
    QByteArray receive(int waitMs) override;
    void setArrival(std::function<void()> arrived) override;
    // The socket goes once the bytes sent have left, at most kCloseDrainMs
    // later, without holding the caller.
    void close() override;
    // True while the socket connects and once it is connected; false after a
    // failure, a drop or close().
    bool isOpen() const override;

private:
    void watchSocket();
    void onConnected();
    void connectFailed(const QString &reason);
    void notify();

    struct SocketDeleter {
        void operator()(QBluetoothSocket *socket) const;
    };
    std::unique_ptr<QBluetoothSocket, SocketDeleter> socket_;
    QTimer deadline_;
    QString address_;
    QByteArray held_;      // sent before the socket had connected
    QString failure_;      // why the connect failed, "" while none did
    bool closed_ = false;
    std::function<void()> arrived_;
    std::function<void()> connected_;
};

// BlueZ's first adapter and its paired devices (org.bluez over the system
// bus). No bus, no bluetoothd or no adapter: adapterOn false with the reason.
struct DeviceSearch;
DeviceSearch searchBlueZ();

} // namespace velisto::link
