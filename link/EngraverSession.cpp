#include "link/EngraverSession.h"

#include "link/EngraverMessages.h"
#include "link/MachineCommands.h"
#include "link/MachineProtocol.h"
#include "platform/Platform.h"

#include <QLocale>
#include <cmath>

namespace velisto::link {

namespace {

int integerField(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw VelistoError(messages::notAnInteger(text));
    return v;
}

} // namespace

EngraverSession::EngraverSession()
{
    connect_.waits = [this] { return ConnectWaits{drainSilenceMs, settleMs, replyFloorMs}; };
    connect_.status = [this](const QString &text) {
        Label4 = text;
        hooks.changed();
    };
    connect_.log = [this](const QString &text) { Memo1 << text; };
    connect_.reset = [this] {
        if (reset_.send())
            hooks.changed();
    };
    connect_.home = [this] { startJob(JobKind::Home, homeCommand()); };
    connect_.failed = [this](const QString &message) { failConnect(message); };
    connect_.dropped = [this](const LinkError &e) { linkDropped(e); };

    reset_.boundMs = [this] { return replyFloorMs; };
    reset_.changed = [this] { hooks.changed(); };
    reset_.done = [this](AfterReset after, const QString &message) { resetDone(after, message); };
    reset_.failed = [this](const QString &message) { endJob(message); };
    reset_.dropped = [this](const LinkError &e) { linkDropped(e); };

    streamer_.waits = [this] { return StreamWaits{replyFactor, replyFloorMs, lateMs, homingLimitMs}; };
    streamer_.changed = [this] { hooks.changed(); };
    streamer_.ended = [this](const QString &message, bool asNotice) { endJob(message, asNotice); };
    streamer_.dropped = [this](const LinkError &e) { linkDropped(e); };

    channel_.onReply = [this](const Reply &r, bool answers) {
        // Nothing may cross the event loop: what runs ends, with the text.
        try {
            onReply(r, answers);
        } catch (const LinkError &e) {
            linkDropped(e);
        } catch (const std::exception &e) {
            if (connect_.running() && !job_.running)
                failConnect(errorText(e));
            else
                endJob(errorText(e));
        }
    };
    channel_.onSilent = [this] { silent(); };
    channel_.onQuiet = [this] { connect_.quiet(); };
    channel_.onDropped = [this](const LinkError &e) { linkDropped(e); };
}

EngraverSession::~EngraverSession() = default;

void EngraverSession::useLink(std::unique_ptr<ByteLink> link)
{
    channel_.open(std::move(link));
    machine_.opened();
}

void EngraverSession::stopAll()
{
    calibration_.stop();
    streamer_.halt();
    reset_.end();
}

void EngraverSession::closeLink()
{
    channel_.close();
    machine_.closed();
}

// ---- Refusals.

void EngraverSession::refuse(const QString &text)
{
    if (busy()) {
        notice = text;
        hooks.changed();
        return;
    }
    throw VelistoError(text);
}

bool EngraverSession::refusedWhileBusy()
{
    if (!busy())
        return false;
    refuse(connect_.running() ? messages::kConnecting : messages::kBusy);
    return true;
}

void EngraverSession::refuseWhileLocked()
{
    if (machine_.locked && linkOpen())
        throw VelistoError(messages::kLocked);
}

bool EngraverSession::FormCloseQuery() { return !refusedWhileBusy(); }

// ---- Creation, activation, device search.

void EngraverSession::FormCreate(int previewSide)
{
    FormResize(previewSide);
    // Neither a bad origin file nor a missing adapter keeps the window from
    // being created: the first is shown, the second only on "デバイス検出".
    try {
        Button9Click();
    } catch (const VelistoError &e) {
        platform().showMessage(e.text());
    }
    try {
        Button3Click(false);
    } catch (const VelistoError &e) {
        platform().showMessage(e.text());
    }
}

void EngraverSession::FormActivate()
{
    // A running stream keeps its queue: an activation must not cut a job
    // short without the stop byte and the closing "M5".
    if (job_.running)
        return;
    soshin_naiyo.clear();
    soshin_naiyoIndex = -1;
}

void EngraverSession::FormResize(int previewSide) { preview_.resize(previewSide); }

void EngraverSession::Button3Click(bool reportMissingAdapter)
{
    ComboBox1.clear();
    ComboBox1Index = -1;
    const DeviceSearch found = hooks.searchDevices();
    if (!found.adapterOn) {
        if (reportMissingAdapter && !found.unavailable.isEmpty())
            throw VelistoError(messages::noAdapter(found.unavailable));
        return;
    }
    Memo1 << QStringLiteral("CurrentAdapterName : ") + found.adapterName;
    APairedDevices = found.devices;
    Memo1 << QStringLiteral("PairedDevicesCount : ") + QString::number(found.devices.size());
    for (const PairedDevice &d : found.devices) {
        ComboBox1 << d.name;
        ComboBox1Index = int(ComboBox1.size()) - 1;
    }
}

// ---- The logs: one line a reply.

void EngraverSession::logLink(const QString &text)
{
    Memo1 << QStringLiteral("CR -> ") + text;
    Memo1 << QStringLiteral("Command : ") + QString::number(connect_.sinceMark());
}

void EngraverSession::logReply(const QString &text)
{
    const qsizetype rx = text.indexOf(QLatin1String(machine::kReplyRxMarker));
    if (rx < 0) {
        Memo2 << QStringLiteral(">>") + text;
        return;
    }
    const QString rest = text.mid(rx + qsizetype(qstrlen(machine::kReplyRxMarker)));
    Memo2 << (rest.isEmpty() ? QStringLiteral("0") : rest);
}

void EngraverSession::showState()
{
    hooks.changed();
    hooks.ended();
}

// ---- Connect: calibration, link, what the machine says first, "$$", homing.

void EngraverSession::Button12Click()
{
    if (refusedWhileBusy())
        return;
    notice.clear();
    Button4Text = kMountCaption;
    connect_.begin();
    Label4 = kConnectCalibrationText;
    hooks.changed();
    calibration_.count(calibrationMs, [this](long long passes) { calibrated(passes, true); });
}

void EngraverSession::connectOpen()
{
    connect_.mark();
    try {
        ADevice = chooseDevice(APairedDevices, ComboBox1Index);
        // A link opened before is closed, not left behind.
        closeLink();
        std::unique_ptr<ByteLink> opened = hooks.openLink(*ADevice);
        if (!connect_.running()) // stopped while the link was being opened
            return;
        if (!opened || !opened->isOpen())
            throw LinkError(messages::cannotOpen(ADevice->name));
        ByteLink &link = *opened;
        useLink(std::move(opened));
        connect_.opened(link);
    } catch (const std::exception &e) {
        failConnect(errorText(e));
    }
}

void EngraverSession::failConnect(const QString &message) { endConnect(message, false); }

void EngraverSession::abortConnect()
{
    if (channel_.hasLink()) {
        try {
            channel_.sendByte(machine::kStopByte);
        } catch (const LinkError &) {
        }
    }
    endConnect(messages::kConnectAborted, true);
}

// The connect ends without a link.
void EngraverSession::endConnect(const QString &message, bool asNotice)
{
    closeLink();
    Label4.clear();
    endJob(message, asNotice);
}

// ---- The wait calibration.

void EngraverSession::Button7Click()
{
    if (refusedWhileBusy())
        return;
    calibration_.count(calibrationMs, [this](long long passes) { calibrated(passes, false); });
}

QString EngraverSession::waitPasses(long long n, const QString &waitText)
{
    const std::int32_t product = std::int32_t(std::uint32_t(n) * std::uint32_t(integerField(waitText)));
    return QString::number(std::llrint(double(product) / 2000.0));
}

void EngraverSession::calibrated(long long passes, bool forConnect)
{
    try {
        soshin_wait0 = waitPasses(passes, soshin_wait);
    } catch (const VelistoError &e) {
        if (forConnect) {
            failConnect(e.text());
            return;
        }
        showState();
        platform().showMessage(e.text());
        return;
    }
    if (forConnect)
        connectOpen();
    else
        showState();
}

// ---- Jobs.

int EngraverSession::jobPasses()
{
    const int passes = integerField(soshin_wait0);
    if (!linkOpen())
        throw VelistoError(messages::kNoLink);
    return passes;
}

void EngraverSession::startJob(JobKind kind, const LineText &lines)
{
    soshin_naiyo = lines;
    preview_.clear(0xFFFFFFFF);
    soshin_gyobango = QStringLiteral("0");
    const int passes = jobPasses();
    // The program's coordinates are the work origin's: after a reset the
    // machine has forgotten it.
    if (kind == JobKind::Engrave && !machine_.originSet)
        throw VelistoError(messages::kNoOrigin);
    std::optional<double> estimate;
    PreviewScale scale;
    if (kind == JobKind::Engrave) {
        estimate = preview_.estimateFor(lines);
        scale = readPreviewScale(inzai_size, kakudo);
    } else {
        QString angle = kakudo;
        try {
            scale = readPreviewScale(inzai_size, angle);
        } catch (const VelistoError &) {
            // a command draws nothing worth a refusal
        }
    }
    streamer_.start(kind, passes, CheckBox1, estimate, scale);
}

// Whatever runs ends: a job, a connect, a reset's reading.
void EngraverSession::endJob(const QString &message, bool asNotice)
{
    display_.showEnded(job_.elapsed());
    stopAll();
    channel_.forget();
    job_.end();
    connect_.end();
    soshin_gyobango = QStringLiteral("0");
    if (asNotice)
        notice = message;
    showState();
    if (!asNotice && !message.isEmpty())
        platform().showMessage(message);
}

// ---- Machine commands.

void EngraverSession::Button14Click()
{
    if (refusedWhileBusy())
        return;
    closeLink();
    hooks.route(Switch::EngraverEnd);
}

void EngraverSession::Button10Click()
{
    if (refusedWhileBusy())
        return;
    closeLink();
    hooks.route(Switch::EngraverClose);
}

void EngraverSession::Button13Click()
{
    if (refusedWhileBusy())
        return;
    notice.clear();
    jobPasses();
    Button4Text = kMountCaption;
    if (!machine_.locked) {
        startJob(JobKind::Home, homeCommand());
        return;
    }
    // Locked after an alarm or a reset: the reset first, read to its
    // start-up line, then homing.
    preview_.clear(0xFFFFFFFF);
    reset_.begin(AfterReset::Home, QString());
}

void EngraverSession::Button4Click()
{
    if (refusedWhileBusy())
        return;
    notice.clear();
    refuseWhileLocked();
    if (Button4Text == kMountCaption) {
        const LineText mount = mountCommands(Edit1, Edit2, Edit3);
        jobPasses(); // refused before the caption changes
        Button4Text = kBladeUpCaption;
        startJob(JobKind::Mount, mount);
    } else {
        jobPasses();
        Button4Text = kMountCaption;
        startJob(JobKind::BladeUp, bladeUpCommand());
    }
}

void EngraverSession::Button6Click()
{
    if (refusedWhileBusy())
        return;
    notice.clear();
    refuseWhileLocked();
    // The display size, the angle and every line of the program are read
    // before anything is sent: nothing may stop the job mid-cut.
    try {
        readPreviewScale(inzai_size, kakudo);
    } catch (const VelistoError &e) {
        throw VelistoError(e.text() + messages::kNothingSent);
    }
    const LineText program = hooks.program();
    try {
        readProgram(program, CheckBox1);
    } catch (const VelistoError &e) {
        throw VelistoError(e.text() + messages::kNothingSent);
    }
    Button4Text = kMountCaption;
    preview_.resize(450);
    startJob(JobKind::Engrave, program);
}

void EngraverSession::Button1Click()
{
    if (refusedWhileBusy())
        return;
    startJob(JobKind::Plain, LineText(soshin_naiyo));
}

void EngraverSession::Button8Click()
{
    soshin_naiyo.clear();
    soshin_naiyoIndex = -1;
    if (connect_.running()) {
        abortConnect();
        return;
    }
    if (reset_.running()) {
        // The machine's reset is being read: it is read to its end, and
        // nothing is sent after it.
        reset_.stopPressed();
        return;
    }
    if (!channel_.hasLink())
        return;
    streamer_.abandon();
    calibration_.stop();
    channel_.forget();
    notice.clear();
    // The stop byte resets the machine at once; its replies (an alarm when
    // it was moving, an "ok" for a waiting line, the start-up line, the
    // unlock message) are read before anything else is sent.
    const QString reason =
        job_.running && job_.kind == JobKind::Lift ? messages::liftStopped(job_.liftReason) : QString();
    reset_.begin(AfterReset::Stop, reason);
}

// A reset's start-up line has come.
void EngraverSession::resetDone(AfterReset after, const QString &message)
{
    if (after == AfterReset::Home) {
        try {
            startJob(JobKind::Home, homeCommand());
        } catch (const std::exception &e) {
            endJob(errorText(e));
        }
        return;
    }
    if (after == AfterReset::Report) {
        endJob(message);
        return;
    }
    // A stop: a note unless it cut a lift short.
    const QString next = machine_.locked ? messages::kStoppedUnhomed : QString();
    if (!message.isEmpty()) {
        endJob(message + (next.isEmpty() ? QString() : QStringLiteral("\n") + next));
        return;
    }
    endJob(next, true);
}

// ---- What the machine says.

void EngraverSession::onReply(const Reply &r, bool answers)
{
    machine_.heard(r);
    if (connect_.reading())
        logLink(r.text);
    else
        logReply(r.text);
    switch (r.kind()) {
    case ReplyKind::Alarm:
        alarmed(r);
        return;
    case ReplyKind::Startup:
        machineReset(r);
        return;
    case ReplyKind::Status:
        streamer_.statusHeard(r);
        return;
    default:
        break;
    }
    if (reset_.heard(r) || connect_.heard(r, answers))
        return;
    if (answers)
        streamer_.answer(r);
}

void EngraverSession::alarmed(const Reply &r)
{
    // A reset's own alarm, or one the connect reads: the state knows.
    if ((connect_.running() && !job_.running) || reset_.running() || calibration_.running())
        return;
    if (job_.running) {
        streamer_.alarmed(r);
        return;
    }
    notice = messages::machineSaid(r.text);
    showState();
}

void EngraverSession::machineReset(const Reply &r)
{
    if (connect_.restarted() || reset_.restarted() || calibration_.running())
        return;
    const QString what = messages::machineWasReset(r.text);
    if (job_.running) {
        const QString message = streamer_.resetEnded(what);
        if (connect_.running())
            failConnect(message);
        else
            endJob(message);
        return;
    }
    notice = messages::remount(what);
    showState();
}

void EngraverSession::silent()
{
    if (connect_.silent() || streamer_.silent())
        return;
    reset_.silent();
}

void EngraverSession::linkDropped(const LinkError &e)
{
    const bool wasConnecting = connect_.running() && !job_.running;
    if (!e.detail().isEmpty())
        Memo1 << QStringLiteral("LinkError : ") + e.detail();
    calibration_.stop();
    reset_.end();
    closeLink();
    const QString message = e.text() + streamer_.droppedAt();
    if (wasConnecting || connect_.running()) {
        failConnect(message);
        return;
    }
    Label4.clear();
    endJob(message);
}

void EngraverSession::Button5Click()
{
    if (refusedWhileBusy())
        return;
    channel_.readArrived();
}

// ---- Preview.

void EngraverSession::Button11Click()
{
    if (job_.running) {
        refuse(messages::kPreviewWhileSending);
        return;
    }
    soshin_naiyo = hooks.program();
    preview_.clear(0xFFFFFFFF);
    soshin_gyobango = QStringLiteral("0");
    const PreviewScale scale = readPreviewScale(inzai_size, kakudo);
    int read = 0;
    double total = 0;
    try {
        total = preview_.draw(soshin_naiyo, CheckBox1, scale, read);
    } catch (...) {
        soshin_naiyoIndex = read;
        soshin_gyobango = QString::number(read);
        hooks.changed();
        throw;
    }
    soshin_naiyoIndex = int(soshin_naiyo.size()) - 1;
    soshin_gyobango = QStringLiteral("0");
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    Edit41 = locale.toString(total, 'g', 15);
    preview_.setEstimate(soshin_naiyo, total);
    Label4 = previewTimeText(total);
    hooks.changed();
}

// ---- The engraving-origin file.

void EngraverSession::Button2Click() { saveOrigin(Memo1, Edit1, Edit2, Edit3); }

void EngraverSession::Button9Click() { recallOrigin(Memo1, Edit1, Edit2, Edit3); }

} // namespace velisto::link
