#include "engraver/Machine.h"

#include "engraver/Grbl.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace engraver {

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();
// How long the controller takes to shut everything down after a hard or
// soft limit before it says "[MSG:Reset to continue]"; a reset meanwhile is
// dropped, as GRBL drops it.
constexpr double kLimitShutdownSeconds = 0.5;

} // namespace

Machine::Machine(const MachineOptions &options)
    : options_(options),
      settings_(options.travel, options.homing, options.softLimits),
      planner_(settings_, options.plannerBlocks, options.timeScale),
      commands_(settings_, parser_, options.plannerBlocks),
      inputs_(options.presses),
      stateUntil_(kNever),
      dwellUntil_(kNever)
{
    powerUp();
}

std::string Machine::takeOutput()
{
    std::string out;
    out.swap(out_);
    return out;
}

void Machine::write(const std::string &text)
{
    if (!off_)
        out_ += text + "\r\n";
}

void Machine::answer(const std::string &text)
{
    if (off_)
        return;
    write(text);
    ++answers_;
    if (answerLimit >= 0 && answers_ >= answerLimit)
        off_ = true;
}

// ---------------------------------------------------------------------------
// Time

double Machine::nextEvent() const
{
    if (off_)
        return kNever;
    return std::min({stateUntil_, dwellUntil_, inputs_.nextEvent(), planner_.nextEvent()});
}

void Machine::advance(double now)
{
    for (;;) {
        const double t = nextEvent();
        if (!(t <= now))
            return;
        if (t == planner_.nextEvent())
            planner_.advance(t);
        else if (t == stateUntil_)
            endOfState(t);
        else if (t == dwellUntil_)
            dwellUntil_ = kNever; // the dwelling line goes on below
        else
            input(t);
        run(t);
    }
}

void Machine::endOfState(double t)
{
    stateUntil_ = kNever;
    switch (state_) {
    case State::Booting:
        if (bootFresh_) {
            write("error:7");
            out_ += settings_.text();
            eepromWritten_ = true;
            bootFresh_ = false;
        }
        powerUp();
        break;
    case State::Homing: {
        // X and Y (bits set in $23) home towards their minimum, the others
        // up; each stops the pull-off short of its switch.
        std::array<double, 3> home{};
        for (int a = 0; a < 3; ++a)
            home[a] = (settings_.homingDirections() & (1 << a)) ? -settings_.travel(a) + settings_.pullOff()
                                                                 : -settings_.pullOff();
        planner_.place(home);
        // No report runs during the cycle: one asked for meanwhile comes
        // now, still homing, before the answer.
        if (std::exchange(deferred_.status, false))
            status(t);
        state_ = State::Ready;
        pending_.reset();
        answer("ok");
        break;
    }
    case State::Restarting:
        restarted(t);
        break;
    case State::LimitAlarm:
        write(kResetToContinue);
        state_ = State::ResetToContinue;
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// The serial line

void Machine::receive(unsigned char byte, double now)
{
    advance(now);
    if (off_ || state_ == State::Booting)
        return; // switched off, or in the boot loader: the byte is lost
    if (byte == 0x18 || byte == '?' || byte == '!' || byte == '~') {
        realtime(byte, now);
        return;
    }
    if (byte > 0x7F)
        return; // GRBL takes only realtime commands from above 0x7F
    if (reader_.receive(char(byte)))
        run(now);
}

// The realtime bytes are taken at once, but a controller that restarts
// takes them only once it has started, and a homing cycle runs no report.
void Machine::realtime(unsigned char byte, double t)
{
    if (byte == 0x18) {
        reset(t, "<0x18>");
        return;
    }
    if (state_ == State::Restarting) {
        // Taken once it has started; a cycle start then finds nothing to start.
        deferred_.status = deferred_.status || byte == '?';
        deferred_.hold = deferred_.hold || byte == '!';
        return;
    }
    if (byte == '?' && state_ == State::Homing)
        deferred_.status = true;
    else if (byte == '?')
        status(t);
    else if (byte == '!')
        hold(t);
    else
        cycleStart(t);
}

void Machine::opened(double now, double bootSeconds, bool freshEeprom)
{
    advance(now);
    if (off_)
        return;
    const bool fresh = freshEeprom && !eepromWritten_;
    if (bootSeconds >= 0) {
        // A hardware reset: nothing of before survives but the settings.
        planner_.stop(now);
        planner_.place({0, 0, 0});
        pending_.reset();
        reader_.clear();
        parser_.reset();
        report_.controllerReset();
        inputs_.controllerReset();
        deferred_ = {};
        dwellUntil_ = kNever;
        bootFresh_ = fresh;
        state_ = State::Booting;
        stateUntil_ = now + bootSeconds;
        advance(now);
    } else if (fresh) {
        write("error:7");
        out_ += settings_.text();
        eepromWritten_ = true;
    }
}

// Reads and runs lines while the machine reads them: not while it homes,
// nor after a limit.
void Machine::run(double t)
{
    while (!off_ && (state_ == State::Ready || state_ == State::Alarm || state_ == State::LimitStop)) {
        if (pending_) {
            if (!proceed(t))
                return;
            continue;
        }
        // An input due now (the reset input right as a line was taken) comes
        // before the next line, after what else is due (advance()).
        if (inputs_.nextEvent() <= t)
            return;
        const std::optional<Line> line = reader_.next();
        if (!line)
            return;
        if (onRecord)
            onRecord(line->raw);
        if (inputs_.lineTaken(++linesTaken_, t))
            hold(t);
        execute(*line, t);
    }
}

void Machine::execute(const Line &line, double t)
{
    int status = kOk;
    if (line.overflow) {
        status = kLineOverflow;
    } else if (line.text.empty()) {
        status = kOk;
    } else if (line.text[0] == '$') {
        status = system(line.text, t);
    } else if (state_ == State::Alarm) {
        status = kSystemLocked;
    } else {
        Command command;
        status = parser_.parse(line.text, planner_.planned(), command);
        if (status == kOk) {
            pending_ = Pending{command.sync ? Pending::Stage::Motion : Pending::Stage::Room, command};
            return;
        }
    }
    if (!pending_)
        answer(status == kOk ? "ok" : "error:" + std::to_string(status));
}

// Takes the waiting line as far as it can go; true when it was answered.
bool Machine::proceed(double t)
{
    Pending &p = *pending_;
    const Command &c = p.command;
    switch (p.stage) {
    case Pending::Stage::Homing:
        return false;
    case Pending::Stage::Motion:
        if (!planner_.empty())
            return false;
        if (c.programEnd) {
            parser_.programEnd();
            write("[MSG:Pgm End]");
        }
        if (c.dwell > 0) {
            dwellUntil_ = t + c.dwell * options_.timeScale;
            p.stage = Pending::Stage::Dwell;
            return false;
        }
        p.stage = Pending::Stage::Room;
        break;
    case Pending::Stage::Dwell:
        if (dwellUntil_ != kNever)
            return false;
        p.stage = Pending::Stage::Room;
        break;
    case Pending::Stage::Room:
        break;
    }
    if (c.move) {
        if (settings_.softLimits()) {
            for (int a = 0; a < 3; ++a) {
                if (c.target[a] > 1e-9 || c.target[a] < -settings_.travel(a) - 1e-9) {
                    softLimit(t);
                    return false;
                }
            }
        }
        if (planner_.freeBlocks() <= 0)
            return false;
        if (onMove)
            onMove(*c.move);
        planner_.append(c.target, c.move->rapid, c.feed, t);
    }
    pending_.reset();
    answer("ok");
    return true;
}

// A line beyond the travel: a machine in motion is first held to a stop
// (the position stays known), then everything stops with "ALARM:2".
void Machine::softLimit(double t)
{
    const Planner::Motion m = planner_.motion();
    if (m == Planner::Motion::Run || m == Planner::Motion::Stopping) {
        if (state_ != State::LimitStop) {
            state_ = State::LimitStop;
            planner_.hold(t);
        }
        return;
    }
    planner_.stop(t);
    write("ALARM:2");
    state_ = State::LimitAlarm;
    stateUntil_ = t + kLimitShutdownSeconds;
}

// ---------------------------------------------------------------------------
// "$" commands

int Machine::system(const std::string &line, double t)
{
    const SystemCommands::Result r =
        commands_.run(line, planner_.motion() != Planner::Motion::Idle, state_ == State::Alarm);
    out_ += r.text;
    if (r.effect == SystemCommands::Effect::Unlock) {
        state_ = State::Ready;
    } else if (r.effect == SystemCommands::Effect::Home) {
        pending_ = Pending{Pending::Stage::Homing, Command{}};
        state_ = State::Homing;
        stateUntil_ = t + options_.homingSeconds;
    }
    return r.status;
}

// ---------------------------------------------------------------------------
// Realtime: status report, feed hold, cycle start, reset

// The controller starts: with homing on it is locked until it homes.
void Machine::powerUp()
{
    state_ = settings_.homing() ? State::Alarm : State::Ready;
    startUp();
}

void Machine::startUp()
{
    write("");
    write(kStartUpLine);
    if (state_ == State::Alarm)
        write(kUnlockMessage);
}

// A soft reset (the stop byte or the machine's reset input): everything
// stops at once; if it was moving (or homing, or still slowing down in a
// hold) the position is lost and it locks. The waiting line is answered,
// what waited in the receive buffer is thrown away, the parser starts again
// (no G92 offset) and so does the controller, which says so with its
// start-up line once it has started. Right after a limit's alarm the reset
// is dropped.
void Machine::reset(double t, const char *record)
{
    if (state_ == State::LimitAlarm || state_ == State::Booting)
        return;
    if (onRecord && record)
        onRecord(record);
    if (state_ == State::Restarting) {
        deferred_.reset = true; // again once it has started
        return;
    }
    bool lock = state_ == State::Alarm || state_ == State::ResetToContinue;
    const Planner::Motion m = planner_.motion();
    if (state_ == State::Homing) {
        write("ALARM:6");
        lock = true;
    } else if (m == Planner::Motion::Run || m == Planner::Motion::Stopping) {
        write("ALARM:3");
        lock = true;
    }
    planner_.stop(t);
    dwellUntil_ = kNever;
    inputs_.controllerReset();
    deferred_ = {}; // a report asked for during homing is not made
    if (pending_) {
        pending_.reset();
        answer("ok");
    }
    reader_.clear();
    parser_.reset();
    report_.controllerReset();
    restartLocked_ = lock;
    state_ = State::Restarting;
    stateUntil_ = t + options_.restartSeconds;
}

// The controller has started again: its start-up line, then what came for
// it meanwhile (lines wait in the receive buffer and are read now).
void Machine::restarted(double t)
{
    state_ = restartLocked_ ? State::Alarm : State::Ready;
    startUp();
    const Deferred d = std::exchange(deferred_, {});
    if (d.reset) {
        reset(t, nullptr);
        return;
    }
    if (d.status)
        status(t);
    if (d.hold)
        hold(t);
}

void Machine::status(double t)
{
    std::string state;
    switch (state_) {
    case State::Alarm:
    case State::LimitAlarm:
    case State::ResetToContinue:
        state = "Alarm";
        break;
    case State::Homing:
        state = "Home";
        break;
    default:
        switch (planner_.motion()) {
        case Planner::Motion::Idle:
            state = "Idle";
            break;
        case Planner::Motion::Run:
            state = "Run";
            break;
        case Planner::Motion::Stopping:
            state = "Hold:1"; // still slowing down
            break;
        case Planner::Motion::Held:
            state = "Hold:0"; // the hold is complete: ready to resume
            break;
        }
    }
    write(report_.text({state, planner_.position(t), planner_.freeBlocks(), reader_.freeBytes(),
                        planner_.speed(t) * 60, parser_.spindleSpeed(), parser_.offset()}));
}

void Machine::hold(double t)
{
    if (state_ == State::Ready)
        planner_.hold(t);
}

void Machine::cycleStart(double t)
{
    if (state_ != State::Ready)
        return;
    planner_.cycleStart(t);
    run(t);
}

// The machine's own inputs: the hold button let go is a cycle start, taken
// as soon as the hold stands; the reset input is a soft reset.
void Machine::input(double t)
{
    switch (inputs_.take(t)) {
    case MachineInputs::Event::LetGoOfHold:
        if (planner_.motion() == Planner::Motion::Stopping)
            inputs_.letGoAgainAt(planner_.nextEvent());
        else
            cycleStart(t);
        break;
    case MachineInputs::Event::Reset:
        reset(t, "<reset>");
        break;
    case MachineInputs::Event::None:
        break;
    }
}

} // namespace engraver
