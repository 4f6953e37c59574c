// The engraver session's handling of whatever the machine says: the input is
// the machine's words, cut at each 0x00 byte into answers. The first is
// what it says when the link is opened; each later one answers the next
// thing the session sends (a line, the reset byte or a status question),
// until they run out and the machine falls silent. Over that machine the
// session connects ("$$" and its settings, start-up lines, codes), mounts
// the blank, engraves a short program and stops, each as the user would,
// with every wait shortened to a millisecond.
//
// Invariant: no crash and no sanitizer report; every wait the session sets
// is finite and within a timer's range; the rates it keeps are finite and
// positive; a machine that said "ALARM" gets no program line until a reset
// byte, "$H" or "$X" has gone out; a machine whose last status said it is
// held ("Hold", "Door") gets no line but "$$" until a status says it is no
// longer held or a reset byte has gone out; and the session always comes
// back to rest.
#include "fuzz/FuzzSupport.h"

#include "link/EngraverSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>

using namespace velisto;

namespace {

class FuzzMachine : public link::ByteLink {
public:
    explicit FuzzMachine(std::deque<QByteArray> answers) : answers_(std::move(answers)) {}
    void send(const QByteArray &bytes) override
    {
        for (const char c : bytes) {
            if (c == 0x18)
                alarmed_ = held_ = false; // a reset: the machine may be given lines again
            if (c == '\r') {
                const QByteArray l = line_.trimmed();
                line_.clear();
                const bool program = !l.startsWith('$') && !l.isEmpty();
                fuzz::check(!(alarmed_ && program), "no program line after an alarm until a reset");
                fuzz::check(!(held_ && !l.isEmpty() && l != "$$"), "no line to a held machine");
                if (l == "$H" || l == "$X")
                    alarmed_ = false; // homing or the unlock takes a machine out of its alarm
                if (!l.isEmpty())
                    lastLine_ = l;
            } else if (c != 0x18 && c != '?') {
                line_ += c;
            }
            if (c == '\r' || c == 0x18 || c == '?')
                QTimer::singleShot(0, &context_, [this] { answer(); });
        }
    }
    QByteArray receive(int) override { return std::exchange(inbox_, {}); }
    void setArrival(std::function<void()> arrived) override
    {
        arrived_ = std::move(arrived);
        if (arrived_ && !opened_) {
            opened_ = true;
            QTimer::singleShot(0, &context_, [this] { answer(); });
        }
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }

private:
    void answer()
    {
        if (answers_.empty() || !open_)
            return;
        const QByteArray a = answers_.front();
        answers_.pop_front();
        inbox_ += a;
        heard(a);
        if (arrived_)
            arrived_();
    }
    // The machine's lines as the link frames them (up to a line feed, at
    // most 1024 bytes, trimmed): an "ALARM" line locks the machine; a
    // status line ("<" to ">") says by its state word whether it is held;
    // an alarm, a start-up line or homing's "ok" ends a hold.
    void heard(const QByteArray &bytes)
    {
        said_ += bytes;
        for (;;) {
            qsizetype end = said_.indexOf('\n');
            if (end < 0 || end >= 1024) {
                if (said_.size() < 1024)
                    return;
                end = 1023;
            }
            QByteArray l = said_.left(end + 1);
            said_.remove(0, end + 1);
            qsizetype b = 0, e = l.size();
            while (b < e && uchar(l[b]) <= ' ')
                ++b;
            while (e > b && uchar(l[e - 1]) <= ' ')
                --e;
            const QByteArray said = l.mid(b, e - b);
            if (said.startsWith("ALARM")) {
                alarmed_ = true;
                held_ = false;
            } else if (said.startsWith("Grbl") || (said == "ok" && lastLine_ == "$H")) {
                held_ = false;
            } else if (said.startsWith('<') && said.endsWith('>')) {
                qsizetype stop = said.indexOf('|');
                if (stop < 0)
                    stop = said.size() - 1;
                QByteArray state = said.mid(1, stop - 1);
                if (const qsizetype colon = state.indexOf(':'); colon >= 0)
                    state.truncate(colon);
                held_ = state == "Hold" || state == "Door";
            }
        }
    }
    std::deque<QByteArray> answers_;
    QByteArray inbox_, line_, said_, lastLine_;
    std::function<void()> arrived_;
    QObject context_;
    bool open_ = true, opened_ = false, alarmed_ = false, held_ = false;
};

void checkWaits(const link::EngraverSession &s)
{
    const qint64 b = s.waitBoundMs();
    fuzz::check(b >= 0 && b <= std::numeric_limits<int>::max(), "every wait is finite and fits a timer");
    const link::MachineRates &r = s.machineRates();
    for (int a = 0; a < 3; ++a)
        fuzz::check(std::isfinite(r.rate[a]) && r.rate[a] > 0 && std::isfinite(r.accel[a]) && r.accel[a] > 0,
                    "the rates kept are finite and positive");
}

// Runs the event loop until the session rests.
void rest(link::EngraverSession &s)
{
    QDeadlineTimer deadline(20000);
    while (s.busy()) {
        fuzz::check(!deadline.hasExpired(), "the session comes back to rest");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        checkWaits(s);
    }
}

template <typename Command>
void tryCommand(link::EngraverSession &s, Command command)
{
    try {
        (s.*command)();
    } catch (const VelistoError &) {
        // a refusal shown in a box
    }
    rest(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::setUp();
    std::deque<QByteArray> answers;
    QByteArray current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            answers.push_back(std::exchange(current, {}));
            if (answers.size() > 64)
                break;
        } else {
            current += char(data[i]);
        }
    }
    answers.push_back(current);

    link::EngraverSession s;
    s.hooks.searchDevices = [] {
        link::DeviceSearch d;
        d.adapterOn = true;
        d.devices << link::PairedDevice{QStringLiteral("fuzz"), QString(), QStringLiteral("fuzz")};
        return d;
    };
    s.hooks.openLink = [&answers](const link::PairedDevice &) {
        return std::make_unique<FuzzMachine>(std::move(answers));
    };
    s.hooks.program = [] { return LineText{"S850", "M3", "G01 Z-0.5 F300", "G01 X1 Y1", "G00 Z1.0", "M5"}; };
    s.calibrationMs = 0;
    s.settleMs = 0;
    s.drainSilenceMs = 1;
    s.replyFloorMs = 1;
    s.replyFactor = 0; // every wait at its floor, whatever the moves
    s.setPollMs(1); // status questions as often as the machine answers
    s.homingLimitMs = 1;
    s.FormCreate(50);
    s.Button12Click();
    rest(s);
    checkWaits(s);
    if (!s.linkOpen())
        return 0;
    tryCommand(s, &link::EngraverSession::Button4Click); // 印材取り付け
    tryCommand(s, &link::EngraverSession::Button6Click); // 彫刻
    tryCommand(s, &link::EngraverSession::Button13Click); // 機械原点
    tryCommand(s, &link::EngraverSession::Button8Click); // 停止
    checkWaits(s);
    return 0;
}
