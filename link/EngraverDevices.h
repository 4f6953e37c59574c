#pragma once
// Which engravers the window can connect to: the paired Bluetooth devices
// (from BlueZ over D-Bus), or one serial device named by a setting.
//
// The serial device setting: the environment variable VELISTO_ENGRAVER_DEVICE
// (for instance "/dev/rfcomm0", "/dev/ttyUSB0" or the pseudo-terminal that
// velisto-engraver prints), else the settings key "engraver/device". When it
// is set the device list offers that path and Bluetooth is not used.
#include "link/ByteLink.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace velisto::link {

inline constexpr char kEngraverDeviceVariable[] = "VELISTO_ENGRAVER_DEVICE";
inline constexpr char kEngraverDeviceSetting[] = "engraver/device";

// The configured serial device path, "" when Bluetooth is used.
QString engraverDevicePath();

struct PairedDevice {
    QString name;       // shown in the device list
    QString address;    // Bluetooth address ("" for a serial device)
    QString serialPath; // serial device path ("" for Bluetooth)
};

struct DeviceSearch {
    bool adapterOn = false; // false: no usable adapter, the list stays empty
    QString adapterName;
    QList<PairedDevice> devices; // in the platform's order
    QString unavailable;         // why there is no adapter (adapterOn false)
};

// The device the list's index names. Throws VelistoError naming what is wrong.
PairedDevice chooseDevice(const std::optional<QList<PairedDevice>> &devices, int index);

// The serial device when the setting names one, else BlueZ's adapter and
// paired devices. Throws VelistoError for an error of the Bluetooth service.
DeviceSearch searchDevices();

// Opens the link to the device without waiting for it: the serial device
// opens at once; an RFCOMM socket on the Serial Port Profile service goes on
// connecting in the event loop (see whenConnected). Throws LinkError when the
// device cannot be opened at all.
std::unique_ptr<ByteLink> openLink(const PairedDevice &device);

// Calls `connected` once the link carries bytes both ways: at once for a link
// that is connected already (a serial device), else from the event loop when
// its connect has ended well. A connect that fails calls the link's arrival
// instead, and its receive() throws the LinkError that says why; `connected`
// is then never called, nor after the link is closed.
void whenConnected(ByteLink &link, std::function<void()> connected);

} // namespace velisto::link
