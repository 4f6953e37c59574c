#include "link/EngraverSession.h"

#include "link/EngraverMessages.h"
#include "link/MachineCommands.h"
#include "link/MachineProtocol.h"
#include "platform/Platform.h"

#include <cmath>

namespace velisto::link {

EngraverSession::EngraverSession()
{
    reset_.dropped = [this](const LinkError &e) { linkDropped(e); };
    channel_.onReply = [this](const Reply &r, const SentLine *answered) {
        // Nothing may cross the event loop: what runs ends, with the text.
        try {
            onReply(r, answered);
        } catch (const LinkError &e) {
            linkDropped(e);
        } catch (const std::exception &e) {
            if (connecting())
                failConnect(errorText(e));
            else
                endWith(errorText(e), stoppedLine());
        }
    };
    channel_.onSilent = [this] { onSilent(); };
    channel_.onQuiet = [this] {
        if (doing_ == Doing::ReadingStartUp)
            askSettings();
    };
    channel_.onDropped = [this](const LinkError &e) { linkDropped(e); };
}

EngraverSession::~EngraverSession() = default;

// ---- The connect's homing: a job, once "$$" is answered.

void EngraverSession::connectHomes()
{
    try {
        startJob(JobKind::ConnectHome, homeCommand());
    } catch (const std::exception &e) {
        failConnect(errorText(e));
    }
}

// ---- Jobs: each line read, followed on the preview, sent with the wait
// its moves need, and the next one once the machine has answered it.

void EngraverSession::startJob(JobKind kind, const LineText &lines)
{
    soshin_naiyo = lines;
    preview_.clear(0xFFFFFFFF);
    display_.previewRead = 0;
    const int passes = jobPasses();
    std::optional<double> estimate;
    if (kind == JobKind::Engrave) {
        estimate = preview_.estimateFor(lines);
        scale_ = readPreviewScale(inzai_size, kakudo);
    } else {
        QString angle = kakudo;
        try {
            scale_ = readPreviewScale(inzai_size, angle);
        } catch (const VelistoError &) {
            scale_ = PreviewScale(); // a command draws nothing worth a refusal
        }
    }
    job_.start(kind, passes, CheckBox1, estimate);
    if (kind != JobKind::ConnectHome)
        notice.clear();
    display_.lastLine.clear();
    channel_.forgetLast();
    doing_ = Doing::Streaming;
    sendNext();
}

void EngraverSession::sendNext()
{
    // Nothing goes while a line is in flight, between lines, or once the
    // job has ended.
    if (doing_ != Doing::Streaming || channel_.inFlight() || pause_.running())
        return;
    if (job_.atEnd()) {
        finishJob();
        return;
    }
    // A held machine takes no further line: a reset at the machine now
    // answers the line that waited "ok" before its start-up line. The job
    // goes on once a status asked from now says it is no longer held.
    if (machine_.held()) {
        doing_ = Doing::WaitingOutHold;
        holdMark_ = channel_.questionsAsked();
        channel_.await(replyFloorMs);
        hooks.changed();
        return;
    }
    soshin_naiyoIndex = job_.index;
    EngraverJob::Line l;
    try {
        l = job_.next();
    } catch (const VelistoError &e) {
        stopJob(messages::unreadableLine(e.text(), job_.index + 1, job_.queue.at(job_.index)));
        return;
    }
    preview_.follow(l.text, l.step.reading, scale_);
    job_.sent(l);
    const SentLine sent{l.text, l.number, l.step.effect,
                        l.step.effect.moves
                            ? machineSeconds(l.step.reading.previous, l.step.reading.current, l.step.rapid, machineRates())
                            : 0};
    hooks.changed();
    if (doing_ != Doing::Streaming) // stopped meanwhile
        return;
    // Homing has a bound of its own (the machine answers no "?" meanwhile);
    // any other line waits for the moves planned before it, its own and its dwell.
    const qint64 bound = sent.effect.homing
                             ? homingLimitMs
                             : replyBoundMs(machine_.planned.seconds() + sent.seconds + sent.effect.dwell,
                                            replyFactor, replyFloorMs);
    try {
        channel_.sendLine(sent, bound);
    } catch (const LinkError &e) {
        linkDropped(e);
        return;
    }
    machine_.sent(sent.effect);
    if (sent.effect.homing)
        hooks.changed(); // the status line says so
}

void EngraverSession::lineAnswered(const SentLine &line, const Reply &r)
{
    Memo2 << line.text;
    if (r.kind() != ReplyKind::Ok) {
        lineRefused(line, r);
        return;
    }
    job_.answered();
    if (job_.passes > 0 && !job_.atEnd()) {
        pause_.pause(job_.passes, [this] { sendNext(); });
        return;
    }
    // What came with the "ok" (an alarm) is seen before the next line goes.
    channel_.afterReplies([this] { sendNext(); });
}

void EngraverSession::lineRefused(const SentLine &line, const Reply &r)
{
    const bool homes = job_.kind == JobKind::Home || job_.kind == JobKind::ConnectHome || job_.kind == JobKind::Mount;
    if (line.effect.homing && homes && r.text == QLatin1String(machine::kHomingDisabled)) {
        homingOff();
        return;
    }
    if (job_.kind == JobKind::Lift) {
        endWith(messages::liftRefused(job_.liftReason, r.text, line.text), display_.lastLine);
        return;
    }
    stopJob(messages::replyStopped(r.text, line.number, line.text));
}

// Homing is turned off ($22=0): the tool stands where it is. A machine
// locked by an alarm leaves it only by "$X"; the mount then sets its origin
// there, and after "機械原点" or the connect the blank is mounted again.
void EngraverSession::homingOff()
{
    job_.answered();
    if (machine_.locked) {
        job_.unlockNext();
        display_.noteAfter(messages::unlockedWithoutHoming(job_.kind == JobKind::Mount));
    } else {
        display_.noteAfter(messages::kHomingOff);
    }
    channel_.afterReplies([this] { sendNext(); });
}

// A job stopped without a reset: with the spindle on the tool is raised
// and the spindle stopped first, each line answered.
void EngraverSession::stopJob(const QString &message)
{
    if (machine_.spindleOn && channel_.isOpen() && !machine_.locked && job_.kind != JobKind::Lift) {
        display_.lastLine = stoppedLine();
        job_.lift(message);
        channel_.forgetLast();
        sendNext();
        return;
    }
    endWith(message, stoppedLine());
}

void EngraverSession::finishJob()
{
    switch (job_.kind) {
    case JobKind::Lift:
        endWith(messages::liftDone(job_.liftReason), display_.lastLine);
        return;
    case JobKind::ConnectHome:
        finishConnect();
        return;
    case JobKind::Engrave:
    case JobKind::Plain:
        notice = messages::allSent(int(job_.queue.size()));
        endWith(QString(), job_.kind == JobKind::Engrave ? messages::engravedText(job_.elapsed()) : QString());
        return;
    default:
        endWith(QString(), QString()); // the notes of its homing stay
        return;
    }
}

SentLine EngraverSession::jobLine() const
{
    if (const std::optional<SentLine> &l = channel_.lastLine())
        return *l;
    SentLine next;
    next.number = job_.index + 1;
    next.text = job_.index < job_.queue.size() ? job_.queue.at(job_.index) : QString();
    return next;
}

QString EngraverSession::stoppedLine() const
{
    return jobRuns(doing_) && job_.hasEstimate() ? messages::stoppedText(job_.elapsed()) : QString();
}

// ---- "彫刻" and "停止".

void EngraverSession::Button6Click()
{
    if (!mayCommand())
        return;
    refuseWhileLocked();
    // The display size, the angle and every line of the program are read
    // before anything is sent: nothing may stop the job mid-cut.
    try {
        readPreviewScale(inzai_size, kakudo);
    } catch (const VelistoError &e) {
        throw VelistoError(e.text() + messages::kNothingSent);
    }
    const LineText program = hooks.program();
    try {
        readProgram(program, CheckBox1);
    } catch (const VelistoError &e) {
        throw VelistoError(e.text() + messages::kNothingSent);
    }
    jobPasses();
    // The program's coordinates are the work origin's: after a reset the
    // machine has forgotten it.
    if (!machine_.originSet)
        throw VelistoError(messages::kNoOrigin);
    bladeUpNext_ = false;
    preview_.resize(450);
    startJob(JobKind::Engrave, program);
}

void EngraverSession::Button8Click()
{
    soshin_naiyo.clear();
    soshin_naiyoIndex = -1;
    switch (doing_) {
    case Doing::ConnectCalibrating:
    case Doing::Opening:
    case Doing::ReadingStartUp:
    case Doing::AskingSettings:
    case Doing::AskingSettingsAgain:
    case Doing::Settling:
        abortConnect();
        return;
    case Doing::ResettingForSettings:
        notice = messages::kConnectAborted;
        display_.lastLine = messages::kLinkStillOpen;
        resetMessage_.clear();
        doing_ = Doing::ResettingToStop;
        return;
    case Doing::ResettingToHome:
        // The machine's reset is being read: it is read to its end, and
        // nothing is sent after it.
        resetMessage_.clear();
        doing_ = Doing::ResettingToStop;
        return;
    case Doing::ResettingToReport:
    case Doing::ResettingToStop:
        return;
    default:
        break;
    }
    requireLink();
    resetMessage_.clear();
    notice.clear();
    if (jobRuns(doing_)) {
        if (channel_.inFlight())
            Memo2 << channel_.lastLine()->text;
        display_.lastLine = stoppedLine();
        if (job_.kind == JobKind::Lift)
            resetMessage_ = messages::liftStopped(job_.liftReason);
        if (job_.kind == JobKind::ConnectHome) {
            notice = messages::kConnectAborted;
            display_.lastLine = messages::kLinkStillOpen;
        }
    }
    // The stop byte resets the machine at once; its replies (an alarm when
    // it was moving, an "ok" for a waiting line, the start-up line, the
    // unlock message) are read before anything else is sent.
    beginReset(Doing::ResettingToStop);
}

// ---- Resets.

// A reset's start-up line has come.
void EngraverSession::resetDone()
{
    reset_.end();
    switch (doing_) {
    case Doing::ResettingForSettings:
        channel_.forget();
        askSettings();
        return;
    case Doing::ResettingToHome:
        try {
            startJob(JobKind::Home, homeCommand());
        } catch (const std::exception &e) {
            endWith(errorText(e), QString());
        }
        return;
    case Doing::ResettingToReport:
        endWith(resetMessage_, display_.lastLine);
        return;
    default:
        stopDone();
        return;
    }
}

// A stop: a note unless it cut a lift short.
void EngraverSession::stopDone()
{
    const QString next = machine_.locked ? messages::kStoppedUnhomed : QString();
    if (!resetMessage_.isEmpty()) {
        endWith(resetMessage_ + (next.isEmpty() ? QString() : QStringLiteral("\n") + next), display_.lastLine);
        return;
    }
    display_.noteAfter(next);
    endWith(QString(), display_.lastLine);
}

// ---- What the machine says: each line by what the session is doing.

void EngraverSession::onReply(const Reply &r, const SentLine *answered)
{
    machine_.heard(r);
    if (answered)
        machine_.answered(answered->effect, r, answered->seconds);
    if (connectReads(doing_) && r.kind() != ReplyKind::Status)
        logLink(r.text, markMs_);
    else
        logReply(r.text);
    switch (r.kind()) {
    case ReplyKind::Alarm:
        onAlarm(r);
        return;
    case ReplyKind::Startup:
        onStartUp(r);
        return;
    case ReplyKind::Status:
        onStatus();
        return;
    default:
        break;
    }
    if (answered) {
        if (doing_ == Doing::AskingSettings || doing_ == Doing::AskingSettingsAgain)
            settingsAnswered(r);
        else if (doing_ == Doing::Streaming)
            lineAnswered(*answered, r);
        return;
    }
    if (resetting(doing_) && r.text == QLatin1String(machine::kResetToContinue))
        reset_.mayGo();
    else if (doing_ == Doing::AskingSettings || doing_ == Doing::AskingSettingsAgain)
        readSetting(r);
}

void EngraverSession::onAlarm(const Reply &r)
{
    if (jobRuns(doing_)) {
        // The machine has stopped itself: nothing more is sent.
        if (channel_.inFlight())
            Memo2 << channel_.lastLine()->text;
        const SentLine l = jobLine();
        endWith(messages::replyStopped(r.text, l.number, l.text), stoppedLine());
        return;
    }
    // A reset's own alarm, or one the connect reads, is theirs.
    if (doing_ == Doing::Idle) {
        notice = messages::machineSaid(r.text);
        showState();
    }
}

void EngraverSession::onStartUp(const Reply &r)
{
    switch (doing_) {
    case Doing::ReadingStartUp:
    case Doing::AskingSettings:
    case Doing::AskingSettingsAgain:
        // Booted or reset during the connect: "$$" is asked (again).
        channel_.forget();
        askSettings();
        return;
    case Doing::ResettingForSettings:
    case Doing::ResettingToReport:
    case Doing::ResettingToStop:
    case Doing::ResettingToHome:
        resetDone();
        return;
    case Doing::Streaming:
    case Doing::WaitingOutHold: {
        // The machine has reset itself: the job ends, naming the line that
        // was in flight (or the last sent, before a hold).
        const SentLine l = jobLine();
        const QString message =
            messages::resetEndedJob(messages::machineWasReset(r.text), l.number, l.text, machine_.locked);
        if (job_.kind == JobKind::ConnectHome)
            failConnect(message);
        else
            endWith(message, stoppedLine());
        return;
    }
    case Doing::Idle:
        notice = messages::remount(messages::machineWasReset(r.text));
        showState();
        return;
    default:
        return; // the link opening, the settle, a calibration: nothing to do
    }
}

void EngraverSession::onStatus()
{
    if (jobRuns(doing_)) {
        job_.held(machine_.held());
        // An alarm ends the job, but not while "$H" or "$X" is in flight:
        // those are what takes the machine out of it.
        const std::optional<SentLine> &l = channel_.lastLine();
        const bool leavesAlarm = channel_.inFlight() && l && (l->effect.homing || l->effect.unlock);
        const bool waits = channel_.inFlight() || doing_ == Doing::WaitingOutHold;
        if (machine_.activity == MachineActivity::Alarm && waits && !leavesAlarm) {
            const SentLine at = jobLine();
            endWith(messages::alarmStatusStopped(at.number, at.text), stoppedLine());
            return;
        }
        if (doing_ == Doing::WaitingOutHold) {
            channel_.keepWaiting(); // the machine answers
            if (!machine_.held() && channel_.questionAnswered() > holdMark_) {
                doing_ = Doing::Streaming;
                channel_.forget();
                sendNext();
                return;
            }
        } else if (machine_.working()) {
            channel_.keepWaiting();
        }
    }
    hooks.changed();
}

void EngraverSession::onSilent()
{
    switch (doing_) {
    case Doing::ReadingStartUp:
        askSettings();
        return;
    case Doing::AskingSettings:
        // A machine locked by an alarm says nothing to "$$": it is reset
        // once, read to its start-up line, and asked again.
        Memo1 << messages::kSettingsResetNote;
        beginReset(Doing::ResettingForSettings);
        return;
    case Doing::AskingSettingsAgain:
        failConnect(messages::settingsUnanswered(replyFloorMs));
        return;
    case Doing::ResettingForSettings:
        if (!reset_.silent() && doing_ == Doing::ResettingForSettings)
            failConnect(messages::settingsUnanswered(replyFloorMs));
        return;
    case Doing::Streaming:
    case Doing::WaitingOutHold: {
        // Neither the line nor "?" answered within the bound: reset.
        const SentLine l = jobLine();
        if (doing_ == Doing::Streaming)
            Memo2 << l.text;
        resetMessage_ = messages::silentLine(l.effect.homing, channel_.boundMs(), l.number, l.text);
        display_.lastLine = stoppedLine();
        beginReset(Doing::ResettingToReport);
        return;
    }
    case Doing::ResettingToReport:
    case Doing::ResettingToStop:
    case Doing::ResettingToHome:
        if (!reset_.silent() && resetting(doing_))
            endWith(messages::resetUnanswered(resetMessage_, replyFloorMs), display_.lastLine);
        return;
    default:
        return;
    }
}

void EngraverSession::linkDropped(const LinkError &e)
{
    if (!e.detail().isEmpty())
        Memo1 << QStringLiteral("LinkError : ") + e.detail();
    const bool wasConnecting = connecting();
    const QString message = e.text() + droppedAt();
    closeLink();
    if (wasConnecting)
        failConnect(message);
    else
        endWith(message, QString());
}

QString EngraverSession::droppedAt()
{
    if (!jobRuns(doing_))
        return QString();
    if (channel_.inFlight()) {
        const SentLine &l = *channel_.lastLine();
        Memo2 << l.text;
        return messages::droppedInFlight(l.number, l.text);
    }
    if (job_.index < job_.queue.size())
        return messages::droppedBefore(job_.index + 1, job_.queue.at(job_.index));
    return QString();
}

} // namespace velisto::link
