#include "link/MachineChannel.h"

#include "link/MachineProtocol.h"

#include <algorithm>
#include <limits>

namespace velisto::link {

MachineChannel::MachineChannel()
{
    for (QTimer *t : {&boundTimer_, &askTimer_, &silenceTimer_}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    boundTimer_.callOnTimeout([this] {
        const bool waited = inFlight_ || listening_ || boundMs_ > 0;
        stopTimers();
        inFlight_ = false;
        if (listening_) {
            listening_ = false;
            if (onQuiet)
                onQuiet();
            return;
        }
        if (waited && onSilent)
            onSilent();
    });
    askTimer_.callOnTimeout([this] { ask(); });
    silenceTimer_.callOnTimeout([this] {
        if (!listening_)
            return;
        listening_ = false;
        stopTimers();
        if (onQuiet)
            onQuiet();
    });
}

MachineChannel::~MachineChannel()
{
    stopTimers();
    if (link_)
        link_->setArrival({});
}

int MachineChannel::timerMs(qint64 ms)
{
    return int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max()));
}

void MachineChannel::stopTimers()
{
    boundTimer_.stop();
    askTimer_.stop();
    silenceTimer_.stop();
}

void MachineChannel::open(std::unique_ptr<ByteLink> link)
{
    close();
    link_ = std::move(link);
    if (link_)
        link_->setArrival([this] { onArrival(); });
}

void MachineChannel::close()
{
    forget();
    reader_.reset();
    if (!link_)
        return;
    std::unique_ptr<ByteLink> l = std::move(link_);
    l->setArrival({});
    l->close();
}

void MachineChannel::forget()
{
    stopTimers();
    inFlight_ = false;
    listening_ = false;
    boundMs_ = 0;
    next_ = {};
}

void MachineChannel::sendLine(const QString &text, qint64 boundMs, qint64 askAfterMs)
{
    if (!link_)
        throw LinkError(QStringLiteral("彫刻機に接続していません。"));
    forget();
    link_->send(text.toLatin1() + machine::kLineEnd);
    sentAt_ = reader_.fed();
    inFlight_ = true;
    boundMs_ = boundMs;
    boundTimer_.start(timerMs(boundMs));
    if (askAfterMs >= 0) {
        askTimer_.setSingleShot(true);
        askTimer_.start(timerMs(askAfterMs));
    }
}

void MachineChannel::keepWaiting()
{
    if (inFlight_)
        boundTimer_.start(timerMs(boundMs_));
}

void MachineChannel::ask()
{
    if (!inFlight_ || !link_)
        return;
    try {
        link_->send(QByteArray(1, machine::kStatusQuery));
    } catch (const LinkError &e) {
        forget();
        if (onDropped)
            onDropped(e);
        return;
    }
    askTimer_.start(std::max(pollMs, 1));
}

void MachineChannel::sendByte(char byte)
{
    if (!link_)
        throw LinkError(QStringLiteral("彫刻機に接続していません。"));
    link_->send(QByteArray(1, byte));
}

void MachineChannel::await(qint64 boundMs)
{
    forget();
    boundMs_ = std::max<qint64>(boundMs, 1);
    boundTimer_.start(timerMs(boundMs_));
}

void MachineChannel::listen(int silenceMs, qint64 boundMs)
{
    forget();
    listening_ = true;
    silenceMs_ = silenceMs;
    boundMs_ = boundMs;
    silenceTimer_.start(std::max(silenceMs, 0));
    boundTimer_.start(timerMs(boundMs));
    // What came before belongs to this reading.
    onArrival();
}

void MachineChannel::afterReplies(std::function<void()> next)
{
    if (!inArrival_) {
        next();
        return;
    }
    next_ = std::move(next);
}

void MachineChannel::onArrival()
{
    if (inArrival_) {
        arrivedAgain_ = true;
        return;
    }
    inArrival_ = true;
    try {
        do {
            arrivedAgain_ = false;
            // Read until nothing is left: a link that dropped says so once
            // the bytes it still held are taken.
            while (link_) {
                const QByteArray bytes = link_->receive(0);
                if (bytes.isEmpty())
                    break;
                reader_.feed(bytes);
                if (listening_)
                    silenceTimer_.start(std::max(silenceMs_, 0));
            }
            while (link_) {
                const qint64 start = reader_.taken();
                const std::optional<Reply> r = reader_.next();
                if (!r)
                    break;
                const ReplyKind k = r->kind();
                if (k == ReplyKind::Blank)
                    continue; // no reply at all
                // Bytes that came before the line went out cannot answer it.
                const bool answers = inFlight_ && start >= sentAt_ && (k == ReplyKind::Ok || k == ReplyKind::Error);
                if (answers) {
                    inFlight_ = false;
                    stopTimers();
                    boundMs_ = 0;
                }
                if (onReply)
                    onReply(*r, answers);
            }
        } while (arrivedAgain_);
    } catch (const LinkError &e) {
        inArrival_ = false;
        next_ = {};
        forget();
        if (onDropped)
            onDropped(e);
        return;
    }
    inArrival_ = false;
    if (std::function<void()> next = std::exchange(next_, {}))
        next();
}

} // namespace velisto::link
