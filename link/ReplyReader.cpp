/*
 * Splits received bytes into trimmed reply lines and sorts each one by its text. feed appends
 * bytes to one buffer and next takes lines from a read offset; the taken prefix is cut away only
 * on a later feed.
 */
#include "link/ReplyReader.h"

#include "link/MachineProtocol.h"

#include <cstring>

namespace velisto::link {

ReplyKind Reply::kind() const
{
    if (text.isEmpty())
        return ReplyKind::Blank;
    if (text == QLatin1String(machine::kReplyOk))
        return ReplyKind::Ok;
    if (text.startsWith(QLatin1String(machine::kReplyErrorPrefix)))
        return ReplyKind::Error;
    if (text.startsWith(QLatin1String(machine::kReplyAlarmPrefix)))
        return ReplyKind::Alarm;
    if (text.startsWith(QLatin1String(machine::kStartupPrefix)))
        return ReplyKind::Startup;
    if (text.startsWith(QLatin1Char(machine::kStatusOpen)) && text.endsWith(QLatin1Char(machine::kStatusClose)))
        return ReplyKind::Status;
    return ReplyKind::Other;
}

void ReplyReader::feed(QByteArrayView bytes)
{
    // Compacts only once the taken bytes are at least half the buffer. With 100 bytes held and 60
    // taken, those 60 go, and dropped_ keeps fed() and taken() counting them.
    if (at_ > 0 && at_ * 2 >= pending_.size()) {
        pending_.remove(0, at_);
        dropped_ += at_;
        at_ = 0;
    }
    pending_.append(bytes);
}

std::optional<Reply> ReplyReader::next()
{
    const qsizetype left = pending_.size() - at_;
    const qsizetype window = std::min<qsizetype>(left, machine::kMaxReplyBytes);
    const char *begin = pending_.constData() + at_;
    const void *lf = window > 0 ? std::memchr(begin, machine::kReplyEnd, std::size_t(window)) : nullptr;
    qsizetype length = 0;
    if (lf)
        length = static_cast<const char *>(lf) - begin + 1;
    else if (window == machine::kMaxReplyBytes)
        length = window;
    else
        return std::nullopt;
    Reply r;
    at_ += length;
    qsizetype b = 0, e = length;
    // Bytes up to the space are trimmed at both ends, which also removes a "\r" before the line
    // feed.
    while (b < e && uchar(begin[b]) <= ' ')
        ++b;
    while (e > b && uchar(begin[e - 1]) <= ' ')
        --e;
    r.text = QString::fromLatin1(begin + b, e - b);
    return r;
}

} // namespace velisto::link
