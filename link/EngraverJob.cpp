#include "link/EngraverJob.h"

#include "link/MachineCommands.h"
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
    total_ = 0;
    estimate_ = estimate;
    clock_.start();
}

EngraverJob::Line EngraverJob::next()
{
    Line l;
    l.text = queue.at(index);
    l.number = index + 1;
    l.step = reader_.read(l.text);
    return l;
}

void EngraverJob::lift(const QString &reason)
{
    liftReason = reason;
    queue = liftCommands();
    kind = JobKind::Lift;
    index = 0;
    estimate_.reset();
}

QString EngraverJob::progressText() const
{
    if (!estimate_ || !(*estimate_ > 0))
        return QString();
    return link::progressText(elapsed(), total_, *estimate_);
}

} // namespace velisto::link
