#pragma once
// Framing of the machine's replies: a reply is the bytes up to and including
// its line feed, at most 1024, in the 8-bit encoding, trimmed. Bytes of a
// line whose line feed has not come yet are kept for the next read; nothing
// received is lost.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace velisto::link {

enum class ReplyKind {
    Ok,      // "ok": the line is accepted
    Error,   // "error…": the line is refused
    Alarm,   // "ALARM…": the machine stopped itself
    Startup, // "Grbl …": the machine has (re)started
    Status,  // "<Idle|MPos:…|FS:…>": the answer to "?", never to a line
    Blank,   // an empty line: no reply at all
    Other,   // a message or a settings line: answers no line
};

struct Reply {
    QString text; // trimmed
    ReplyKind kind() const;
};

class ReplyReader {
public:
    // Adds the bytes of one receive.
    void feed(QByteArrayView bytes);
    // The next line: the bytes up to its line feed, or 1024 bytes without
    // one; nothing while the line has not ended.
    std::optional<Reply> next();
    // Forgets bytes kept from earlier reads (a new link).
    void reset()
    {
        dropped_ += pending_.size();
        pending_.clear();
        at_ = 0;
    }
    // Bytes fed and bytes taken since the reader was made.
    qint64 fed() const { return dropped_ + pending_.size(); }
    qint64 taken() const { return dropped_ + at_; }

private:
    QByteArray pending_;
    qsizetype at_ = 0;   // bytes of pending_ already taken
    qint64 dropped_ = 0; // bytes taken and let go from pending_
};

} // namespace velisto::link
