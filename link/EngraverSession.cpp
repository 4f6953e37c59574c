#include "link/EngraverSession.h"

#include "link/MachineCodes.h"
#include "link/MachineProtocol.h"
#include "platform/Platform.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace velisto::link {

namespace {

int integerField(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw VelistoError(QStringLiteral("'%1' は有効な整数値ではありません").arg(text));
    return v;
}

QString line(const char *word) { return QString::fromLatin1(word); }

// Milliseconds for seconds of machine time, whole and rounded up, within a
// timer's range whatever the number.
qint64 boundFor(double seconds, double factor, int floorMs)
{
    const double ms = std::ceil(factor * seconds * 1000.0);
    if (!(ms >= floorMs)) // also NaN
        return floorMs;
    return qint64(std::min(ms, double(std::numeric_limits<int>::max())));
}

const QString kBusyText = QStringLiteral("彫刻機へ送信中です。送信が終わるか「停止」を押してから操作してください。");
const QString kConnectingText = QStringLiteral("彫刻機に接続中です。接続が終わるか「停止」を押してから操作してください。");
const QString kNoLinkText = QStringLiteral("彫刻機に接続していません。「通信開始」で接続してください。");
const QString kLockedText =
    QStringLiteral("彫刻機はアラームかリセットのあと止まっています。先に「機械原点」を押して原点復帰してください。");
const QString kNoOriginText = QStringLiteral(
    "作業原点がありません。彫刻機はリセットされると「印材取り付け」で決めた原点を忘れます。"
    "「印材取り付け」で印材を取り付け直してから「彫刻」を押してください。何も送信していません。");
const QString kNothingSent = QStringLiteral("何も送信していません。");

} // namespace

EngraverSession::EngraverSession()
{
    clock_.start();
    tickTimer_.setInterval(0);
    tickTimer_.callOnTimeout([this] { tick(); });
    connect_.waits = [this] { return ConnectWaits{drainSilenceMs, settleMs, replyFloorMs}; };
    connect_.status = [this](const QString &text) {
        Label4 = text;
        hooks.changed();
    };
    connect_.log = [this](const QString &text) { Memo1 << text; };
    connect_.reset = [this] {
        if (resetMachine())
            hooks.changed();
    };
    connect_.home = [this] { startJob(JobKind::Home, LineText{line(machine::kHome)}); };
    connect_.failed = [this](const QString &message) { failConnect(message); };
    connect_.dropped = [this](const LinkError &e) { linkDropped(e); };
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

EngraverSession::~EngraverSession()
{
    tickTimer_.stop();
}

void EngraverSession::useLink(std::unique_ptr<ByteLink> link)
{
    channel_.open(std::move(link));
    machine_.opened();
}

void EngraverSession::closeLink()
{
    channel_.close();
    machine_.closed();
    planned_.clear();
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
    refuse(connect_.running() ? kConnectingText : kBusyText);
    return true;
}

void EngraverSession::refuseWhileLocked()
{
    if (machine_.locked && linkOpen())
        throw VelistoError(kLockedText);
}

bool EngraverSession::FormCloseQuery()
{
    if (!busy())
        return true;
    refuse(connect_.running() ? kConnectingText : kBusyText);
    return false;
}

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
            throw VelistoError(found.unavailable + QStringLiteral(
                "\nシリアル機器の彫刻機を使うときは、環境変数 %1 か設定 %2 にその機器のパスを設定してください。")
                                                    .arg(QLatin1String(kEngraverDeviceVariable),
                                                         QLatin1String(kEngraverDeviceSetting)));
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
    startCalibration();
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
            throw LinkError(QStringLiteral("%1 に接続できません。").arg(ADevice->name));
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
    endConnect(QStringLiteral("接続を中止しました。"), true);
}

// The connect ends without a link.
void EngraverSession::endConnect(const QString &message, bool asNotice)
{
    tickTimer_.stop();
    step_ = Step::Idle;
    connect_.end();
    job_.end();
    closeLink();
    soshin_gyobango = QStringLiteral("0");
    Label4.clear();
    if (asNotice)
        notice = message;
    showState();
    if (!asNotice)
        platform().showMessage(message);
}

// ---- The wait calibration and the pause between lines.

void EngraverSession::startCalibration()
{
    passesCounted_ = 0;
    calibrationEnd_ = clock_.elapsed() + calibrationMs;
    step_ = Step::Calibrate;
    tickTimer_.start();
}

void EngraverSession::Button7Click()
{
    if (refusedWhileBusy())
        return;
    startCalibration();
}

QString EngraverSession::waitPasses(long long n, const QString &waitText)
{
    const std::int32_t product = std::int32_t(std::uint32_t(n) * std::uint32_t(integerField(waitText)));
    return QString::number(std::llrint(double(product) / 2000.0));
}

void EngraverSession::tick()
{
    if (step_ == Step::Calibrate) {
        // Each tick is one pass of the event loop.
        ++passesCounted_;
        if (clock_.elapsed() < calibrationEnd_)
            return;
        tickTimer_.stop();
        step_ = Step::Idle;
        try {
            soshin_wait0 = waitPasses(passesCounted_, soshin_wait);
        } catch (const VelistoError &e) {
            if (connect_.phase() == ConnectPhase::Calibrate) {
                failConnect(e.text());
                return;
            }
            showState();
            platform().showMessage(e.text());
            return;
        }
        if (connect_.phase() == ConnectPhase::Calibrate)
            connectOpen();
        else
            showState();
        return;
    }
    if (step_ == Step::Pause) {
        if (--passesLeft_ > 0)
            return;
        tickTimer_.stop();
        step_ = Step::Idle;
        sendNext();
        return;
    }
    tickTimer_.stop();
}

// ---- Jobs.

int EngraverSession::jobPasses()
{
    const int passes = integerField(soshin_wait0);
    if (!linkOpen())
        throw VelistoError(kNoLinkText);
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
        throw VelistoError(kNoOriginText);
    std::optional<double> estimate;
    if (kind == JobKind::Engrave) {
        estimate = preview_.estimateFor(lines);
        jobScale_ = readPreviewScale(inzai_size, kakudo);
    } else {
        QString angle = kakudo;
        try {
            jobScale_ = readPreviewScale(inzai_size, angle);
        } catch (const VelistoError &) {
            jobScale_ = PreviewScale(); // a command draws nothing worth a refusal
        }
    }
    job_.start(kind, passes, CheckBox1, estimate);
    notice.clear();
    if (!Label4.isEmpty() && !connect_.running())
        Label4.clear();
    sendNext();
}

void EngraverSession::sendNext()
{
    // Nothing goes while a reset is read (a stop), or once the job ended.
    if (!job_.running || step_ != Step::Idle)
        return;
    if (job_.atEnd()) {
        finishJob();
        return;
    }
    soshin_naiyoIndex = job_.index;
    EngraverJob::Line l;
    try {
        l = job_.next();
    } catch (const VelistoError &e) {
        stopJob(QStringLiteral("%1（%2 行目: %3）").arg(e.text(), QString::number(job_.index + 1), job_.queue.at(job_.index)));
        return;
    }
    preview_.follow(l.text, l.step.reading, jobScale_);
    job_.sent(l);
    const QString progress = job_.progressText();
    if (!progress.isEmpty())
        Label4 = progress;

    flight_ = Flight();
    flight_.text = l.text;
    flight_.number = l.number;
    flight_.effect = l.step.effect;
    flight_.seconds = l.step.effect.moves ? machineSeconds(l.step.reading.previous, l.step.reading.current,
                                                           l.step.rapid, connect_.rates())
                                          : 0;
    if (flight_.effect.homing)
        Label4 = kHomingText;
    hooks.changed();
    if (!job_.running || step_ != Step::Idle) // stopped meanwhile
        return;
    if (job_.atEnd()) {
        finishJob();
        return;
    }
    // Homing is watched from its start; any other line once it is late.
    const double expected = planned_.seconds() + flight_.seconds;
    const qint64 bound = flight_.effect.homing ? homingLimitMs : boundFor(expected, replyFactor, replyFloorMs);
    const qint64 askAfter = flight_.effect.homing ? channel_.pollMs : std::max<qint64>(lateMs, boundFor(expected, 1, 0));
    try {
        channel_.sendLine(l.text, bound, askAfter);
    } catch (const LinkError &e) {
        step_ = Step::Line;
        linkDropped(e);
        return;
    }
    machine_.sent(flight_.effect);
    step_ = Step::Line;
}

void EngraverSession::lineAnswered(const Reply &r)
{
    step_ = Step::Idle;
    machine_.answered(flight_.effect, r);
    Memo2 << flight_.text;
    if (flight_.effect.settles)
        planned_.clear(); // the machine answered after all motion ended
    planned_.accept(flight_.seconds);
    if (flight_.effect.homing && Label4 == kHomingText)
        Label4.clear();
    job_.answered();
    soshin_gyobango = QString::number(soshin_gyobango.toInt() + 1);
    if (job_.passes > 0 && !job_.atEnd()) {
        step_ = Step::Pause;
        passesLeft_ = job_.passes;
        tickTimer_.start();
        return;
    }
    // What came with the "ok" (an alarm) is seen before the next line goes.
    channel_.afterReplies([this] { sendNext(); });
}

void EngraverSession::lineRefused(const Reply &r)
{
    step_ = Step::Idle;
    machine_.answered(flight_.effect, r);
    Memo2 << flight_.text;
    if (flight_.effect.homing && Label4 == kHomingText)
        Label4.clear();
    // Homing turned off: the mount sets the origin where the tool stands,
    // and the connect ends connected.
    if (flight_.effect.homing && r.text == QLatin1String("error:5")
        && (job_.kind == JobKind::Mount || (job_.kind == JobKind::Home && connect_.running()))) {
        notice = QStringLiteral("彫刻機の原点復帰（ホーミング）は設定で無効です（$22=0）。"
                                "作業原点は工具のいまの位置から決まります。");
        job_.answered();
        soshin_gyobango = QString::number(soshin_gyobango.toInt() + 1);
        channel_.afterReplies([this] { sendNext(); });
        return;
    }
    const QString stopped = lineText(r.text);
    if (job_.kind == JobKind::Lift) {
        endJob(job_.liftReason + QStringLiteral("\n刃を上げて主軸を止める途中で、彫刻機が \"%1\" を返しました（%2）。")
                                     .arg(r.text, flight_.text));
        return;
    }
    stopJob(stopped);
}

// A job stopped without a reset: with the spindle on the tool is raised and
// the spindle stopped first, each line answered.
void EngraverSession::stopJob(const QString &message)
{
    if (machine_.spindleOn && linkOpen() && !machine_.locked && job_.kind != JobKind::Lift) {
        job_.lift(message);
        sendNext();
        return;
    }
    endJob(message);
}

void EngraverSession::finishJob()
{
    const JobKind kind = job_.kind;
    const bool fromConnect = connect_.running();
    const int lines = int(soshin_naiyo.size());
    if (kind == JobKind::Lift) {
        endJob(job_.liftReason + QStringLiteral("\n刃を上げ（%1）、主軸を止めました（%2）。")
                                     .arg(line(machine::kBladeUp), line(machine::kSpindleOff)));
        return;
    }
    if (fromConnect) {
        Label4 = kConnectedText;
        if (machine_.settingsDefaulted)
            notice = QStringLiteral("彫刻機の設定は既定値に戻されていました（error:7）。彫刻機の設定（$$）を確かめてください。")
                   + (notice.isEmpty() ? QString() : QStringLiteral("\n") + notice);
        endJob(QString());
        return;
    }
    if (kind == JobKind::Engrave)
        Label4 = QStringLiteral("彫刻が終わりました\u3000彫刻時間\uFF1A") + minutesSeconds(job_.elapsed());
    else
        Label4.clear();
    if (kind == JobKind::Engrave || kind == JobKind::Plain)
        endJob(QStringLiteral("送信が終わりました。彫刻機は %1 行すべてを受け付けました。").arg(QString::number(lines)), true);
    else if (!notice.isEmpty())
        endJob(notice, true);
    else
        endJob(QString());
}

void EngraverSession::endJob(const QString &message, bool asNotice)
{
    // The status line says what runs; once it has ended it says so.
    const bool running = Label4 == kHomingText || Label4 == kConnectCalibrationText || Label4 == kConnectListenText
                      || Label4 == kConnectSettingsText || Label4.startsWith(QStringLiteral("彫刻機が一時停止"));
    if (Label4.contains(QStringLiteral("%完了")))
        Label4 = QStringLiteral("送信を止めました\u3000彫刻時間\uFF1A") + minutesSeconds(job_.elapsed());
    else if (running)
        Label4.clear();
    tickTimer_.stop();
    channel_.forget();
    step_ = Step::Idle;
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
        startJob(JobKind::Home, LineText{line(machine::kHome)});
        return;
    }
    // Locked after an alarm or a reset: the reset first, read to its
    // start-up line, then homing.
    preview_.clear(0xFFFFFFFF);
    beginReset(AfterReset::Home, QString());
}

void EngraverSession::Button4Click()
{
    if (refusedWhileBusy())
        return;
    notice.clear();
    refuseWhileLocked();
    if (Button4Text == kMountCaption) {
        // The origin goes into "G92" as typed: each field must be a plain
        // non-negative number with '.' before anything is sent.
        static const QRegularExpression plain(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
        const std::pair<const QString *, const char *> fields[] = {{&Edit1, "X"}, {&Edit2, "Y"}, {&Edit3, "Z"}};
        for (const auto &[text, name] : fields) {
            if (!plain.match(*text).hasMatch())
                throw VelistoError(QStringLiteral("彫刻原点の %1 \"%2\" は使えません。0 以上の数を、小数点に「.」を使って"
                                                  "入力してください。何も送信していません。")
                                       .arg(QLatin1String(name), *text));
        }
        jobPasses(); // refused before the caption changes
        Button4Text = kBladeUpCaption;
        startJob(JobKind::Mount, LineText{line(machine::kHome),
                                          line(machine::kOriginPrefixX) + Edit1 + line(machine::kOriginPrefixY) + Edit2
                                              + line(machine::kOriginPrefixZ) + Edit3,
                                          line(machine::kGoWorkOriginXY), line(machine::kGoWorkOriginZ)});
    } else {
        jobPasses();
        Button4Text = kMountCaption;
        startJob(JobKind::BladeUp, LineText{line(machine::kBladeUp)});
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
        throw VelistoError(e.text() + kNothingSent);
    }
    const LineText program = hooks.program();
    try {
        readProgram(program, CheckBox1);
    } catch (const VelistoError &e) {
        throw VelistoError(e.text() + kNothingSent);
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
    if (step_ == Step::Reset || step_ == Step::ResetMessage) {
        // The machine's reset is being read: it is read to its end, and
        // nothing is sent after it.
        if (afterReset_ == AfterReset::Home)
            afterReset_ = AfterReset::Stop;
        return;
    }
    if (!channel_.hasLink())
        return;
    if (step_ == Step::Line)
        Memo2 << flight_.text;
    tickTimer_.stop();
    channel_.forget();
    step_ = Step::Idle;
    notice.clear();
    // The stop byte resets the machine at once; its replies (an alarm when
    // it was moving, an "ok" for a waiting line, the start-up line, the
    // unlock message) are read before anything else is sent.
    const QString reason = job_.running && job_.kind == JobKind::Lift
                               ? job_.liftReason + QStringLiteral("\n刃を上げて主軸を止める途中で「停止」が押されました。")
                               : QString();
    beginReset(AfterReset::Stop, reason);
}

// ---- Resets: counted done only when the start-up line has come.

void EngraverSession::beginReset(AfterReset after, const QString &message)
{
    afterReset_ = after;
    resetMessage_ = message;
    if (machine_.waitsForResetMessage) {
        // A hard or soft limit: the machine drops a reset that comes before
        // it says it takes one.
        step_ = Step::ResetMessage;
        channel_.await(replyFloorMs);
        hooks.changed();
        return;
    }
    sendReset();
}

bool EngraverSession::resetMachine()
{
    try {
        channel_.sendByte(machine::kStopByte);
    } catch (const LinkError &e) {
        linkDropped(e);
        return false;
    }
    machine_.resetSent();
    planned_.clear();
    channel_.await(replyFloorMs);
    return true;
}

void EngraverSession::sendReset()
{
    if (!resetMachine())
        return;
    step_ = Step::Reset;
    hooks.changed();
}

void EngraverSession::resetDone()
{
    channel_.forget();
    step_ = Step::Idle;
    if (afterReset_ == AfterReset::Home) {
        try {
            startJob(JobKind::Home, LineText{line(machine::kHome)});
        } catch (const std::exception &e) {
            endJob(errorText(e));
        }
        return;
    }
    const QString next = machine_.locked ? QStringLiteral("停止しました。彫刻機は動作中に止められたため位置が"
                                                          "保証されません。次は「機械原点」を押してください。")
                                         : QString();
    if (afterReset_ == AfterReset::Report) {
        endJob(resetMessage_);
        return;
    }
    // A stop: a note unless it cut a lift short.
    if (!resetMessage_.isEmpty()) {
        endJob(resetMessage_ + (next.isEmpty() ? QString() : QStringLiteral("\n") + next));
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
        statusHeard(r);
        return;
    default:
        break;
    }
    if (step_ == Step::ResetMessage && r.text == QLatin1String(machine::kResetToContinue)) {
        sendReset();
        return;
    }
    if (connect_.heard(r, answers))
        return;
    if (step_ == Step::Line && answers) {
        if (r.kind() == ReplyKind::Ok)
            lineAnswered(r);
        else
            lineRefused(r);
    }
}

QString EngraverSession::lineText(const QString &reply) const
{
    return QStringLiteral("彫刻機が \"%1\" を返したため、送信を止めました（%2 行目: %3）。%4")
        .arg(reply, QString::number(flight_.number), flight_.text, replyMeaning(reply, flight_.text));
}

void EngraverSession::alarmed(const Reply &r)
{
    if (connect_.running() && !job_.running)
        return; // one the connect reads: the state knows
    switch (step_) {
    case Step::Line:
        Memo2 << flight_.text;
        [[fallthrough]];
    case Step::Pause:
        // The machine has stopped itself: nothing more is sent.
        endJob(lineText(r.text));
        return;
    case Step::Idle:
        if (job_.running) { // between the "ok" and the next line
            endJob(lineText(r.text));
            return;
        }
        notice = QStringLiteral("彫刻機が \"%1\" を返しました。%2").arg(r.text, replyMeaning(r.text, QString()));
        showState();
        return;
    default:
        // A reset's own alarm, or one the connect reads: the state knows.
        return;
    }
}

void EngraverSession::machineReset(const Reply &r)
{
    if (connect_.restarted())
        return;
    switch (step_) {
    case Step::Reset:
    case Step::ResetMessage:
        resetDone();
        return;
    case Step::Calibrate:
        return;
    default:
        break;
    }
    const QString what = QStringLiteral("彫刻機がリセットされました（\"%1\"）。作業原点は消えています。").arg(r.text);
    if (job_.running) {
        const QString message = what
            + QStringLiteral("送信を止めました（%1 行目: %2）。").arg(QString::number(flight_.number), flight_.text)
            + (machine_.locked ? QStringLiteral("「機械原点」を押してから、") : QString())
            + QStringLiteral("「印材取り付け」からやり直してください。");
        if (connect_.running())
            failConnect(message);
        else
            endJob(message);
        return;
    }
    notice = what + QStringLiteral("「印材取り付け」で印材を取り付け直してください。");
    showState();
}

void EngraverSession::statusHeard(const Reply &r)
{
    if (!job_.running || step_ != Step::Line)
        return;
    if (machine_.activity == MachineActivity::Alarm) {
        endJob(QStringLiteral("彫刻機がアラーム状態になったため、送信を止めました（%1 行目: %2）。次は「機械原点」を押してください。")
                   .arg(QString::number(flight_.number), flight_.text));
        return;
    }
    if (!machine_.working())
        return;
    channel_.keepWaiting();
    const QString progress = job_.progressText();
    if (machine_.held()) {
        const qsizetype bar = r.text.indexOf(QLatin1Char('|'));
        Label4 = QStringLiteral("彫刻機が一時停止しています（%1）。彫刻機で再開すると続きます。")
                     .arg(r.text.mid(1, (bar < 0 ? r.text.size() - 1 : bar) - 1));
    } else if (flight_.effect.homing) {
        Label4 = kHomingText;
    } else if (!progress.isEmpty()) {
        Label4 = progress;
    } else if (Label4.startsWith(QStringLiteral("彫刻機が一時停止"))) {
        Label4.clear();
    }
    hooks.changed();
}

void EngraverSession::silent()
{
    if (connect_.silent())
        return;
    switch (step_) {
    case Step::Line: {
        const Flight f = flight_;
        Memo2 << f.text;
        step_ = Step::Idle;
        const QString seconds = QString::number(std::round(double(channel_.boundMs()) / 100.0) / 10.0);
        const QString message =
            f.effect.homing
                ? QStringLiteral("原点復帰が %1 秒たっても終わらないため、彫刻機をリセットして止めました（%2 行目: %3）。"
                                 "彫刻機のリミットスイッチと設定を確かめてから「機械原点」を押してください。")
                      .arg(seconds, QString::number(f.number), f.text)
                : QStringLiteral("彫刻機が %1 秒応答しないため、リセットして送信を止めました（%2 行目: %3）。"
                                 "次は「機械原点」を押してください。")
                      .arg(seconds, QString::number(f.number), f.text);
        beginReset(AfterReset::Report, message);
        return;
    }
    case Step::ResetMessage:
        sendReset(); // the message never came: the reset goes all the same
        return;
    case Step::Reset: {
        const QString message =
            (resetMessage_.isEmpty() ? QString() : resetMessage_ + QStringLiteral("\n"))
            + QStringLiteral("彫刻機がリセットに %1 秒応答しません（起動の行が来ません）。彫刻機の電源と接続を確かめてください。")
                  .arg(QString::number(replyFloorMs / 1000.0));
        machine_.unanswered();
        endJob(message);
        return;
    }
    default:
        return;
    }
}

void EngraverSession::linkDropped(const LinkError &e)
{
    const bool inFlight = step_ == Step::Line;
    const Flight f = flight_;
    const bool wasConnecting = connect_.running() && !job_.running;
    if (!e.detail().isEmpty())
        Memo1 << QStringLiteral("LinkError : ") + e.detail();
    tickTimer_.stop();
    closeLink();
    QString message = e.text();
    if (inFlight) {
        Memo2 << f.text;
        message += QStringLiteral("\n送信を止めました（%1 行目: %2）。").arg(QString::number(f.number), f.text);
    } else if (job_.running && job_.index < soshin_naiyo.size()) {
        message += QStringLiteral("\n送信を止めました（%1 行目: %2 は送っていません）。")
                       .arg(QString::number(job_.index + 1), soshin_naiyo.at(job_.index));
    }
    step_ = Step::Idle;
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
        refuse(QStringLiteral("送信中はプレビューできません。送信が終わるか「停止」を押してから押してください。"));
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
