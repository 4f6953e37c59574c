#pragma once
// A job: the lines of one stream (a machine command, the connect's homing
// or the engraving program), read line by line as they go out, its
// progress against the estimate made for it, with the time the machine
// stood held left out, and the lift that ends a job stopped with the
// spindle on. The job sends nothing itself: the session takes its next
// line to the channel.
#include "link/LineInterpreter.h"
#include "platform/LineText.h"

#include <QElapsedTimer>
#include <optional>

namespace velisto::link {

enum class JobKind { Plain, Home, ConnectHome, Mount, BladeUp, Engrave, Lift };

// Reads every line of the program before anything is sent and returns the
// estimated time; throws VelistoError naming the first line that cannot
// be read.
double readProgram(const LineText &program, bool negateX);

class EngraverJob {
public:
    struct Line {
        QString text;
        int number = 0; // 1-based
        ProgramReader::Step step;
    };

    JobKind kind = JobKind::Plain;
    bool running = false;
    LineText queue; // the job queue
    int index = 0;  // the line in flight, or the next to go
    int passes = 0; // the pause after each line, in event-loop passes
    // Why a lifted job stopped.
    QString liftReason;

    void start(JobKind k, int pauses, bool negateX, std::optional<double> estimate);
    // "$H" answered "error:5" on a locked machine: "$X" goes next.
    void unlockNext();
    bool atEnd() const { return index >= queue.size(); }
    // Reads the next line. Throws VelistoError for a word that is no number.
    Line next();
    // The line went out: its time counts towards the progress.
    void sent(const Line &line) { total_ += line.step.reading.seconds; }
    void answered() { ++index; }
    // The lines of the lift: raise the tool, stop the spindle.
    void lift(const QString &reason);
    void end() { running = false; }

    // The machine is held now (or no longer): held time is no job time.
    void held(bool now);
    // The status line while the job runs ("" without an estimate for it).
    QString progressText() const;
    bool hasEstimate() const { return estimate_ && *estimate_ > 0; }
    // Seconds since the job started, less the time the machine stood held.
    double elapsed() const;

private:
    ProgramReader reader_;
    bool negateX_ = false;
    int unlockAt_ = -1; // the "$X" put in, read as no program line
    double total_ = 0;
    QElapsedTimer clock_;
    qint64 heldMs_ = 0;    // the holds that ended
    qint64 heldFrom_ = -1; // the hold now, from this clock time
    std::optional<double> estimate_;
};

} // namespace velisto::link
