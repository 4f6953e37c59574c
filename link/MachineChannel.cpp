/*
 * Sends lines and realtime bytes over a ByteLink and reads replies back with three timers: the
 * bound timer ends a wait on a line in flight, an await or a listen; the silence timer ends a
 * listen once only status lines arrive; the poll timer asks "?". onArrival drains the link into
 * the ReplyReader and hands each reply to onReply, marking the line in flight answered only by an
 * "ok" or "error" that began after it was sent. Callbacks may re-enter: a nested arrival is folded
 * into the running loop, and afterReplies work waits until that loop ends.
 */
#include "link/MachineChannel.h"

#include "link/MachineProtocol.h"

#include <algorithm>
#include <limits>

namespace velisto::link {

MachineChannel::MachineChannel()
{
    for (QTimer *t : {&boundTimer_, &silenceTimer_}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    boundTimer_.callOnTimeout([this] {
        // Read before the flags are cleared: a listen ends on onQuiet, any other wait on onSilent
        // only when something was actually waited for.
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
    silenceTimer_.callOnTimeout([this] {
        // A timeout left over from an ended listen does nothing.
        if (!listening_)
            return;
        listening_ = false;
        stopTimers();
        if (onQuiet)
            onQuiet();
    });
    pollTimer_.callOnTimeout([this] { ask(); });
}

MachineChannel::~MachineChannel()
{
    stopTimers();
    pollTimer_.stop();
    if (link_)
        link_->setArrival({});
}

int MachineChannel::timerMs(qint64 ms)
{
    // QTimer takes int milliseconds, so longer bounds are capped near 24.8 days and negative ones
    // become 0.
    return int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max()));
}

void MachineChannel::stopTimers()
{
    boundTimer_.stop();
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
    pollTimer_.stop();
    questionOut_ = false;
    last_.reset();
    reader_.reset();
    if (!link_)
        return;
    // The link is moved out and detached first, so hasLink is already false and closing cannot
    // re-enter onArrival.
    std::unique_ptr<ByteLink> l = std::move(link_);
    l->setArrival({});
    l->close();
}

void MachineChannel::startPolling()
{
    questionOut_ = false;
    // At least 1 ms, so a zero or negative pollMs never makes the timer fire on every loop pass.
    pollTimer_.start(std::max(pollMs, 1));
}

void MachineChannel::forget()
{
    stopTimers();
    inFlight_ = false;
    listening_ = false;
    boundMs_ = 0;
    next_ = {};
}

void MachineChannel::sendLine(const SentLine &line, qint64 boundMs)
{
    if (!link_)
        throw LinkError(QStringLiteral("彫刻機に接続していません。"));
    forget();
    last_ = line;
    link_->send(line.text.toLatin1() + machine::kLineEnd);
    // Bytes fed so far mark the send: with 20 bytes fed, an "ok" starting at offset 12 belongs to
    // an earlier line.
    sentAt_ = reader_.fed();
    inFlight_ = true;
    boundMs_ = boundMs;
    boundTimer_.start(timerMs(boundMs));
}

void MachineChannel::keepWaiting()
{
    // Restarts only while a bound runs outside a listen, so a status line after the answer changes
    // nothing.
    if (boundTimer_.isActive() && !listening_)
        boundTimer_.start(timerMs(boundMs_));
}

void MachineChannel::ask()
{
    if (!link_ || !link_->isOpen())
        return;
    // One question at a time: a status line then answers the last one.
    if (questionOut_ && questionClock_.isValid() && questionClock_.elapsed() < questionLostMs)
        return;
    try {
        link_->send(QByteArray(1, machine::kStatusQuery));
    } catch (const LinkError &e) {
        dropped(e);
        return;
    }
    ++asked_;
    questionOut_ = true;
    questionClock_.start();
}

void MachineChannel::dropped(const LinkError &e)
{
    stopTimers();
    pollTimer_.stop();
    listening_ = false;
    next_ = {};
    if (onDropped)
        onDropped(e);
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
    // At least 1 so the bound timeout sees boundMs_ > 0 and raises onSilent.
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
    // Inside a reply loop, only the last `next` given before the loop ends is run.
    if (!inArrival_) {
        next();
        return;
    }
    next_ = std::move(next);
}

void MachineChannel::onArrival()
{
    // A callback that reads again (readArrived) only flags it; the outer loop repeats instead of
    // nesting.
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
            }
            while (link_) {
                const qint64 start = reader_.taken();
                const std::optional<Reply> r = reader_.next();
                if (!r)
                    break;
                const ReplyKind k = r->kind();
                // Blank lines also leave the silence timer running.
                if (k == ReplyKind::Blank)
                    continue; // no reply at all
                if (k == ReplyKind::Status) {
                    questionOut_ = false;
                    // The status line answers the question asked most recently.
                    answered_ = asked_;
                } else if (listening_) {
                    // The machine still talks: the silence starts again.
                    silenceTimer_.start(std::max(silenceMs_, 0));
                }
                // Bytes that came before the line went out cannot answer it.
                std::optional<SentLine> answered;
                if (inFlight_ && start >= sentAt_ && (k == ReplyKind::Ok || k == ReplyKind::Error)) {
                    inFlight_ = false;
                    stopTimers();
                    boundMs_ = 0;
                    // Copied before onReply, which may call sendLine and overwrite last_.
                    answered = last_; // the answer may send the next line
                }
                if (onReply)
                    onReply(*r, answered ? &*answered : nullptr);
            }
        } while (arrivedAgain_);
    } catch (const LinkError &e) {
        // The line in flight stays so until the owner closes the channel:
        // the drop's message names it.
        inArrival_ = false;
        // dropped also clears next_, so nothing deferred runs after a failure.
        dropped(e);
        return;
    }
    inArrival_ = false;
    // next_ is cleared before the call so `next` may defer another.
    if (std::function<void()> next = std::exchange(next_, {}))
        next();
}

} // namespace velisto::link
