/*
 * Keeps one stream's lines and its timing. start resets all state and starts the clock, and the
 * session then calls next, sent and answered for each line. unlockNext splices the unlock into the
 * queue, and lift swaps the queue for the lift commands. held and elapsed keep the time the
 * machine stood held out of the progress.
 */
#include "link/EngraverJob.h"

#include "link/MachineCommands.h"
#include "link/MachineProtocol.h"
#include "platform/Platform.h"

namespace velisto::link {

double readProgram(const LineText &program, bool negateX)
{
    ProgramReader reader(negateX);
    double total = 0;
    for (qsizetype i = 0; i < program.size(); ++i) {
        const QString line = program.at(i);
        try {
            total += reader.read(line).reading.seconds;
        } catch (const VelistoError &e) {
            throw VelistoError(QStringLiteral("彫刻プログラムの %1 行目「%2」を読めません（%3）。")
                                   .arg(QString::number(i + 1), line, e.text()));
        }
    }
    return total;
}

void EngraverJob::start(JobKind k, int pauses, bool negateX, std::optional<double> estimate)
{
    kind = k;
    running = true;
    index = 0;
    passes = pauses;
    liftReason.clear();
    negateX_ = negateX;
    reader_ = ProgramReader(negateX);
    unlockAt_ = -1;
    total_ = 0;
    estimate_ = estimate;
    heldMs_ = 0;
    heldFrom_ = -1;
    clock_.start();
}

void EngraverJob::unlockNext()
{
    // Rebuilds the queue with the unlock before index, or at the end when index is past it. For
    // example, [A, B] at index 1 becomes [A, $X, B], with unlockAt_ = 1.
    LineText lines;
    for (qsizetype i = 0; i < queue.size(); ++i) {
        if (i == index)
            lines << QString::fromLatin1(machine::kUnlock);
        lines.appendCopy(queue, i);
    }
    if (index >= queue.size())
        lines << QString::fromLatin1(machine::kUnlock);
    queue = lines;
    unlockAt_ = index;
}

void EngraverJob::held(bool now)
{
    if (!clock_.isValid())
        return;
    if (now && heldFrom_ < 0) {
        heldFrom_ = clock_.elapsed();
    } else if (!now && heldFrom_ >= 0) {
        heldMs_ += clock_.elapsed() - heldFrom_;
        heldFrom_ = -1;
    }
}

double EngraverJob::elapsed() const
{
    if (!clock_.isValid())
        return 0;
    const qint64 now = clock_.elapsed();
    // Started 10 s ago, with 2 s of ended holds and a hold running since 7 s, this gives (10000 −
    // 2000 − 3000) / 1000 = 5 s.
    return (now - heldMs_ - (heldFrom_ >= 0 ? now - heldFrom_ : 0)) / 1000.0;
}

EngraverJob::Line EngraverJob::next()
{
    Line l;
    l.text = queue.at(index);
    l.number = index + 1;
    // The spliced unlock goes through command() rather than read().
    l.step = index == unlockAt_ ? reader_.command(l.text) : reader_.read(l.text);
    return l;
}

void EngraverJob::lift(const QString &reason)
{
    liftReason = reason;
    queue = liftCommands();
    kind = JobKind::Lift;
    index = 0;
    unlockAt_ = -1;
    estimate_.reset();
}

QString EngraverJob::progressText() const
{
    if (!hasEstimate())
        return QString();
    return link::progressText(elapsed(), total_, *estimate_);
}

} // namespace velisto::link
