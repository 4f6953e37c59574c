#include "link/EngraverConnection.h"

#include "link/EngraverMessages.h"
#include "link/MachineProtocol.h"
#include "platform/Platform.h"

namespace velisto::link {

EngraverConnection::EngraverConnection()
{
    settleTimer_.setSingleShot(true);
    settleTimer_.callOnTimeout([this] {
        if (doing_ == Doing::Settling)
            connectHomes();
    });
    reset_.boundMs = [this] { return replyFloorMs; };
}

EngraverConnection::~EngraverConnection() = default;

// ---- What the window shows.

QString EngraverConnection::Label4() const { return statusLine(doing_, machine_, linkOpen(), job_, display_); }

QString EngraverConnection::Button4Text() const
{
    // "刃UP" lifts the tool over the mount's origin: once that origin is
    // lost (a reset, an alarm, "$X", a closed link) the next press mounts.
    const bool mounting = jobRuns(doing_) && job_.kind == JobKind::Mount;
    return bladeUpNext_ && (machine_.originSet || mounting) ? kBladeUpCaption : kMountCaption;
}

QString EngraverConnection::soshin_gyobango() const
{
    return QString::number(jobRuns(doing_) ? job_.index : display_.previewRead);
}

// ---- The link, and how what ran ends.

void EngraverConnection::useLink(std::unique_ptr<ByteLink> link)
{
    channel_.open(std::move(link));
    machine_.opened();
    channel_.startPolling();
}

void EngraverConnection::closeLink()
{
    channel_.close();
    machine_.closed();
}

void EngraverConnection::toIdle()
{
    calibration_.stop();
    pause_.stop();
    settleTimer_.stop();
    reset_.end();
    channel_.forget();
    job_.end();
    doing_ = Doing::Idle;
}

void EngraverConnection::showState()
{
    hooks.changed();
    hooks.ended();
}

void EngraverConnection::endWith(const QString &message, const QString &statusLine)
{
    toIdle();
    display_.lastLine = statusLine;
    showState();
    if (!message.isEmpty())
        platform().showMessage(message);
}

void EngraverConnection::beginReset(Doing resetting)
{
    calibration_.stop();
    pause_.stop();
    channel_.forget();
    job_.end();
    doing_ = resetting;
    hooks.changed();
    reset_.begin();
}

// ---- Refusals.

void EngraverConnection::refuse(const QString &text)
{
    if (busy()) {
        notice = text;
        hooks.changed();
        return;
    }
    throw VelistoError(text);
}

bool EngraverConnection::refusedWhileBusy()
{
    if (!busy())
        return false;
    refuse(connecting() ? messages::kConnecting : messages::kBusy);
    return true;
}

// Every command that needs the machine says so first, and sends nothing.
void EngraverConnection::requireLink() const
{
    if (!linkOpen())
        throw VelistoError(messages::kNoLink);
}

bool EngraverConnection::mayCommand()
{
    if (refusedWhileBusy())
        return false;
    notice.clear();
    requireLink();
    return true;
}

void EngraverConnection::refuseWhileLocked() const
{
    if (machine_.locked)
        throw VelistoError(messages::kLocked);
}

bool EngraverConnection::FormCloseQuery() { return !refusedWhileBusy(); }

// ---- The wait calibration.

void EngraverConnection::Button7Click()
{
    if (refusedWhileBusy())
        return;
    doing_ = Doing::Calibrating;
    calibration_.count(calibrationMs, [this](long long passes) { calibrated(passes); });
}

void EngraverConnection::calibrated(long long passes)
{
    const bool forConnect = doing_ == Doing::ConnectCalibrating;
    try {
        soshin_wait0 = waitPasses(passes, soshin_wait);
    } catch (const VelistoError &e) {
        if (forConnect)
            failConnect(e.text());
        else
            endWith(e.text(), display_.lastLine);
        return;
    }
    if (forConnect)
        openDevice();
    else
        endWith(QString(), display_.lastLine);
}

// ---- Connect: calibration, link, what the machine says first, "$$"; then
// the connect's homing, a job of the session.

void EngraverConnection::Button12Click()
{
    if (refusedWhileBusy())
        return;
    notice.clear();
    display_.lastLine.clear();
    bladeUpNext_ = false;
    doing_ = Doing::ConnectCalibrating;
    hooks.changed();
    calibration_.count(calibrationMs, [this](long long passes) { calibrated(passes); });
}

void EngraverConnection::openDevice()
{
    markMs_ = platform().tickMs();
    try {
        ADevice = chooseDevice(APairedDevices, ComboBox1Index);
        // A link opened before is closed, not left behind.
        closeLink();
        std::unique_ptr<ByteLink> opened = hooks.openLink(*ADevice);
        if (!opened || !opened->isOpen())
            throw LinkError(messages::cannotOpen(ADevice->name));
        ByteLink &link = *opened;
        channel_.open(std::move(opened));
        machine_.opened();
        doing_ = Doing::Opening;
        // A serial device carries bytes at once; a Bluetooth socket once it
        // has connected (a connect that fails drops the link instead).
        whenConnected(link, [this] { linkCarries(); });
    } catch (const std::exception &e) {
        failConnect(errorText(e));
    }
}

void EngraverConnection::linkCarries()
{
    Memo1 << QStringLiteral("SocketConnect : ") + QString::number(platform().tickMs() - markMs_);
    markMs_ = platform().tickMs();
    // A machine that was just opened may be booting, or may report a fresh
    // memory and its settings: all of it is read before "$$" goes out.
    doing_ = Doing::ReadingStartUp;
    channel_.startPolling();
    hooks.changed();
    channel_.listen(drainSilenceMs, replyFloorMs);
}

void EngraverConnection::askSettings()
{
    const bool afterReset = doing_ == Doing::ResettingForSettings || doing_ == Doing::AskingSettingsAgain;
    rates_ = MachineRates();
    doing_ = afterReset ? Doing::AskingSettingsAgain : Doing::AskingSettings;
    hooks.changed();
    const QString settings = QString::fromLatin1(machine::kSettings);
    channel_.sendLine(SentLine{settings, 0, lineEffect(settings), 0}, replyFloorMs);
}

void EngraverConnection::readSetting(const Reply &r)
{
    if (rates_.read(r.text) == MachineRates::Read::KeptDefault)
        Memo1 << messages::settingKeptDefault(r.text);
}

void EngraverConnection::settingsAnswered(const Reply &r)
{
    if (r.kind() == ReplyKind::Ok) {
        doing_ = Doing::Settling;
        settleTimer_.start(settleMs);
        return;
    }
    if (r.text == QLatin1String("error:7")) {
        // The machine has just put its settings back to their defaults
        // (and says so in place of the answer): they are asked again.
        askSettings();
        return;
    }
    failConnect(messages::settingsRefused(r.text));
}

void EngraverConnection::finishConnect()
{
    if (machine_.settingsDefaulted)
        display_.noteFirst(messages::kSettingsDefaulted);
    endWith(QString(), kConnectedText);
}

// The connect ends without a link.
void EngraverConnection::failConnect(const QString &message)
{
    closeLink();
    endWith(message, QString());
}

// "停止" before the connect's homing: the connect ends and the machine is
// not reset (nothing set it moving); a link that carries bytes stays open.
void EngraverConnection::abortConnect()
{
    if (doing_ == Doing::Opening)
        closeLink(); // carries nothing yet
    notice = messages::kConnectAborted;
    endWith(QString(), linkOpen() ? messages::kLinkStillOpen : messages::kNoLinkOpen);
}

} // namespace velisto::link
