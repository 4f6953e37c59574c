#include "link/SerialLink.h"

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
}

SerialLink::~SerialLink() { close(); }

void SerialLink::dropped(const QString &what)
{
    const QString reason = port_->errorString();
    port_->close();
    throw LinkError(QStringLiteral("彫刻機との接続が切れました（%1 %2: %3）").arg(path_, what, reason));
}

void SerialLink::send(const QByteArray &bytes)
{
    if (!port_->isOpen())
        throw LinkError(QStringLiteral("彫刻機との接続が閉じています（%1）").arg(path_));
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = port_->write(bytes.constData() + done, bytes.size() - done);
        if (n < 0)
            dropped(QStringLiteral("送信"));
        done += n;
    }
    while (port_->bytesToWrite() > 0) {
        if (!port_->waitForBytesWritten(5000))
            dropped(QStringLiteral("送信"));
    }
}

QByteArray SerialLink::receive(int waitMs)
{
    if (!port_->isOpen())
        throw LinkError(QStringLiteral("彫刻機との接続が閉じています（%1）").arg(path_));
    if (port_->bytesAvailable() == 0) {
        port_->waitForReadyRead(waitMs);
        const QSerialPort::SerialPortError e = port_->error();
        if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError || e == QSerialPort::PermissionError
            || !port_->isOpen())
            dropped(QStringLiteral("受信"));
        if (e == QSerialPort::TimeoutError)
            port_->clearError();
    }
    return port_->readAll();
}

void SerialLink::close()
{
    if (port_ && port_->isOpen())
        port_->close();
}

bool SerialLink::isOpen() const { return port_ && port_->isOpen(); }

} // namespace velisto::link
