// The engraver link: streaming program lines to velisto-engraver over its
// pseudo-terminal with the pause at 0, beside the bare exchange of the same
// lines (write, read to "ok"), whose difference is the sender's own time;
// and the preview of a long program beside parsing it alone.
#include "link/EngraverSession.h"
#include "link/LineInterpreter.h"
#include "link/SerialLink.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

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
    static int argc = 1;
    static char name[] = "velisto-bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    static BenchPlatform platform;
    setPlatform(&platform);
}

// velisto-engraver, started once for the run.
QString engraverDevice()
{
    ensureApp();
    static QProcess *process = [] {
        auto *p = new QProcess;
        p->start(QStringLiteral(VELISTO_ENGRAVER_EXE), {"--time-scale", "0", "--homing-time", "0"});
        p->waitForStarted(10000);
        while (!p->canReadLine() && p->waitForReadyRead(5000)) {
        }
        return p;
    }();
    static const QString device = QString::fromLocal8Bit(process->readLine()).trimmed();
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

void BM_StreamLines(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QString device = engraverDevice();
    EngraverSession s;
    s.hooks.pump = [] {};
    s.hooks.searchDevices = [device] {
        DeviceSearch d;
        d.adapterOn = true;
        d.devices << PairedDevice{device, QString(), device};
        return d;
    };
    s.calibrationMs = 10;
    s.settleMs = 0;
    s.Button3Click();
    s.Button12Click();
    s.soshin_wait0 = QStringLiteral("0");
    const QStringList lines = programLines(n);
    s.hooks.program = [&] { return lines; };
    for (auto _ : state) {
        s.Memo2.clear();
        s.Button6Click();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StreamLines)->Arg(10000)->Unit(benchmark::kMillisecond);

// The machine's side of the same exchange: each line written, its "ok" read.
void BM_StreamLinesBareExchange(benchmark::State &state)
{
    const int n = int(state.range(0));
    SerialLink link(engraverDevice());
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
