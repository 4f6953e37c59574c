#pragma once
// The link over a serial device: a bound rfcomm device, a USB engraver or
// the pseudo-terminal of velisto-engraver.
#include "link/ByteLink.h"

#include <QSerialPort>
#include <memory>

namespace velisto::link {

class SerialLink : public ByteLink {
public:
    // Opens the device (115200 baud, 8N1, no flow control); throws LinkError.
    explicit SerialLink(const QString &devicePath);
    ~SerialLink() override;

    void send(const QByteArray &bytes) override;
    QByteArray receive(int waitMs) override;
    void setArrival(std::function<void()> arrived) override;
    void close() override;
    bool isOpen() const override;

private:
    [[noreturn]] void dropped();
    bool failed() const;
    std::unique_ptr<QSerialPort> port_;
    QString path_;
    std::function<void()> arrived_;
};

} // namespace velisto::link
