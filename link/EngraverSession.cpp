#include "link/EngraverSession.h"

#include "link/MachineCodes.h"
#include "link/MachineProtocol.h"
#include "platform/Platform.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <chrono>
#include <cmath>

namespace velisto::link {

namespace {

// A number the user typed: the user's locale, else '.' as separator.
std::optional<double> userNumberOrNone(const QString &text)
{
    bool ok = false;
    double v = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

double userNumber(const QString &text)
{
    const std::optional<double> v = userNumberOrNone(text);
    if (!v)
        throw VelistoError(QStringLiteral("'%1' は浮動小数点数ではありません").arg(text));
    return *v;
}

int integerField(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw VelistoError(QStringLiteral("'%1' は有効な整数値ではありません").arg(text));
    return v;
}

QString line(const char *word) { return QString::fromLatin1(word); }

QString errorText(const std::exception &e)
{
    const auto *v = dynamic_cast<const VelistoError *>(&e);
    return v ? v->text() : QString::fromLocal8Bit(e.what());
}

const QString kBusyText = QStringLiteral("彫刻機へ送信中です。送信が終わるか「停止」を押してから操作してください。");
const QString kConnectingText = QStringLiteral("彫刻機に接続中です。接続が終わるか「停止」を押してから操作してください。");
const QString kNoLinkText = QStringLiteral("彫刻機に接続していません。「通信開始」で接続してください。");
const QString kLockedText =
    QStringLiteral("彫刻機はアラームかリセットのあと止まっています。先に「機械原点」を押して原点復帰してください。");

// A reply as the reply log shows it.
QString replyLogLine(const QString &reply)
{
    const qsizetype rx = reply.indexOf(QLatin1String(machine::kReplyRxMarker));
    if (rx < 0)
        return QStringLiteral(">>") + reply;
    const QString rest = reply.mid(rx + qsizetype(qstrlen(machine::kReplyRxMarker)));
    return rest.isEmpty() ? QStringLiteral("0") : rest;
}

// What a line does to the machine beyond its move: the motion mode it sets
// (G0 or G1), whether it turns the spindle on or off, and whether the
// machine answers it only after all motion has ended (M3, M5, G92, "$").
struct LineEffect {
    std::optional<bool> rapid;
    std::optional<bool> spindle;
    bool settles = false;
    bool moves = true;
};

LineEffect effectOf(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("([GM])0*(\\d+)(?![\\d.])"));
    LineEffect e;
    const QString t = text.trimmed().toUpper();
    if (t.startsWith(QLatin1Char('$'))) {
        e.settles = true;
        e.moves = false;
        return e;
    }
    if (t.startsWith(QLatin1Char('(')))
        e.moves = false;
    for (auto it = word.globalMatch(t); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int n = m.captured(2).toInt();
        if (m.captured(1) == QLatin1String("G")) {
            if (n == 0 || n == 1)
                e.rapid = n == 0;
            if (n == 92) {
                e.settles = true;
                e.moves = false;
            }
        } else if (n == 3 || n == 4 || n == 5) {
            e.spindle = n != 5;
            e.settles = true;
        }
    }
    return e;
}

} // namespace

EngraverSession::EngraverSession()
{
    clock_.start();
    for (QTimer *t : {&boundTimer_, &silenceTimer_, &settleTimer_})
        t->setSingleShot(true);
    boundTimer_.setTimerType(Qt::PreciseTimer);
    silenceTimer_.setTimerType(Qt::PreciseTimer);
    tickTimer_.setInterval(0);
    boundTimer_.callOnTimeout([this] { boundOver(); });
    silenceTimer_.callOnTimeout([this] {
        if (wait_ == Wait::Drain)
            drainEnded();
    });
    settleTimer_.callOnTimeout([this] {
        if (wait_ != Wait::Settle)
            return;
        wait_ = Wait::None;
        afterWait_ = [this] { startJob(Job::Home, LineText{line(machine::kHome)}, true); };
        runThen();
    });
    tickTimer_.callOnTimeout([this] { tick(); });
}

EngraverSession::~EngraverSession()
{
    stopTimers();
    if (ASocket)
        ASocket->setArrival({});
}

void EngraverSession::stopTimers()
{
    boundTimer_.stop();
    silenceTimer_.stop();
    tickTimer_.stop();
    settleTimer_.stop();
}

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
    refuse(connecting_ ? kConnectingText : kBusyText);
    return true;
}

void EngraverSession::refuseWhileLocked()
{
    if (needsHoming_ && linkOpen())
        throw VelistoError(kLockedText);
}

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
    if (streaming_)
        return;
    soshin_naiyo.clear();
    soshin_naiyoIndex = -1;
}

void EngraverSession::FormResize(int previewSide)
{
    bmp1 = QImage(std::max(previewSide, 1), std::max(previewSide, 1), QImage::Format_RGBA8888);
    bmp1.fill(QColor(0, 0, 0));
}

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

// ---- Connect: calibration, link, what the machine says first, "$$", homing.

void EngraverSession::Button12Click()
{
    if (refusedWhileBusy())
        return;
    notice.clear();
    Button4Text = kMountCaption;
    connecting_ = true;
    needsHoming_ = false;
    hooks.changed();
    startCalibration([this] { connectOpen(); });
}

void EngraverSession::connectOpen()
{
    connectTick_ = platform().tickMs();
    try {
        if (!APairedDevices || APairedDevices->isEmpty() || ComboBox1Index < 0)
            throw VelistoError(QStringLiteral(
                "接続する彫刻機が選ばれていません。「デバイス検出」で彫刻機を探し、一覧から選んでください。"));
        if (ComboBox1Index >= APairedDevices->size())
            throw VelistoError(QStringLiteral("一覧に %1 番の彫刻機はありません。").arg(ComboBox1Index));
        ADevice = APairedDevices->at(ComboBox1Index);
        // A link opened before is closed, not left behind.
        closeLink();
        std::unique_ptr<ByteLink> opened = hooks.openLink(*ADevice);
        if (!connecting_) // stopped while the link was being opened
            return;
        ASocket = std::move(opened);
        if (!linkOpen())
            throw LinkError(QStringLiteral("%1 に接続できません。").arg(ADevice->name));
        ASocket->setArrival([this] { onArrival(); });
        Memo1 << QStringLiteral("SocketConnect : ") + QString::number(platform().tickMs() - connectTick_);
        connectTick_ = platform().tickMs();
    } catch (const std::exception &e) {
        failConnect(errorText(e));
        return;
    }
    // A machine that was just opened may be booting, or may report a fresh
    // memory and its settings: all of it is read before "$$" goes out.
    drain(Log::Link, [this] { connectSettings(); });
}

void EngraverSession::connectSettings()
{
    rates_ = MachineRates();
    try {
        send(line(machine::kSettings).toLatin1() + machine::kLineEnd);
    } catch (const LinkError &e) {
        linkDropped(e.text());
        return;
    }
    wait_ = Wait::Settings;
    boundTimer_.start(replyFloorMs);
}

void EngraverSession::failConnect(const QString &message)
{
    stopTimers();
    wait_ = Wait::None;
    connecting_ = false;
    streaming_ = false;
    draining_ = false;
    closeLink();
    hooks.changed();
    hooks.ended();
    platform().showMessage(message);
}

void EngraverSession::abortConnect()
{
    stopTimers();
    wait_ = Wait::None;
    if (ASocket) {
        try {
            send(QByteArray(1, machine::kStopByte));
        } catch (const LinkError &) {
        }
    }
    closeLink();
    connecting_ = false;
    streaming_ = false;
    draining_ = false;
    soshin_gyobango = QStringLiteral("0");
    notice = QStringLiteral("接続を中止しました。");
    hooks.changed();
    hooks.ended();
}

void EngraverSession::startCalibration(std::function<void()> then)
{
    afterWait_ = std::move(then);
    passesCounted_ = 0;
    calibrationEnd_ = clock_.elapsed() + calibrationMs;
    wait_ = Wait::Calibration;
    tickTimer_.start();
}

void EngraverSession::Button7Click()
{
    if (refusedWhileBusy())
        return;
    startCalibration([this] { hooks.ended(); });
}

QString EngraverSession::waitPasses(long long n, const QString &waitText)
{
    const std::int32_t product = std::int32_t(std::uint32_t(n) * std::uint32_t(integerField(waitText)));
    return QString::number(std::llrint(double(product) / 2000.0));
}

void EngraverSession::tick()
{
    if (wait_ == Wait::Calibration) {
        // Each tick is one pass of the event loop.
        ++passesCounted_;
        if (clock_.elapsed() < calibrationEnd_)
            return;
        tickTimer_.stop();
        wait_ = Wait::None;
        try {
            soshin_wait0 = waitPasses(passesCounted_, soshin_wait);
        } catch (const VelistoError &e) {
            if (connecting_) {
                failConnect(e.text());
                return;
            }
            hooks.ended();
            platform().showMessage(e.text());
            return;
        }
        runThen();
        return;
    }
    if (wait_ == Wait::Pause) {
        if (--passesLeft_ > 0)
            return;
        tickTimer_.stop();
        wait_ = Wait::None;
        sendNext();
        return;
    }
    tickTimer_.stop();
}

// ---- Reading what the machine says on its own.

void EngraverSession::drain(Log log, std::function<void()> then)
{
    drainLog_ = log;
    afterWait_ = std::move(then);
    draining_ = true;
    wait_ = Wait::Drain;
    silenceTimer_.start(drainSilenceMs);
    boundTimer_.start(replyFloorMs);
    // Lines already received belong to this reading.
    onArrival();
}

void EngraverSession::drainEnded()
{
    silenceTimer_.stop();
    boundTimer_.stop();
    wait_ = Wait::None;
    draining_ = false;
    runThen();
}

void EngraverSession::runThen()
{
    // Runs from the event loop: whatever it raises ends what runs, shown.
    std::function<void()> then = std::exchange(afterWait_, {});
    if (!then)
        return;
    try {
        then();
    } catch (const LinkError &e) {
        linkDropped(e.text());
    } catch (const std::exception &e) {
        if (connecting_)
            failConnect(errorText(e));
        else
            endJob(errorText(e));
    }
}

void EngraverSession::resetMachine(Log log, std::function<void()> then)
{
    send(QByteArray(1, machine::kStopByte));
    spindleOn_ = false;
    planned_.clear();
    drain(log, std::move(then));
}

void EngraverSession::logReply(Log log, const QString &text)
{
    if (log == Log::Link) {
        Memo1 << QStringLiteral("CR -> ") + text;
        Memo1 << QStringLiteral("Command : ") + QString::number(platform().tickMs() - connectTick_);
    } else {
        Memo2 << replyLogLine(text);
    }
}

// ---- Bytes arrived.

void EngraverSession::onArrival()
{
    if (inArrival_) {
        arrivedAgain_ = true;
        return;
    }
    inArrival_ = true;
    try {
        do {
            arrivedAgain_ = false;
            if (!ASocket)
                break;
            // Read until nothing is left: a link that dropped says so once
            // the bytes it still held are taken.
            for (QByteArray bytes = ASocket->receive(0); !bytes.isEmpty(); bytes = ASocket->receive(0)) {
                reader_.feed(bytes);
                if (wait_ == Wait::Drain)
                    silenceTimer_.start(drainSilenceMs);
            }
            while (ASocket) {
                const qint64 start = reader_.taken();
                const std::optional<Reply> r = reader_.next();
                if (!r)
                    break;
                handle(*r, start);
            }
        } while (arrivedAgain_);
    } catch (const LinkError &e) {
        inArrival_ = false;
        linkDropped(e.text());
        return;
    } catch (const std::exception &e) {
        // Nothing may cross the event loop: what runs ends, with the text.
        inArrival_ = false;
        if (connecting_ && !streaming_)
            failConnect(errorText(e));
        else
            endJob(errorText(e));
        return;
    }
    inArrival_ = false;
}

void EngraverSession::note(const Reply &r)
{
    const ReplyKind k = r.kind();
    if (k == ReplyKind::Alarm || r.text == QLatin1String(machine::kUnlockMessage))
        needsHoming_ = true;
}

void EngraverSession::handle(const Reply &r, qint64 start)
{
    const ReplyKind k = r.kind();
    if (k == ReplyKind::Blank)
        return; // no reply at all
    note(r);
    switch (wait_) {
    case Wait::Drain:
        logReply(drainLog_, r.text);
        if (k == ReplyKind::Startup)
            drainEnded();
        return;
    case Wait::Settings:
        logReply(Log::Link, r.text);
        if (k == ReplyKind::Other) {
            rates_.read(r.text);
        } else if (k == ReplyKind::Ok) {
            boundTimer_.stop();
            wait_ = Wait::Settle;
            settleTimer_.start(settleMs);
        } else if (k == ReplyKind::Error) {
            failConnect(QStringLiteral("彫刻機が「$$」に \"%1\" を返したため、接続できませんでした。%2")
                            .arg(r.text, replyMeaning(r.text, line(machine::kSettings))));
        }
        return;
    case Wait::Reply:
        // Bytes that came before the line went out cannot answer it.
        if (start < flight_.sentAt) {
            Memo2 << replyLogLine(r.text);
            return;
        }
        switch (k) {
        case ReplyKind::Ok:
            Memo2 << replyLogLine(r.text);
            lineAnswered();
            return;
        case ReplyKind::Error:
        case ReplyKind::Alarm:
            lineRefused(r);
            return;
        default:
            // A message answers no line: logged, and the wait goes on.
            Memo2 << replyLogLine(r.text);
            return;
        }
    default:
        // Nothing waits for it (a pause, idle): logged only.
        Memo2 << replyLogLine(r.text);
        return;
    }
}

void EngraverSession::Button5Click()
{
    if (refusedWhileBusy())
        return;
    onArrival();
}

void EngraverSession::boundOver()
{
    switch (wait_) {
    case Wait::Drain:
        drainEnded();
        return;
    case Wait::Settings:
        failConnect(QStringLiteral("彫刻機が「$$」に %1 秒応答しませんでした。接続できませんでした。"
                                   "彫刻機の電源と選んだ機器を確かめてください。")
                        .arg(QString::number(replyFloorMs / 1000.0)));
        return;
    case Wait::Reply:
        noAnswer();
        return;
    default:
        return;
    }
}

void EngraverSession::linkDropped(const QString &text)
{
    const bool inFlight = wait_ == Wait::Reply;
    const Flight f = flight_;
    const bool wasConnecting = connecting_;
    stopTimers();
    wait_ = Wait::None;
    afterWait_ = {};
    closeLink();
    QString message = text;
    if (inFlight) {
        Memo2 << f.text;
        message += QStringLiteral("\n送信を止めました（%1 行目: %2）。").arg(QString::number(f.number), f.text);
    } else if (streaming_ && index_ < soshin_naiyo.size()) {
        message += QStringLiteral("\n送信を止めました（%1 行目: %2 は送っていません）。")
                       .arg(QString::number(index_ + 1), soshin_naiyo.at(index_));
    }
    if (wasConnecting && !streaming_) {
        failConnect(message);
        return;
    }
    endJob(message);
}

// ---- Jobs.

void EngraverSession::closeLink()
{
    reader_.reset();
    spindleOn_ = false;
    planned_.clear();
    if (!ASocket)
        return;
    std::unique_ptr<ByteLink> s = std::move(ASocket);
    s->setArrival({});
    s->close();
}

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
    try {
        closeLink();
    } catch (...) {
    }
    hooks.route(Switch::EngraverClose);
}

void EngraverSession::Button13Click()
{
    if (refusedWhileBusy())
        return;
    notice.clear();
    Button4Text = kMountCaption;
    if (!needsHoming_ || !linkOpen()) {
        startJob(Job::Home, LineText{line(machine::kHome)});
        return;
    }
    // Locked after an alarm, or no answer: the reset first, its replies
    // read to the start-up line, then homing.
    jobPasses();
    stopRequested_ = false;
    clearPreview(0xFFFFFFFF);
    try {
        resetMachine(Log::Replies, [this] {
            if (std::exchange(stopRequested_, false)) { // "停止" while the replies were read
                hooks.changed();
                hooks.ended();
                return;
            }
            startJob(Job::Home, LineText{line(machine::kHome)});
        });
    } catch (const LinkError &e) {
        linkDropped(e.text());
    }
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
        Button4Text = kBladeUpCaption;
        startJob(Job::Mount, LineText{line(machine::kHome),
                                      line(machine::kOriginPrefixX) + Edit1 + line(machine::kOriginPrefixY) + Edit2
                                          + line(machine::kOriginPrefixZ) + Edit3,
                                      line(machine::kGoWorkOriginXY), line(machine::kGoWorkOriginZ)});
    } else {
        soshin_naiyo = LineText{line(machine::kBladeUp)};
        Button4Text = kMountCaption;
        startJob(Job::BladeUp, soshin_naiyo);
    }
}

void EngraverSession::Button6Click()
{
    if (refusedWhileBusy())
        return;
    notice.clear();
    refuseWhileLocked();
    // The display size and the angle are taken once, before anything is
    // sent: a field that cannot be read must not stop the job mid-cut.
    const std::pair<const QString *, QString> fields[] = {{&inzai_size, QStringLiteral("表示サイズｍｍ")},
                                                          {&kakudo, QStringLiteral("彫刻角度")}};
    for (const auto &[text, name] : fields) {
        const std::optional<double> v = userNumberOrNone(*text);
        if (!v || !std::isfinite(*v))
            throw VelistoError(QStringLiteral("%1 \"%2\" は数として読めません。数を入力してください。何も送信していません。")
                                   .arg(name, *text));
    }
    Button4Text = kMountCaption;
    bmp1 = QImage(450, 450, QImage::Format_RGBA8888);
    bmp1.fill(QColor(0, 0, 0));
    startJob(Job::Engrave, hooks.program());
}

void EngraverSession::Button1Click()
{
    if (refusedWhileBusy())
        return;
    startJob(Job::Plain, soshin_naiyo);
}

int EngraverSession::jobPasses()
{
    const int passes = integerField(soshin_wait0);
    if (!linkOpen())
        throw VelistoError(kNoLinkText);
    return passes;
}

void EngraverSession::startJob(Job kind, const LineText &lines, bool fromConnect)
{
    soshin_naiyo = lines;
    clearPreview(0xFFFFFFFF);
    position_ = MachinePosition();
    rapid_ = true;
    total_ = 0;
    soshin_gyobango = QStringLiteral("0");
    int passes = 0;
    try {
        passes = jobPasses();
    } catch (const VelistoError &e) {
        if (fromConnect) {
            failConnect(e.text());
            return;
        }
        throw;
    }
    jobScale_.reset();
    scaleError_.clear();
    try {
        jobScale_ = previewScale();
    } catch (const VelistoError &e) {
        scaleError_ = e.text();
    }
    job_ = kind;
    jobFromConnect_ = fromConnect;
    passes_ = passes;
    index_ = 0;
    streaming_ = true;
    stopRequested_ = false;
    jobClock_.start();
    sendNext();
}

void EngraverSession::sendNext()
{
    if (!streaming_)
        return;
    if (stopRequested_ || index_ >= soshin_naiyo.size()) {
        // The last line's reply has come: only now has the job ended.
        if (job_ == Job::Lift) {
            endJob(liftMessage_ + QStringLiteral("\n刃を上げ（%1）、主軸を止めました（%2）。")
                                      .arg(line(machine::kBladeUp), line(machine::kSpindleOff)));
        } else if (job_ == Job::Engrave || job_ == Job::Plain) {
            endJob(QStringLiteral("送信が終わりました。彫刻機は %1 行すべてを受け付けました。")
                       .arg(QString::number(soshin_naiyo.size())),
                   true);
        } else {
            endJob(QString());
        }
        return;
    }
    const int i = index_;
    soshin_naiyoIndex = i;
    const QString text = soshin_naiyo.at(i);
    LineReading r;
    try {
        if (const auto c = colourMarker(text))
            strokeColour = *c;
        r = readLine(text, position_, CheckBox1);
        if (r.cuts()) {
            if (!jobScale_)
                throw VelistoError(scaleError_);
            drawMove(r, *jobScale_);
        }
    } catch (const VelistoError &e) {
        endJob(e.text());
        return;
    }
    const double elapsed = jobClock_.elapsed() / 1000.0;
    total_ += r.seconds;
    const std::optional<double> estimate = Edit41.isEmpty() ? std::nullopt : userNumberOrNone(Edit41);
    if (estimate && *estimate > 0)
        Label4 = progressText(elapsed, total_, *estimate);
    else
        Label4.clear();

    const LineEffect effect = effectOf(text);
    if (effect.rapid)
        rapid_ = *effect.rapid;
    flight_ = Flight();
    flight_.text = text;
    flight_.number = i + 1;
    flight_.homing = text.trimmed() == QLatin1String(machine::kHome);
    flight_.settles = effect.settles;
    flight_.seconds = effect.moves ? machineSeconds(r.previous, r.current, rapid_, rates_) : 0;
    if (flight_.homing)
        Label4 = kHomingText;
    hooks.changed();
    if (!streaming_ || stopRequested_) // stopped meanwhile
        return;

    try {
        send(text.toLatin1() + machine::kLineEnd);
    } catch (const LinkError &e) {
        wait_ = Wait::Reply;
        linkDropped(e.text());
        return;
    }
    if (effect.spindle)
        spindleOn_ = *effect.spindle;
    flight_.sentAt = reader_.fed();
    wait_ = Wait::Reply;
    if (flight_.homing) {
        boundTimer_.start(homingLimitMs);
    } else {
        // Whole milliseconds rounded up: the wait is never shorter than the moves may take.
        const double bound = std::ceil(replyFactor * (planned_.seconds() + flight_.seconds) * 1000.0);
        boundTimer_.start(int(std::clamp(bound, double(replyFloorMs), double(std::numeric_limits<int>::max()))));
    }
}

void EngraverSession::lineAnswered()
{
    boundTimer_.stop();
    wait_ = Wait::None;
    Memo2 << flight_.text;
    if (flight_.settles)
        planned_.clear(); // the machine answered after all motion ended
    planned_.accept(flight_.seconds);
    if (flight_.homing) {
        needsHoming_ = false;
        if (Label4 == kHomingText)
            Label4.clear();
    }
    ++index_;
    soshin_gyobango = QString::number(soshin_gyobango.toInt() + 1);
    if (passes_ > 0 && !stopRequested_ && index_ < soshin_naiyo.size()) {
        wait_ = Wait::Pause;
        passesLeft_ = passes_;
        tickTimer_.start();
        return;
    }
    sendNext();
}

void EngraverSession::lineRefused(const Reply &r)
{
    boundTimer_.stop();
    wait_ = Wait::None;
    Memo2 << replyLogLine(r.text) << flight_.text;
    if (flight_.homing && Label4 == kHomingText)
        Label4.clear();
    const QString stopped = QStringLiteral("彫刻機が \"%1\" を返したため、送信を止めました（%2 行目: %3）。%4")
                                .arg(r.text, QString::number(flight_.number), flight_.text,
                                     replyMeaning(r.text, flight_.text));
    if (job_ == Job::Lift) {
        endJob(liftMessage_ + QStringLiteral("\n刃を上げて主軸を止める途中で、彫刻機が \"%1\" を返しました（%2）。")
                                  .arg(r.text, flight_.text));
        return;
    }
    // An error leaves the machine running what it planned with the spindle
    // on: the tool is raised and the spindle stopped, each line answered.
    // After an alarm the machine has stopped by itself.
    if (r.kind() == ReplyKind::Error && spindleOn_) {
        startLift(stopped);
        return;
    }
    endJob(stopped);
}

void EngraverSession::startLift(const QString &message)
{
    liftMessage_ = message;
    soshin_naiyo = LineText{line(machine::kBladeUp), line(machine::kSpindleOff)};
    job_ = Job::Lift;
    index_ = 0;
    sendNext();
}

void EngraverSession::noAnswer()
{
    const Flight f = flight_;
    wait_ = Wait::None;
    Memo2 << f.text;
    needsHoming_ = true;
    const QString seconds = QString::number(std::round(boundTimer_.interval() / 100.0) / 10.0);
    const QString message =
        f.homing ? QStringLiteral("原点復帰が %1 秒たっても終わらないため、彫刻機をリセットして止めました（%2 行目: %3）。"
                                  "彫刻機のリミットスイッチと設定を確かめてから「機械原点」を押してください。")
                       .arg(seconds, QString::number(f.number), f.text)
                 : QStringLiteral("彫刻機が %1 秒応答しないため、リセットして送信を止めました（%2 行目: %3）。"
                                  "次は「機械原点」を押してください。")
                       .arg(seconds, QString::number(f.number), f.text);
    liftMessage_.clear();
    try {
        resetMachine(Log::Replies, [this, message] { endJob(message); });
    } catch (const LinkError &e) {
        linkDropped(e.text());
    }
}

void EngraverSession::endJob(const QString &message, bool asNotice)
{
    stopTimers();
    wait_ = Wait::None;
    afterWait_ = {};
    streaming_ = false;
    connecting_ = false;
    draining_ = false;
    stopRequested_ = false;
    liftMessage_.clear();
    soshin_gyobango = QStringLiteral("0");
    if (asNotice)
        notice = message;
    hooks.changed();
    hooks.ended();
    if (!asNotice && !message.isEmpty())
        platform().showMessage(message);
}

void EngraverSession::Button8Click()
{
    soshin_naiyo.clear();
    soshin_naiyoIndex = -1;
    if (connecting_) {
        abortConnect();
        return;
    }
    if (draining_) {
        // The machine's reset replies are being read: they are read to the
        // end, and nothing is sent after them.
        stopRequested_ = true;
        return;
    }
    if (!ASocket)
        return;
    const bool wasStreaming = streaming_;
    // A stop during the lift after an error keeps that error's message.
    const QString refused = job_ == Job::Lift && streaming_ ? liftMessage_ : QString();
    if (wait_ == Wait::Reply)
        Memo2 << flight_.text;
    stopTimers();
    wait_ = Wait::None;
    stopRequested_ = true;
    notice.clear();
    if (flight_.homing && Label4 == kHomingText)
        Label4.clear();
    // The stop byte resets the machine at once; its replies (an alarm when
    // it was moving, an "ok" for a waiting line, the start-up line, the
    // unlock message) are read before anything else is sent.
    try {
        resetMachine(Log::Replies, [this, wasStreaming, refused] {
            const QString next = needsHoming_ ? QStringLiteral("停止しました。彫刻機は動作中に止められたため位置が"
                                                               "保証されません。次は「機械原点」を押してください。")
                                              : QString();
            if (!refused.isEmpty()) {
                endJob(refused + QStringLiteral("\n刃を上げて主軸を止める途中で「停止」が押されました。") + next);
                return;
            }
            if (wasStreaming) {
                endJob(next, true);
                return;
            }
            stopRequested_ = false;
            notice = next;
            hooks.changed();
            hooks.ended();
        });
    } catch (const LinkError &e) {
        linkDropped(e.text());
    }
}

// ---- Preview and drawing.

void EngraverSession::clearPreview(QRgb colour)
{
    if (bmp1.isNull())
        FormResize(1);
    bmp1.fill(QColor::fromRgba(colour));
}

EngraverSession::PreviewScale EngraverSession::previewScale()
{
    PreviewScale scale;
    scale.sizeMm = userNumber(inzai_size);
    if (scale.sizeMm == 0)
        scale.sizeMm = 10;
    if (kakudo.isEmpty())
        kakudo = QStringLiteral("0");
    scale.angle = userNumber(kakudo);
    return scale;
}

void EngraverSession::drawMove(const LineReading &r, const PreviewScale &scale)
{
    const int h = bmp1.height();
    drawSegment(bmp1, previewPixel(r.previous.X, r.previous.Y, h, scale.sizeMm, scale.angle),
                previewPixel(r.current.X, r.current.Y, h, scale.sizeMm, scale.angle), strokeColour);
}

void EngraverSession::send(const QByteArray &bytes)
{
    if (!ASocket)
        throw VelistoError(kNoLinkText);
    AData = bytes;
    ASocket->send(bytes);
}

void EngraverSession::Button11Click()
{
    if (streaming_) {
        refuse(QStringLiteral("送信中はプレビューできません。送信が終わるか「停止」を押してから押してください。"));
        return;
    }
    soshin_naiyo = hooks.program();
    clearPreview(0xFFFFFFFF);
    MachinePosition pos;
    soshin_gyobango = QStringLiteral("0");
    double total = 0;
    const PreviewScale scale = previewScale();
    int count = 0;
    for (int i = 0; i < soshin_naiyo.size(); ++i) {
        soshin_naiyoIndex = i;
        const QString &text = soshin_naiyo.at(i);
        if (const auto c = colourMarker(text))
            strokeColour = *c;
        LineReading r;
        try {
            r = readLine(text, pos, CheckBox1);
        } catch (...) {
            soshin_gyobango = QString::number(count);
            hooks.changed();
            throw;
        }
        total += r.seconds;
        if (r.cuts())
            drawMove(r, scale);
        ++count;
    }
    soshin_gyobango = QStringLiteral("0");
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    Edit41 = locale.toString(total, 'g', 15);
    Label4 = previewTimeText(total);
    hooks.changed();
}

// ---- The engraving-origin file.

QString EngraverSession::originPath() const { return QDir(platform().downloadsDir()).filePath(kOriginFileName); }

void EngraverSession::Button2Click()
{
    const QString path = originPath();
    Memo1.clear();
    Memo1 << Edit1 << Edit2 << Edit3;
    writeTextFile(path, Memo1);
    Memo1.clear();
}

void EngraverSession::Button9Click()
{
    Memo1.clear();
    const QString path = originPath();
    if (!QFileInfo::exists(path))
        return;
    Memo1 = readTextFile(path);
    QString *fields[] = {&Edit1, &Edit2, &Edit3};
    for (int i = 0; i < 3; ++i) {
        if (i >= Memo1.size())
            throw VelistoError(QStringLiteral("彫刻原点ファイル \"%1\" には 3 行が必要ですが %2 行しかありません。")
                                   .arg(path, QString::number(Memo1.size())));
        *fields[i] = Memo1.at(i);
    }
    Memo1.clear();
}

} // namespace velisto::link
