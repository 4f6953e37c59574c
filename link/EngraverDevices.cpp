/*
 * Chooses and opens the engraver's link. A serial path from the environment or settings replaces
 * the BlueZ search with a one-entry list. openLink builds a serial or Bluetooth link depending on
 * which field of the device is set, and whenConnected runs a callback once that link can carry
 * bytes.
 */
#include "link/EngraverDevices.h"

#include "link/BluetoothLink.h"
#include "link/SerialLink.h"

#include <QSettings>

namespace velisto::link {

QString engraverDevicePath()
{
    // The environment variable wins over the settings key. Trimming makes a value of only spaces
    // count as unset.
    const QString fromEnvironment = qEnvironmentVariable(kEngraverDeviceVariable).trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QSettings().value(QLatin1String(kEngraverDeviceSetting)).toString().trimmed();
}

PairedDevice chooseDevice(const std::optional<QList<PairedDevice>> &devices, int index)
{
    if (!devices || devices->isEmpty() || index < 0)
        throw VelistoError(QStringLiteral(
            "接続する彫刻機が選ばれていません。「デバイス検出」で彫刻機を探し、一覧から選んでください。"));
    if (index >= devices->size())
        throw VelistoError(QStringLiteral("一覧に %1 番の彫刻機はありません。").arg(index));
    return devices->at(index);
}

DeviceSearch searchDevices()
{
    const QString path = engraverDevicePath();
    if (path.isEmpty())
        return searchBlueZ();
    DeviceSearch result;
    result.adapterOn = true;
    result.adapterName = QStringLiteral("serial");
    // The path fills both name and serialPath while address stays empty, so openLink takes the
    // serial branch.
    result.devices << PairedDevice{path, QString(), path};
    return result;
}

std::unique_ptr<ByteLink> openLink(const PairedDevice &device)
{
    if (!device.serialPath.isEmpty())
        return std::make_unique<SerialLink>(device.serialPath);
    return std::make_unique<BluetoothLink>(device.address);
}

void whenConnected(ByteLink &link, std::function<void()> connected)
{
    // Only a Bluetooth link can still be connecting. Any other link runs the callback at once if
    // it is open, and never if it is not.
    auto *bluetooth = dynamic_cast<BluetoothLink *>(&link);
    if (bluetooth && bluetooth->connecting()) {
        bluetooth->setConnected(std::move(connected));
        return;
    }
    if (link.isOpen())
        connected();
}

} // namespace velisto::link
