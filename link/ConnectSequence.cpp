#include "link/ConnectSequence.h"

#include "link/MachineCodes.h"
#include "link/MachineProtocol.h"
#include "platform/Platform.h"

namespace velisto::link {

namespace {

QString line(const char *word) { return QString::fromLatin1(word); }

} // namespace

QString errorText(const std::exception &e)
{
    const auto *v = dynamic_cast<const VelistoError *>(&e);
    return v ? v->text() : QString::fromLocal8Bit(e.what());
}

PairedDevice chooseDevice(const std::optional<QList<PairedDevice>> &devices, int index)
{
    if (!devices || devices->isEmpty() || index < 0)
        throw VelistoError(QStringLiteral(
            "接続する彫刻機が選ばれていません。「デバイス検出」で彫刻機を探し、一覧から選んでください。"));
    if (index >= devices->size())
        throw VelistoError(QStringLiteral("一覧に %1 番の彫刻機はありません。").arg(index));
    return devices->at(index);
}

ConnectSequence::ConnectSequence(MachineChannel &channel) : channel_(channel)
{
    settleTimer_.setSingleShot(true);
    settleTimer_.callOnTimeout([this] {
        if (phase_ != ConnectPhase::Settle)
            return;
        phase_ = ConnectPhase::Home;
        try {
            home();
        } catch (const std::exception &e) {
            failed(errorText(e));
        }
    });
}

std::int64_t ConnectSequence::sinceMark() const { return platform().tickMs() - markMs_; }

void ConnectSequence::mark() { markMs_ = platform().tickMs(); }

void ConnectSequence::begin() { phase_ = ConnectPhase::Calibrate; }

void ConnectSequence::end()
{
    settleTimer_.stop();
    phase_ = ConnectPhase::Off;
}

void ConnectSequence::opened(ByteLink &link)
{
    phase_ = ConnectPhase::Opening;
    // A serial device carries bytes at once; a Bluetooth socket once it has
    // connected (a connect that fails drops the link instead).
    whenConnected(link, [this] { listen(); });
}

void ConnectSequence::listen()
{
    log(QStringLiteral("SocketConnect : ") + QString::number(sinceMark()));
    mark();
    // A machine that was just opened may be booting, or may report a fresh
    // memory and its settings: all of it is read before "$$" goes out.
    status(kConnectListenText);
    phase_ = ConnectPhase::Listen;
    const ConnectWaits w = waits();
    channel_.listen(w.drainSilenceMs, w.replyFloorMs);
}

void ConnectSequence::quiet()
{
    if (phase_ == ConnectPhase::Listen)
        askSettings();
}

void ConnectSequence::askSettings()
{
    rates_ = MachineRates();
    status(kConnectSettingsText);
    try {
        channel_.sendLine(line(machine::kSettings), waits().replyFloorMs, -1);
    } catch (const LinkError &e) {
        dropped(e);
        return;
    }
    const bool afterReset = phase_ == ConnectPhase::Reset || phase_ == ConnectPhase::SettingsAgain;
    phase_ = afterReset ? ConnectPhase::SettingsAgain : ConnectPhase::Settings;
}

bool ConnectSequence::heard(const Reply &r, bool answers)
{
    if (!asking())
        return false;
    if (answers)
        settingsAnswered(r);
    else if (rates_.read(r.text) == MachineRates::Read::KeptDefault)
        log(QStringLiteral("%1 は動きの時間を決められない値のため、既定値を使います").arg(r.text));
    return true;
}

void ConnectSequence::settingsAnswered(const Reply &r)
{
    if (r.kind() == ReplyKind::Ok) {
        phase_ = ConnectPhase::Settle;
        settleTimer_.start(waits().settleMs);
        return;
    }
    if (r.text == QLatin1String("error:7")) {
        // The machine has just put its settings back to their defaults
        // (and says so in place of the answer): they are asked again.
        askSettings();
        return;
    }
    failed(QStringLiteral("彫刻機が「$$」に \"%1\" を返したため、接続できませんでした。%2")
               .arg(r.text, replyMeaning(r.text, line(machine::kSettings))));
}

bool ConnectSequence::restarted()
{
    switch (phase_) {
    case ConnectPhase::Listen:
    case ConnectPhase::Settings:
    case ConnectPhase::Reset:
    case ConnectPhase::SettingsAgain:
        // Booted or reset during the connect: "$$" is asked (again).
        channel_.forget();
        askSettings();
        return true;
    case ConnectPhase::Opening:
    case ConnectPhase::Settle:
        return true;
    default:
        return false;
    }
}

bool ConnectSequence::silent()
{
    switch (phase_) {
    case ConnectPhase::Listen:
        askSettings();
        return true;
    case ConnectPhase::Settings:
        // A machine locked by an alarm says nothing to "$$": it is reset
        // once, read to its start-up line, and asked again.
        log(QStringLiteral("「$$」に応答がないため、彫刻機をリセットします"));
        phase_ = ConnectPhase::Reset;
        reset();
        return true;
    case ConnectPhase::Reset:
    case ConnectPhase::SettingsAgain:
        failed(QStringLiteral("彫刻機が「$$」に %1 秒応答しませんでした。リセットしても応答がないため、接続できませんでした。"
                              "彫刻機の電源と選んだ機器を確かめてください。")
                   .arg(QString::number(waits().replyFloorMs / 1000.0)));
        return true;
    default:
        return false;
    }
}

} // namespace velisto::link
