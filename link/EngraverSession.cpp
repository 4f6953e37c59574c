#include "link/EngraverSession.h"

#include "link/MachineProtocol.h"
#include "platform/Platform.h"
#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QThread>
#include <chrono>
#include <cmath>

namespace velisto::link {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A number the user typed: the user's locale, else '.' as separator.
double userNumber(const QString &text)
{
    bool ok = false;
    double v = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        throw VelistoError(QStringLiteral("'%1' は浮動小数点数ではありません").arg(text));
    return v;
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

const QString kBusyText = QStringLiteral("彫刻機へ送信中です。送信が終わるか「停止」を押してから操作してください。");
const QString kNoLinkText = QStringLiteral("彫刻機に接続していません。「通信開始」で接続してください。");

// A reply as the reply log shows it.
QString replyLogLine(const QString &reply)
{
    const qsizetype rx = reply.indexOf(QLatin1String(machine::kReplyRxMarker));
    if (rx < 0)
        return QStringLiteral(">>") + reply;
    const QString rest = reply.mid(rx + qsizetype(qstrlen(machine::kReplyRxMarker)));
    return rest.isEmpty() ? QStringLiteral("0") : rest;
}

// Lines a reply read goes on through (messages, settings lines) before it
// takes the answer as missing.
constexpr int kMaxMessages = 256;

} // namespace

EngraverSession::EngraverSession()
{
    hooks.pump = [] { QCoreApplication::processEvents(); };
}

EngraverSession::~EngraverSession() = default;

void EngraverSession::refuseWhileBusy() const
{
    if (busy())
        throw VelistoError(kBusyText);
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

void EngraverSession::Button12Click()
{
    if (busy()) {
        platform().showMessage(kBusyText);
        return;
    }
    Button4Text = kMountCaption;
    Button7Click();
    std::int64_t t = platform().tickMs();
    connecting_ = true;
    try {
        if (!APairedDevices || APairedDevices->isEmpty() || ComboBox1Index < 0)
            throw VelistoError(QStringLiteral(
                "接続する彫刻機が選ばれていません。「デバイス検出」で彫刻機を探し、一覧から選んでください。"));
        if (ComboBox1Index >= APairedDevices->size())
            throw VelistoError(QStringLiteral("一覧に %1 番の彫刻機はありません。").arg(ComboBox1Index));
        ADevice = APairedDevices->at(ComboBox1Index);
        // A link opened before is closed, not left behind.
        closeLink();
        ASocket = hooks.openLink(*ADevice);
        if (!linkOpen())
            throw LinkError(QStringLiteral("%1 に接続できません。").arg(ADevice->name));
        Memo1 << QStringLiteral("SocketConnect : ") + QString::number(platform().tickMs() - t);
        t = platform().tickMs();
        send(line(machine::kSettings).toLatin1() + machine::kLineEnd);
        // The settings lines up to their closing "ok" (or silence).
        for (int k = 0; k < kMaxMessages; ++k) {
            const Reply r = ASocketReceiveData(replyTimeoutMs);
            Memo1 << QStringLiteral("CR -> ") + r.text;
            Memo1 << QStringLiteral("Command : ") + QString::number(platform().tickMs() - t);
            if (r.kind() != ReplyKind::Other)
                break;
        }
        pumpFor(settleMs);
        home();
    } catch (const std::exception &e) {
        connecting_ = false;
        const auto *v = dynamic_cast<const VelistoError *>(&e);
        platform().showMessage(v ? v->text() : QString::fromLocal8Bit(e.what()));
        return;
    }
    connecting_ = false;
}

void EngraverSession::closeLink()
{
    reader_.reset();
    if (!ASocket)
        return;
    std::unique_ptr<ByteLink> s = std::move(ASocket);
    s->close();
}

void EngraverSession::Button14Click()
{
    if (busy())
        throw VelistoError(kBusyText);
    closeLink();
    hooks.route(Switch::EngraverEnd);
}

void EngraverSession::Button10Click()
{
    if (busy())
        throw VelistoError(kBusyText);
    try {
        closeLink();
    } catch (...) {
    }
    hooks.route(Switch::EngraverClose);
}

void EngraverSession::home()
{
    startStream({line(machine::kHome)});
    Button4Text = kMountCaption;
}

void EngraverSession::Button13Click()
{
    refuseWhileBusy();
    home();
}

void EngraverSession::Button4Click()
{
    refuseWhileBusy();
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
        startStream({line(machine::kHome),
                     line(machine::kOriginPrefixX) + Edit1 + line(machine::kOriginPrefixY) + Edit2
                         + line(machine::kOriginPrefixZ) + Edit3,
                     line(machine::kGoWorkOriginXY), line(machine::kGoWorkOriginZ)});
    } else {
        soshin_naiyo = LineText{line(machine::kBladeUp)};
        Button4Text = kMountCaption;
        Button1Click();
    }
}

void EngraverSession::Button6Click()
{
    refuseWhileBusy();
    Button4Text = kMountCaption;
    bmp1 = QImage(450, 450, QImage::Format_RGBA8888);
    bmp1.fill(QColor(0, 0, 0));
    startStream(hooks.program());
}

void EngraverSession::Button8Click()
{
    soshin_naiyo.clear();
    soshin_naiyoIndex = -1;
    if (streaming_)
        stopRequested_ = true;
    if (ASocket)
        send(QByteArray(1, machine::kStopByte));
}

void EngraverSession::Button7Click()
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(calibrationMs);
    long long n = 0;
    while (end > Clock::now()) {
        ++n;
        hooks.pump();
    }
    soshin_wait0 = waitPasses(n, soshin_wait);
}

QString EngraverSession::waitPasses(long long n, const QString &waitText)
{
    const std::int32_t product = std::int32_t(std::uint32_t(n) * std::uint32_t(integerField(waitText)));
    return QString::number(std::llrint(double(product) / 2000.0));
}

void EngraverSession::pumpFor(int ms)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        hooks.pump();
        QThread::msleep(1);
    }
}

void EngraverSession::send(const QByteArray &bytes)
{
    if (!ASocket)
        throw VelistoError(kNoLinkText);
    AData = bytes;
    ASocket->send(bytes);
}

Reply EngraverSession::ASocketReceiveData(std::uint32_t timeoutMs)
{
    if (!ASocket)
        throw VelistoError(kNoLinkText);
    return reader_.read(*ASocket, timeoutMs, socketTimeoutMs, hooks.pump);
}

Reply EngraverSession::Button5Click()
{
    const Reply r = ASocketReceiveData(replyTimeoutMs);
    Memo2 << replyLogLine(r.text);
    return r;
}

void EngraverSession::startStream(const LineText &lines)
{
    soshin_naiyo = lines;
    Button1Click();
}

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

void EngraverSession::awaitAnswer(const QString &sent, int lineNumber)
{
    for (int k = 0; k < kMaxMessages; ++k) {
        const Reply r = Button5Click();
        // After a stop the machine resets: whatever it says ends the wait.
        if (stopRequested_)
            return;
        switch (r.kind()) {
        case ReplyKind::Ok:
        case ReplyKind::Silence:
            return;
        case ReplyKind::Error:
        case ReplyKind::Alarm:
            Memo2 << sent;
            throw VelistoError(QStringLiteral("彫刻機が \"%1\" を返したため、送信を止めました（%2 行目: %3）。")
                                   .arg(r.text, QString::number(lineNumber), sent));
        case ReplyKind::Other:
            break;
        }
    }
}

void EngraverSession::Button1Click()
{
    if (streaming_)
        throw VelistoError(kBusyText);
    clearPreview(0xFFFFFFFF);
    MachinePosition pos;
    const Clock::time_point start = Clock::now();
    double total = 0;
    soshin_gyobango = QStringLiteral("0");
    const int passes = integerField(soshin_wait0);
    if (!linkOpen())
        throw VelistoError(kNoLinkText);

    streaming_ = true;
    stopRequested_ = false;
    struct End {
        EngraverSession &s;
        ~End()
        {
            s.streaming_ = false;
            s.stopRequested_ = false;
            s.soshin_gyobango = QStringLiteral("0");
            s.hooks.changed();
        }
    } end{*this};

    for (int i = 0; i < soshin_naiyo.size(); ++i) {
        soshin_naiyoIndex = i;
        const QString text = soshin_naiyo.at(i);
        if (const auto c = colourMarker(text))
            strokeColour = *c;
        const LineReading r = readLine(text, pos, CheckBox1);
        if (r.cuts())
            drawMove(r, previewScale());
        const double elapsed = secondsSince(start);
        total += r.seconds;
        const double estimate = Edit41.isEmpty() ? 0 : userNumber(Edit41);
        if (estimate > 0)
            Label4 = progressText(elapsed, total, estimate);
        else
            Label4.clear();
        hooks.changed();

        bool sent = false;
        try {
            send(text.toLatin1() + machine::kLineEnd);
            sent = true;
            awaitAnswer(text, i + 1);
        } catch (const LinkError &e) {
            if (sent)
                Memo2 << text;
            closeLink();
            throw VelistoError(QStringLiteral("%1\n送信を止めました（%2 行目: %3）。").arg(e.text(), QString::number(i + 1), text));
        }
        for (int k = 0; k < passes; ++k)
            hooks.pump();
        Memo2 << text;
        soshin_gyobango = QString::number(soshin_gyobango.toInt() + 1);
    }
}

void EngraverSession::Button11Click()
{
    if (streaming_)
        throw VelistoError(QStringLiteral("送信中はプレビューできません。送信が終わるか「停止」を押してから押してください。"));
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
