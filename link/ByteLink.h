#pragma once
// The bytes of the link to the engraver, whatever carries them (a Bluetooth
// RFCOMM socket, a serial device, a pseudo-terminal).
#include "platform/Platform.h"

#include <QByteArray>
#include <functional>

namespace velisto::link {

// The link failed: it could not be opened, or it dropped (closed channel,
// device gone).
class LinkError : public VelistoError {
public:
    using VelistoError::VelistoError;
    // `detail`: the system's own words, for the link log.
    LinkError(const QString &text, const QString &detail) : VelistoError(text), detail_(detail) {}
    const QString &detail() const { return detail_; }

private:
    QString detail_;
};

// A system text that tells the user nothing about the device ("Inappropriate
// ioctl for device", "Resource temporarily unavailable"): kept for the link
// log, left out of the message.
inline bool telling(const QString &systemText)
{
    static const char *const mute[] = {"Inappropriate ioctl for device", "Resource temporarily unavailable",
                                       "Unknown error", "No error"};
    if (systemText.trimmed().isEmpty())
        return false;
    for (const char *m : mute)
        if (systemText.contains(QLatin1String(m), Qt::CaseInsensitive))
            return false;
    return true;
}

class ByteLink {
public:
    static constexpr int kCloseDrainMs = 1000;

    virtual ~ByteLink() = default;
    // Sends all bytes, or keeps what the device cannot take yet to send it
    // from the event loop; throws LinkError when the link is closed.
    virtual void send(const QByteArray &bytes) = 0;
    // Every byte that arrived since the last call, waiting up to waitMs for
    // the first ones; empty when none came. Throws LinkError when the link
    // has dropped.
    virtual QByteArray receive(int waitMs) = 0;
    // Called from the thread's event loop whenever bytes have arrived or the
    // link has dropped; the callee takes them with receive(0).
    virtual void setArrival(std::function<void()> arrived) = 0;
    // Closes the link; the bytes sent go first, within about a second
    // (kCloseDrainMs), whatever the device takes meanwhile.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

// The message for a device that went away or can no longer be read, with
// the system's own text in brackets.
inline QString deviceGoneText(const QString &device, const QString &systemText)
{
    QString text = QStringLiteral("彫刻機（%1）が見つからないか、読み取れなくなりました。").arg(device);
    if (telling(systemText))
        text += QStringLiteral("（%1）").arg(systemText);
    return text;
}

} // namespace velisto::link
