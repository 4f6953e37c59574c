/*
 * Serial device behind ByteLink: the constructor opens and configures the port and wires its
 * signals to the arrival callback. send and receive turn a port failure into a LinkError through
 * dropped. dropped closes the port first, so later calls find it closed and throw again. close
 * drains pending output for a bounded time before closing.
 */
#include "link/SerialLink.h"

#include <QDeadlineTimer>
#include <algorithm>

namespace velisto::link {

SerialLink::SerialLink(const QString &devicePath) : port_(std::make_unique<QSerialPort>()), path_(devicePath)
{
    port_->setPortName(devicePath);
    if (!port_->open(QIODevice::ReadWrite))
        throw LinkError(QStringLiteral("シリアル機器 %1 を開けません: %2").arg(devicePath, port_->errorString()));
    port_->setBaudRate(QSerialPort::Baud115200);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    const auto notify = [this] {
        if (arrived_)
            arrived_();
    };
    QObject::connect(port_.get(), &QIODevice::readyRead, notify);
    // A port error wakes the reader only when failed() counts it, so the next receive throws;
    // other errors notify nothing.
    QObject::connect(port_.get(), &QSerialPort::errorOccurred, [this, notify](QSerialPort::SerialPortError) {
        if (failed())
            notify();
    });
}

SerialLink::~SerialLink()
{
    // Cleared first so that no arrival is reported while the port closes.
    arrived_ = {};
    close();
}

bool SerialLink::failed() const
{
    const QSerialPort::SerialPortError e = port_->error();
    return e == QSerialPort::ResourceError || e == QSerialPort::ReadError || e == QSerialPort::PermissionError
           || e == QSerialPort::DeviceNotFoundError;
}

void SerialLink::dropped()
{
    const QString reason = port_->errorString();
    port_->close();
    throw LinkError(deviceGoneText(path_, reason), reason);
}

void SerialLink::send(const QByteArray &bytes)
{
    if (!port_->isOpen())
        throw LinkError(QStringLiteral("彫刻機との接続が閉じています（%1）").arg(path_));
    // A short write counts as the device gone.
    if (port_->write(bytes) != bytes.size())
        dropped();
    // Out now as far as the device takes it; the rest from the event loop.
    port_->flush();
    if (failed())
        dropped();
}

QByteArray SerialLink::receive(int waitMs)
{
    // Bytes that came before the device went away are still given out.
    if (port_->isOpen() && port_->bytesAvailable() > 0)
        return port_->readAll();
    if (!port_->isOpen() || failed())
        dropped();
    if (waitMs > 0) {
        port_->waitForReadyRead(waitMs);
        if (!port_->isOpen() || failed())
            dropped();
        // A wait that ran out leaves TimeoutError on the port; clearing it means error() shows
        // only later errors.
        if (port_->error() == QSerialPort::TimeoutError)
            port_->clearError();
    }
    return port_->readAll();
}

void SerialLink::setArrival(std::function<void()> arrived) { arrived_ = std::move(arrived); }

void SerialLink::close()
{
    if (!port_ || !port_->isOpen())
        return;
    // What was sent goes first: the port would drop what it still holds.
    QDeadlineTimer deadline(kCloseDrainMs);
    while (port_->bytesToWrite() > 0 && !failed() && !deadline.hasExpired())
        port_->waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 1)));
    port_->close();
}

bool SerialLink::isOpen() const { return port_ && port_->isOpen(); }

} // namespace velisto::link
