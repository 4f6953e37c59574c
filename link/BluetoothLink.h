#pragma once
// The link over Bluetooth: an RFCOMM client socket on the Serial Port Profile
// service of a paired device. The session reads as bytes arrive (readyRead);
// Qt Bluetooth has no blocking read, so a receive that waits does so in a
// local event loop.
#include "link/ByteLink.h"

#include <QBluetoothSocket>
#include <memory>

namespace velisto::link {

class BluetoothLink : public ByteLink {
public:
    // Connects to the device's serial service; throws LinkError.
    BluetoothLink(const QString &address, int connectTimeoutMs = 20000);
    ~BluetoothLink() override;

    void send(const QByteArray &bytes) override;
    QByteArray receive(int waitMs) override;
    void setArrival(std::function<void()> arrived) override;
    void close() override;
    bool isOpen() const override;

private:
    std::unique_ptr<QBluetoothSocket> socket_;
    QString address_;
    std::function<void()> arrived_;
};

// BlueZ's first adapter and its paired devices (org.bluez over the system
// bus). No bus, no bluetoothd or no adapter: adapterOn false with the reason.
struct DeviceSearch;
DeviceSearch searchBlueZ();

} // namespace velisto::link
