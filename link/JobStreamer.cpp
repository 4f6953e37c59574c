/*
 * Streams a job to the machine one line at a time. sendNext takes the job's next line, follows it
 * on the preview and records it as the flight. It then sends the line with a reply bound and a
 * time after which to ask for status. answer clears the flight and either moves on to the next
 * line or refuses it. free gates every send. stop, finish, alarmed, silent and droppedAt end the
 * job, and abandon logs any line still in flight before halting.
 */
#include "link/JobStreamer.h"

#include "link/EngraverMessages.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velisto::link {

namespace {

// Milliseconds for seconds of machine time, whole and rounded up, within a
// timer's range whatever the number.
qint64 boundFor(double seconds, double factor, int floorMs)
{
    // For example, 2.5 s with factor 1.5 gives 3750 ms. With a floor of 1000, 0.2 s gives 300 ms
    // and is raised to 1000. A huge result is clamped to the int maximum.
    const double ms = std::ceil(factor * seconds * 1000.0);
    if (!(ms >= floorMs)) // also NaN
        return floorMs;
    return qint64(std::min(ms, double(std::numeric_limits<int>::max())));
}

} // namespace

JobStreamer::JobStreamer(const Parts &p)
    : job_(p.job), preview_(p.preview), display_(p.display), replyLog_(p.replyLog), channel_(p.channel),
      machine_(p.machine), reset_(p.reset), connect_(p.connect)
{
}

void JobStreamer::start(JobKind kind, int passes, bool negateX, std::optional<double> estimate,
                        const PreviewScale &scale)
{
    scale_ = scale;
    job_.start(kind, passes, negateX, estimate);
    display_.notice.clear();
    // While a connect runs, its status text is left in place.
    if (!display_.Label4.isEmpty() && !connect_.running())
        display_.Label4.clear();
    sendNext();
}

void JobStreamer::halt()
{
    pause_.stop();
    // With no line in flight, any later reply is ignored by answer.
    inFlight_ = false;
}

void JobStreamer::abandon()
{
    if (inFlight_)
        replyLog_ << flight_.text;
    halt();
}

bool JobStreamer::free() const
{
    // Nothing goes while a line is in flight, between lines, while a reset is
    // read (a stop), or once the job ended.
    return job_.running && !inFlight_ && !pause_.running() && !reset_.running();
}

void JobStreamer::sendNext()
{
    if (!free())
        return;
    if (job_.atEnd()) {
        finish();
        return;
    }
    // The index is recorded before next() moves the job on, so it names the line being sent.
    display_.soshin_naiyoIndex = job_.index;
    EngraverJob::Line l;
    try {
        l = job_.next();
    } catch (const VelistoError &e) {
        stop(messages::unreadableLine(e.text(), job_.index + 1, job_.queue.at(job_.index)));
        return;
    }
    preview_.follow(l.text, l.step.reading, scale_);
    job_.sent(l);
    const QString progress = job_.progressText();
    if (!progress.isEmpty())
        display_.Label4 = progress;

    // The flight is reset so that nothing from the previous line carries over.
    flight_ = Flight();
    flight_.text = l.text;
    flight_.number = l.number;
    flight_.effect = l.step.effect;
    flight_.seconds = l.step.effect.moves ? machineSeconds(l.step.reading.previous, l.step.reading.current,
                                                           l.step.rapid, connect_.rates())
                                          : 0;
    if (flight_.effect.homing)
        display_.Label4 = kHomingText;
    changed();
    // changed() may have ended the job, so free() is checked again before sending.
    if (!free()) // stopped meanwhile
        return;
    if (job_.atEnd()) {
        finish();
        return;
    }
    // Homing is watched from its start; any other line once it is late.
    const StreamWaits w = waits();
    const double expected = machine_.planned.seconds() + flight_.seconds;
    // The expected time includes the moves already planned. For example, 2 s planned plus 0.5 s of
    // the line's own moves gives an expected 2.5 s. The status question then waits max(lateMs,
    // 2500) ms. Homing instead uses its fixed limit and asks at the poll interval.
    const qint64 bound = flight_.effect.homing ? w.homingLimitMs : boundFor(expected, w.replyFactor, w.replyFloorMs);
    const qint64 askAfter =
        flight_.effect.homing ? channel_.pollMs : std::max<qint64>(w.lateMs, boundFor(expected, 1, 0));
    try {
        channel_.sendLine(l.text, bound, askAfter);
    } catch (const LinkError &e) {
        // Marking the line in flight lets the drop's message name it.
        inFlight_ = true; // the drop's message names the line
        dropped(e);
        return;
    }
    // The machine state counts the line only once the send has succeeded.
    machine_.sent(flight_.effect);
    inFlight_ = true;
}

void JobStreamer::answer(const Reply &r)
{
    // A reply with no line in flight answers nothing here.
    if (!inFlight_)
        return;
    inFlight_ = false;
    machine_.answered(flight_.effect, r, flight_.seconds);
    replyLog_ << flight_.text;
    // The homing text is cleared only if nothing has replaced it.
    if (flight_.effect.homing && display_.Label4 == kHomingText)
        display_.Label4.clear();
    if (r.kind() == ReplyKind::Ok)
        lineAnswered();
    else
        lineRefused(r);
}

void JobStreamer::lineAnswered()
{
    job_.answered();
    display_.countAnswered();
    // With passes above 0, the next line waits out that pause unless the job has ended.
    if (job_.passes > 0 && !job_.atEnd()) {
        pause_.pause(job_.passes, [this] { sendNext(); });
        return;
    }
    // What came with the "ok" (an alarm) is seen before the next line goes.
    channel_.afterReplies([this] { sendNext(); });
}

void JobStreamer::lineRefused(const Reply &r)
{
    // Homing turned off: the mount sets the origin where the tool stands,
    // and the connect ends connected.
    if (flight_.effect.homing && r.text == QLatin1String("error:5")
        && (job_.kind == JobKind::Mount || (job_.kind == JobKind::Home && connect_.running()))) {
        display_.notice = messages::kHomingOff;
        job_.answered();
        display_.countAnswered();
        channel_.afterReplies([this] { sendNext(); });
        return;
    }
    if (job_.kind == JobKind::Lift) {
        ended(messages::liftRefused(job_.liftReason, r.text, flight_.text), false);
        return;
    }
    stop(replyStopped(r.text));
}

void JobStreamer::stop(const QString &message)
{
    // With the spindle on and the link usable, the job becomes a lift that carries the message.
    // The message is shown when the lift ends.
    if (machine_.spindleOn && channel_.isOpen() && !machine_.locked && job_.kind != JobKind::Lift) {
        job_.lift(message);
        sendNext();
        return;
    }
    ended(message, false);
}

void JobStreamer::finish()
{
    const JobKind kind = job_.kind;
    if (kind == JobKind::Lift) {
        ended(messages::liftDone(job_.liftReason), false);
        return;
    }
    // A job run by the connect ends it connected. A note that the settings were defaulted is put
    // first.
    if (connect_.running()) {
        display_.Label4 = kConnectedText;
        if (machine_.settingsDefaulted)
            display_.noteFirst(messages::kSettingsDefaulted);
        ended(QString(), false);
        return;
    }
    if (kind == JobKind::Engrave)
        display_.Label4 = messages::engravedText(job_.elapsed());
    else
        display_.Label4.clear();
    if (kind == JobKind::Engrave || kind == JobKind::Plain)
        ended(messages::allSent(int(job_.queue.size())), true);
    else if (!display_.notice.isEmpty())
        ended(display_.notice, true);
    else
        ended(QString(), false);
}

QString JobStreamer::replyStopped(const QString &reply) const
{
    return messages::replyStopped(reply, flight_.number, flight_.text);
}

void JobStreamer::alarmed(const Reply &r)
{
    // The machine has stopped itself: nothing more is sent.
    abandon();
    ended(replyStopped(r.text), false);
}

void JobStreamer::statusHeard(const Reply &r)
{
    // Statuses matter only while a line waits for its answer.
    if (!job_.running || !inFlight_)
        return;
    if (machine_.activity == MachineActivity::Alarm) {
        ended(messages::alarmStatusStopped(flight_.number, flight_.text), false);
        return;
    }
    if (!machine_.working())
        return;
    // A working machine extends the wait for the line. The label then shows, in order of priority:
    // held, homing, progress, or nothing in place of an old held text.
    channel_.keepWaiting();
    const QString progress = job_.progressText();
    if (machine_.held())
        display_.Label4 = messages::held(r.text);
    else if (flight_.effect.homing)
        display_.Label4 = kHomingText;
    else if (!progress.isEmpty())
        display_.Label4 = progress;
    else if (display_.Label4.startsWith(messages::kHeldPrefix))
        display_.Label4.clear();
    changed();
}

bool JobStreamer::silent()
{
    if (!inFlight_)
        return false;
    // The flight is copied before abandon, and the reset's message is built from that copy.
    const Flight f = flight_;
    abandon();
    reset_.begin(AfterReset::Report,
                 messages::silentLine(f.effect.homing, channel_.boundMs(), f.number, f.text));
    return true;
}

QString JobStreamer::resetEnded(const QString &what) const
{
    return messages::resetEndedJob(what, flight_.number, flight_.text, machine_.locked);
}

QString JobStreamer::droppedAt()
{
    QString at;
    if (inFlight_)
        at = messages::droppedInFlight(flight_.number, flight_.text);
    else if (job_.running && job_.index < job_.queue.size())
        at = messages::droppedBefore(job_.index + 1, job_.queue.at(job_.index));
    // abandon clears the in-flight mark, so the message is built first.
    abandon();
    return at;
}

} // namespace velisto::link
