#pragma once
// Framing of the machine's replies: a reply is the bytes up to and including
// the first line feed, at most 1024, in the 8-bit encoding, trimmed. Bytes
// behind it are kept for the next read; nothing received is lost.
#include "link/ByteLink.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace velisto::link {

enum class ReplyKind { Ok, Error, Alarm, Other, Silence };

struct Reply {
    QString text;
    bool silent = true; // no byte came
    ReplyKind kind() const;
};

class ReplyReader {
public:
    // Reads one reply. The read ends at a line feed, at 1024 bytes, when
    // timeoutMs has passed at the end of a receive, or after 500 receives; a
    // receive waits up to platformWaitMs for its first bytes, running `pump`
    // between short waits so that the window stays responsive.
    Reply read(ByteLink &link, std::uint32_t timeoutMs, int platformWaitMs, const std::function<void()> &pump);
    // Forgets bytes kept from earlier reads (a new link).
    void reset() { pending_.clear(); }
    const QByteArray &pending() const { return pending_; }

private:
    QByteArray pending_;
};

} // namespace velisto::link
