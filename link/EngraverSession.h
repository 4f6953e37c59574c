#pragma once
// The engraver window's logic without widgets: the link and its opening
// exchange, the device list, the job queue and its streamer, the machine
// commands, the logs and counters, the mount toggle, the preview bitmap with
// the time estimate, and the engraving-origin file. The window forwards its
// events here and shows the state held here.
#include "link/ByteLink.h"
#include "link/EngraverDevices.h"
#include "link/LineInterpreter.h"
#include "link/ReplyReader.h"
#include "platform/WindowRouter.h"

#include <QImage>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace velisto::link {

inline const QString kMountCaption = QStringLiteral("印材取り付け");
inline const QString kBladeUpCaption = QStringLiteral("刃UP");
inline const QString kOriginFileName = QStringLiteral("homeposition.dat");

struct SessionHooks {
    // Handles the pending events once (the window's event loop).
    std::function<void()> pump;
    // The engraving program: the lines of the editor's Nccode.
    std::function<QStringList()> program = [] { return QStringList(); };
    std::function<DeviceSearch()> searchDevices = [] { return link::searchDevices(); };
    std::function<std::unique_ptr<ByteLink>(const PairedDevice &)> openLink =
        [](const PairedDevice &d) { return link::openLink(d); };
    std::function<void(Switch)> route = [](Switch) {};
    // After each streamed line and each drawn move: the window shows the
    // status line, the counter and the preview.
    std::function<void()> changed = [] {};
};

class EngraverSession {
public:
    EngraverSession();
    ~EngraverSession();

    SessionHooks hooks;

    // Controls (texts as the window shows them).
    QString Edit1 = QStringLiteral("20"), Edit2 = QStringLiteral("20"), Edit3 = QStringLiteral("1"); // origin
    QString inzai_size = QStringLiteral("18"); // display size in mm
    QString kakudo = QStringLiteral("0");      // rotation of the drawn moves
    bool CheckBox1 = false;                    // "左右反転"
    QString Edit41;                            // the preview's estimate in seconds
    QString soshin_wait = QStringLiteral("10"); // pause per line in ms
    QString soshin_wait0;                      // the pause as event-loop passes
    QString soshin_gyobango = QStringLiteral("0"); // lines sent in the running stream
    QString Label4;                            // status line
    QString Button4Text = kMountCaption;       // the mount toggle
    QStringList ComboBox1;                     // device names
    int ComboBox1Index = -1;
    QStringList soshin_naiyo; // the job queue
    int soshin_naiyoIndex = -1;
    QStringList Memo1; // link log (also the origin file's scratch list)
    QStringList Memo2; // reply log
    QImage bmp1;       // the preview bitmap
    QRgb strokeColour = 0xFF000000; // the bitmap canvas's drawing colour

    // Link state.
    std::optional<QList<PairedDevice>> APairedDevices;
    std::optional<PairedDevice> ADevice;
    std::unique_ptr<ByteLink> ASocket;
    QByteArray AData; // the bytes last sent

    // Waits: the reply read's time-out, the platform's wait for a receive,
    // the calibration's length and the settling pause before homing.
    std::uint32_t replyTimeoutMs = 1000;
    int socketTimeoutMs = 5000;
    int calibrationMs = 2000;
    int settleMs = 500;

    bool streaming() const { return streaming_; }
    bool busy() const { return streaming_ || connecting_; }
    bool linkOpen() const { return ASocket && ASocket->isOpen(); }

    // Creation: the black preview bitmap of the side, the origin recalled,
    // the device search (a missing adapter is not reported here).
    void FormCreate(int previewSide);
    // Activation: empties the job queue unless a stream is running.
    void FormActivate();
    // Resize: a black preview bitmap of the side.
    void FormResize(int previewSide);

    void Button3Click(bool reportMissingAdapter = true); // device search
    void Button12Click(); // connect; shows its own errors
    void Button14Click(); // "通信終了"
    void Button10Click(); // "閉じる": errors of closing ignored
    void Button13Click(); // home
    void Button4Click();  // mount / blade up
    void Button6Click();  // engrave
    void Button8Click();  // stop
    void Button7Click();  // wait calibration
    void Button11Click(); // preview
    void Button2Click();  // save the origin
    void Button9Click();  // recall the origin
    // Reads one reply into the reply log.
    Reply Button5Click();
    // Reads one reply from the link.
    Reply ASocketReceiveData(std::uint32_t timeoutMs);

    // The streamer: sends the job queue line by line.
    void Button1Click();

    QString originPath() const;
    // The pause count from a calibration of n passes.
    static QString waitPasses(long long n, const QString &waitText);

private:
    void refuseWhileBusy() const;
    void startStream(const QStringList &lines);
    void home();
    void clearPreview(QRgb colour);
    // The display size (0 draws as 10) and the rotation of the drawn moves.
    struct PreviewScale {
        double sizeMm = 10, angle = 0;
    };
    PreviewScale previewScale();
    void drawMove(const LineReading &r, const PreviewScale &scale);
    void pumpFor(int ms);
    void send(const QByteArray &bytes);
    void closeLink();
    // Reads replies to the line just sent up to its "ok"; throws on "error"/"ALARM".
    void awaitAnswer(const QString &line, int lineNumber);

    ReplyReader reader_;
    bool streaming_ = false;
    bool connecting_ = false;
    bool stopRequested_ = false;
};

} // namespace velisto::link
