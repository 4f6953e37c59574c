// The engraver link: streaming program lines to velisto-engraver over its
// pseudo-terminal with the pause at 0, beside the bare exchange of the same
// lines (write, read to "ok"), whose difference is the sender's own time;
// and the preview of a long program beside parsing it alone; and "彫刻"
// setting up its job queue for the lattice program.
#include "engraving/ProgramDriver.h"
#include "link/EngraverSession.h"
#include "link/LineInterpreter.h"
#include "link/SerialLink.h"
#include "platform/Platform.h"
#include "tests/support/QtApp.h"
#include "tests/support/SealDesigns.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <sys/prctl.h>

using namespace velisto;
using namespace velisto::link;

namespace {

class BenchPlatform : public Platform {
public:
    void showMessage(const QString &) override {}
    std::optional<QString> openFile(const FileDialogRequest &) override { return std::nullopt; }
    std::optional<QString> saveFile(const FileDialogRequest &) override { return std::nullopt; }
    QString downloadsDir() override { return dir.path(); }
    std::int64_t tickMs() override { return 0; }
    QTemporaryDir dir;
};

void ensureApp()
{
    // One application object for every benchmark: the typeface pictures need
    // a QGuiApplication for their fonts.
    test::ensureGuiApp();
    static BenchPlatform platform;
    setPlatform(&platform);
}

// velisto-engraver, started once for the run and ended with it: at a normal
// exit by the handler below, and when the benchmark program dies any other
// way by the kernel, which sends the machine SIGTERM once its parent is gone.
QProcess *g_engraver = nullptr;

void endEngraver()
{
    if (!g_engraver)
        return;
    g_engraver->terminate();
    if (!g_engraver->waitForFinished(3000)) {
        g_engraver->kill();
        g_engraver->waitForFinished(3000);
    }
    delete g_engraver;
    g_engraver = nullptr;
}

QString engraverDevice()
{
    ensureApp();
    static const QString device = [] {
        g_engraver = new QProcess;
        g_engraver->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        g_engraver->start(QStringLiteral(VELISTO_ENGRAVER_EXE),
                          {"--time-scale", "0", "--homing-time", "0", "--soft-limits-off"});
        std::atexit(endEngraver);
        g_engraver->waitForStarted(10000);
        while (!g_engraver->canReadLine() && g_engraver->waitForReadyRead(5000)) {
        }
        return QString::fromLocal8Bit(g_engraver->readLine()).trimmed();
    }();
    return device;
}

// Program lines as the generator writes them: short cuts at depth with a
// comment and a retract now and then.
QStringList programLines(int n)
{
    QStringList lines;
    lines.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (i % 100 == 0)
            lines << QStringLiteral("(1honbori-%1)").arg(i / 100);
        else if (i % 100 == 1)
            lines << QStringLiteral("G01 Z-0.65 F300");
        else if (i % 100 == 99)
            lines << QStringLiteral("G00 Z1.0 F1000");
        else
            lines << QStringLiteral("G01 X%1 Y%2").arg((i % 7) * 0.05 - 0.15, 0, 'f', 3).arg((i % 11) * 0.05, 0, 'f', 3);
    }
    return lines;
}

// Runs the event loop until the session has ended what it runs: the
// session is driven by the link's events and its own timers.
void runUntilIdle(EngraverSession &s)
{
    if (!s.busy())
        return;
    QEventLoop loop;
    s.hooks.ended = [&] {
        if (!s.busy())
            loop.quit();
    };
    loop.exec();
    s.hooks.ended = [] {};
}

void BM_StreamLines(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QString device = engraverDevice();
    EngraverSession s;
    s.hooks.searchDevices = [device] {
        DeviceSearch d;
        d.adapterOn = true;
        d.devices << PairedDevice{device, QString(), device};
        return d;
    };
    s.calibrationMs = 10;
    s.settleMs = 0;
    s.drainSilenceMs = 10; // the machine says nothing when it is opened
    s.Button3Click();
    s.Button12Click();
    runUntilIdle(s);
    if (!s.linkOpen())
        state.SkipWithError("no link to velisto-engraver");
    s.soshin_wait0 = QStringLiteral("0");
    s.Button4Click(); // the work origin
    runUntilIdle(s);
    const QStringList lines = programLines(n);
    s.hooks.program = [&] { return lines; };
    for (auto _ : state) {
        s.Memo2.clear();
        s.Button6Click();
        runUntilIdle(s);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StreamLines)->Arg(10000)->Unit(benchmark::kMillisecond);

// The machine's side of the same exchange: each line written, its "ok" read.
void BM_StreamLinesBareExchange(benchmark::State &state)
{
    const int n = int(state.range(0));
    SerialLink link(engraverDevice());
    // The machine starts locked (homing on): unlocked first, as a sender does.
    link.send("$X\r");
    for (QByteArray got; !got.endsWith("ok\r\n");)
        got += link.receive(1000);
    QList<QByteArray> lines;
    for (const QString &l : programLines(n))
        lines << l.toLatin1() + '\r';
    for (auto _ : state) {
        for (const QByteArray &l : lines) {
            link.send(l);
            QByteArray got;
            while (!got.endsWith("ok\r\n"))
                got += link.receive(1000);
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StreamLinesBareExchange)->Arg(10000)->Unit(benchmark::kMillisecond);

// A link that answers each line "ok" and the reset with its start-up line
// from the event loop, at once.
class PromptLink : public ByteLink {
public:
    void send(const QByteArray &bytes) override
    {
        for (const char c : bytes) {
            if (c == '\r')
                inbox_ += "ok\r\n";
            else if (c == 0x18)
                inbox_ += "\r\nGrbl 1.1h ['$' for help]\r\n";
        }
        QTimer::singleShot(0, &context_, [this] {
            if (arrived_)
                arrived_();
        });
    }
    QByteArray receive(int) override { return std::exchange(inbox_, {}); }
    void setArrival(std::function<void()> arrived) override { arrived_ = std::move(arrived); }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }

private:
    QByteArray inbox_;
    std::function<void()> arrived_;
    QObject context_;
    bool open_ = true;
};

// "彫刻" on the lattice program of a 24 mm square seal (about 107 000
// lines): the display size and angle checked, the job queue set up from the
// program, the preview bitmap made and the first line sent. The queue is a
// plain list in the session; the window adds nothing per line.
void BM_EngraveQueueSetUp(benchmark::State &state)
{
    ensureApp();
    DesignState d;
    test::latticeDesign(d, 520);
    engraving::NcMemos memos;
    engraving::buildProgram(d, engraving::NcSettings{}, memos);
    const LineText program = memos.Nccode;
    EngraverSession s;
    s.hooks.searchDevices = [] { return DeviceSearch{}; };
    s.hooks.program = [&] { return program; };
    s.soshin_wait0 = QStringLiteral("0");
    s.useLink(std::make_unique<PromptLink>());
    for (auto _ : state) {
        s.Button4Click(); // the work origin, which the stop's reset clears
        runUntilIdle(s);
        const auto t0 = std::chrono::steady_clock::now();
        s.Button6Click();
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        if (!s.streaming() || s.soshin_naiyo.size() != program.size())
            state.SkipWithError("the job did not start");
        s.Button8Click(); // the stop, read to its start-up line
        runUntilIdle(s);
    }
    state.counters["lines"] = double(program.size());
}
BENCHMARK(BM_EngraveQueueSetUp)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PreviewLines(benchmark::State &state)
{
    ensureApp();
    const QStringList lines = programLines(int(state.range(0)));
    EngraverSession s;
    s.hooks.searchDevices = [] { return DeviceSearch{}; };
    s.FormResize(450);
    s.hooks.program = [&] { return lines; };
    for (auto _ : state)
        s.Button11Click();
    state.SetItemsProcessed(state.iterations() * lines.size());
}
BENCHMARK(BM_PreviewLines)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_ParseLines(benchmark::State &state)
{
    const QStringList lines = programLines(int(state.range(0)));
    for (auto _ : state) {
        MachinePosition pos;
        double total = 0;
        for (const QString &l : lines)
            total += readLine(l, pos).seconds;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
}
BENCHMARK(BM_ParseLines)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace
