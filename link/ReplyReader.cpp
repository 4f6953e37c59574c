#include "link/ReplyReader.h"

#include "link/MachineProtocol.h"

#include <chrono>

namespace velisto::link {

namespace {

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// One receive: waits up to waitMs for the first bytes, in short steps with
// the event pump between them.
QByteArray receiveOnce(ByteLink &link, int waitMs, const std::function<void()> &pump)
{
    constexpr int kStepMs = 20;
    const Clock::time_point start = Clock::now();
    for (;;) {
        const long long left = waitMs - msSince(start);
        QByteArray chunk = link.receive(int(std::clamp<long long>(left, 0, kStepMs)));
        if (!chunk.isEmpty() || left <= 0)
            return chunk;
        if (pump)
            pump();
    }
}

} // namespace

ReplyKind Reply::kind() const
{
    if (silent)
        return ReplyKind::Silence;
    if (text == QLatin1String(machine::kReplyOk))
        return ReplyKind::Ok;
    if (text.startsWith(QLatin1String(machine::kReplyErrorPrefix)))
        return ReplyKind::Error;
    if (text.startsWith(QLatin1String(machine::kReplyAlarmPrefix)))
        return ReplyKind::Alarm;
    return ReplyKind::Other;
}

Reply ReplyReader::read(ByteLink &link, std::uint32_t timeoutMs, int platformWaitMs,
                        const std::function<void()> &pump)
{
    const Clock::time_point start = Clock::now();
    QByteArray got;
    bool complete = false;
    // Moves bytes of pending_ into the reply up to its end.
    const auto take = [&] {
        qsizetype i = 0;
        while (i < pending_.size() && !complete) {
            const char c = pending_[i++];
            got.append(c);
            complete = c == machine::kReplyEnd || got.size() >= machine::kMaxReplyBytes;
        }
        pending_.remove(0, i);
    };
    take();
    bool more = !complete;
    int polls = 0;
    while (more && polls < 500) {
        pending_ += receiveOnce(link, platformWaitMs, pump);
        take();
        more = !complete;
        ++polls;
        if (more)
            more = std::uint32_t(msSince(start)) < timeoutMs;
    }
    Reply r;
    r.silent = got.isEmpty();
    qsizetype b = 0, e = got.size();
    while (b < e && uchar(got[b]) <= ' ')
        ++b;
    while (e > b && uchar(got[e - 1]) <= ' ')
        --e;
    r.text = QString::fromLatin1(got.constData() + b, e - b);
    return r;
}

} // namespace velisto::link
