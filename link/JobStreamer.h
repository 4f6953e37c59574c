#pragma once
// A job streamed to the machine: each line read, followed on the preview and
// sent with the wait its moves need, the next one only once the machine has
// answered it and the pause between lines has passed. A refusal stops the
// job (raising the tool first where the spindle runs), an alarm ends it at
// once, a status line keeps a late answer waited for, and a machine that
// answers neither the line nor "?" is reset.
#include "link/ConnectSequence.h"
#include "link/EngraverDisplay.h"
#include "link/EngraverJob.h"
#include "link/EngravingPreview.h"
#include "link/LoopPasses.h"
#include "link/MachineChannel.h"
#include "link/MachineReset.h"
#include "link/MachineState.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace velisto::link {

// How long a line's answer is waited for.
struct StreamWaits {
    // The machine's planned moves and the line's own, timed from "$$"'s
    // rates, times the factor, never below the floor.
    double replyFactor = 2.0;
    int replyFloorMs = 10000;
    // A reply later than this (or than the moves' time) is asked after with "?".
    int lateMs = 1000;
    int homingLimitMs = 120000;
};

class JobStreamer {
public:
    // The parts the streamer works with; the session owns them.
    struct Parts {
        EngraverJob &job;
        EngravingPreview &preview;
        EngraverDisplay &display;
        QStringList &replyLog;
        MachineChannel &channel;
        MachineState &machine;
        MachineReset &reset;
        const ConnectSequence &connect;
    };
    explicit JobStreamer(const Parts &parts);
    JobStreamer(const JobStreamer &) = delete;
    JobStreamer &operator=(const JobStreamer &) = delete;

    std::function<StreamWaits()> waits = [] { return StreamWaits(); };
    // Before each line goes and whenever the status line changes.
    std::function<void()> changed = [] {};
    // The job has ended (a message for a box, or a notice).
    std::function<void(const QString &message, bool asNotice)> ended;
    std::function<void(const LinkError &)> dropped;

    // The job's lines are in its queue: the first goes out.
    void start(JobKind kind, int passes, bool negateX, std::optional<double> estimate, const PreviewScale &scale);
    bool inFlight() const { return inFlight_; }

    // The machine's "ok" or "error" to the line in flight.
    void answer(const Reply &r);
    // An alarm while the job runs: nothing more is sent.
    void alarmed(const Reply &r);
    void statusHeard(const Reply &r);
    // The bound passed: true when a line was in flight (the machine is reset).
    bool silent();
    // The machine reset itself mid-job: the message that ends the job.
    QString resetEnded(const QString &what) const;
    // The link dropped: where the job stopped (empty with no job).
    QString droppedAt();
    // Sends nothing more: the line in flight answers nothing now and the
    // pause between lines ends.
    void halt();
    // As halt, the line in flight going to the reply log (the stop).
    void abandon();

private:
    struct Flight {
        QString text;
        int number = 0;
        LineEffect effect;
        double seconds = 0; // the move's own time on the machine
    };
    // The job may send its next line now.
    bool free() const;
    void sendNext();
    void lineAnswered();
    void lineRefused(const Reply &r);
    // A job stopped without a reset: with the spindle on the tool is raised
    // and the spindle stopped first, each line answered.
    void stop(const QString &message);
    void finish();
    QString replyStopped(const QString &reply) const;

    EngraverJob &job_;
    EngravingPreview &preview_;
    EngraverDisplay &display_;
    QStringList &replyLog_;
    MachineChannel &channel_;
    MachineState &machine_;
    MachineReset &reset_;
    const ConnectSequence &connect_;
    LoopPasses pause_;
    bool inFlight_ = false;
    Flight flight_;
    PreviewScale scale_;
};

} // namespace velisto::link
