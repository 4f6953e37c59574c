#pragma once
// The bytes of the link to the engraver, whatever carries them (a Bluetooth
// RFCOMM socket, a serial device, a pseudo-terminal).
#include "platform/Platform.h"

#include <QByteArray>

namespace velisto::link {

// The link failed: it could not be opened, or it dropped (closed channel,
// device gone).
class LinkError : public VelistoError {
public:
    using VelistoError::VelistoError;
};

class ByteLink {
public:
    virtual ~ByteLink() = default;
    // Sends all bytes or throws LinkError.
    virtual void send(const QByteArray &bytes) = 0;
    // Every byte that arrived since the last call, waiting up to waitMs for
    // the first ones; empty when none came. Throws LinkError when the link
    // has dropped.
    virtual QByteArray receive(int waitMs) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

} // namespace velisto::link
