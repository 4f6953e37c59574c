#pragma once
// The link over Bluetooth: an RFCOMM client socket on the Serial Port Profile
// service of a paired device. Qt Bluetooth has no blocking read, so a receive
// waits in a local event loop (which also handles the window's events, as
// the stream's pauses do).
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
    void close() override;
    bool isOpen() const override;

private:
    std::unique_ptr<QBluetoothSocket> socket_;
    QString address_;
};

// BlueZ's first adapter and its paired devices (org.bluez over the system
// bus). No bus, no bluetoothd or no adapter: adapterOn false with the reason.
struct DeviceSearch;
DeviceSearch searchBlueZ();

} // namespace velisto::link
